// Events longer than a callback's 16-bit length (a sample dump, the long
// first packet of a divided message): the report and the JSON line give the
// same messages whether the file is read from disk or from standard input.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "run.h"

namespace testing_tonvia {
namespace {

// A track of a 40 KB system exclusive message, a note, and a message
// divided into a first packet of 33000 bytes and a last one.
Bytes longevents() {
  const Bytes sysex = cat({hex("F0"), var(40000), Bytes(39999, 0x11), hex("F7")});
  const Bytes packet = cat({hex("F0"), var(33000), Bytes(33000, 0x22)});
  return cat(
      {mthd(0, 1, 96), mtrk(cat({hex("00"), sysex, hex("00 C0 05  00 90 3C 40  60 80 3C 40  00"),
                                 packet, hex("00 F7 02 33 F7  00 FF 2F 00")}))});
}

// text with every occurrence of from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(ToolLongEvents, SameMessagesFromAFileAndFromStandardInput) {
  const Bytes file = longevents();
  const std::string path = tempfile(file);
  RunStreams input;
  input.pipeinput = true;
  input.input.assign(file.begin(), file.end());
  for (const std::string form : {"", "-verbose", "--json"}) {
    SCOPED_TRACE(form);
    const std::vector<std::string> named =
        form.empty() ? std::vector<std::string>{path} : std::vector<std::string>{form, path};
    const std::vector<std::string> piped =
        form.empty() ? std::vector<std::string>{"-"} : std::vector<std::string>{form, "-"};
    const RunResult fromfile = runquavlist(named);
    const RunResult fromstdin = runquavlist(piped, input);
    ASSERT_EQ(fromfile.status, 0);
    EXPECT_EQ(fromstdin.status, 0);
    EXPECT_EQ(fromfile.err, "");
    EXPECT_EQ(fromstdin.err, "");
    const char* const nochannel = form == "--json" ? "\"channel_kind\":\"none\"" : "NOCHANNEL";
    EXPECT_NE(fromfile.out.find(nochannel), std::string::npos) << fromfile.out;
    EXPECT_EQ(replaced(fromstdin.out, "-", path), fromfile.out);
  }
}

}  // namespace
}  // namespace testing_tonvia
