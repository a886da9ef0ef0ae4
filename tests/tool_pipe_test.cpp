// The tool on data that cannot be measured: a pipe given as /dev/stdin is
// read whole and reported like the file it carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bytes.h"
#include "run.h"

namespace testing_tonvia {
namespace {

TEST(ToolPipe, StandardInputIsReportedLikeTheFile) {
  const std::string song = std::string(TONVIA_SOURCE_DIR) + "/examples/demo.mid";
  for (const std::string form : {"-verbose", ""}) {
    SCOPED_TRACE(form);
    const RunResult fromfile = form.empty() ? runquavlist({song}) : runquavlist({form, song});
    ASSERT_EQ(fromfile.status, 0);
    const std::string out = temppath(".out");
    const std::string err = temppath(".err");
    const std::string command = "cat '" + song + "' | '" + QUAVLIST_EXE + "' " + form +
                                " /dev/stdin >'" + out + "' 2>'" + err + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string expected = fromfile.out;
    expected.replace(0, expected.find('\n'), "File /dev/stdin:");
    const Bytes printed = readfile(out);
    EXPECT_EQ(std::string(printed.begin(), printed.end()), expected);
    const Bytes errors = readfile(err);
    EXPECT_EQ(std::string(errors.begin(), errors.end()), fromfile.err);
  }
}

}  // namespace
}  // namespace testing_tonvia
