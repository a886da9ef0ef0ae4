// The command line of the built tool: options, file name, exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "run.h"

namespace {

using namespace testing_tonvia;

const char* const BANNER = "quavlist v1.8 (Jan 04 2000)\n";
const char* const USAGE = "usage: quavlist [-verbose] filename.mid\n";

// One track on the first channel, named, with one program.
Bytes song() {
  return cat({mthd(0, 1, 96), mtrk(hex("00 FF 03 04 'Solo'"
                                       "00 C0 28     // program 40\n"
                                       "00 90 3C 40"
                                       "60 80 3C 40"
                                       "00 FF 2F 00"))});
}

std::string shortreport(const std::string& path) {
  return "File " + path + ":\nTrack 1 [1]: \"Solo\" (Violin)\n";
}

std::string fullreport(const std::string& path) {
  // clang-format off
  return "File " + path + ":\n"
         "Midi format 0 (single multichannel track)\n"
         "Tempo: 120.00 beats/min\n"
         "Tact: 4/4\n"
         "Resolution: 1/384\n"
         "Track 1:\n"
         "  channel: 1\n"
         "  name: \"Solo\"\n"
         "  program: Violin\n";
  // clang-format on
}

TEST(ToolCommandLine, Cases) {
  const std::string a = tempfile(song());
  const std::string b = tempfile(hex("00"));  // never read
  const std::string text = tempfile(hex("'just some text' 0A"), ".txt");
  const std::string missing = temppath(".mid");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      {"no arguments", {}, USAGE, "", 1},
      {"-version alone", {"-version"}, BANNER, "", 0},
      {"-version and a file", {"-version", a}, BANNER + shortreport(a), "", 0},
      {"-version -verbose without a file", {"-version", "-verbose"}, std::string(BANNER) + USAGE,
       "", 1},
      {"-verbose -version ends at the banner", {"-verbose", "-version", a}, BANNER + fullreport(a),
       "", 0},
      {"-verbose -version alone", {"-verbose", "-version"}, BANNER, "", 0},
      {"-vers", {"-vers"}, BANNER, "", 0},
      {"-versatile", {"-versatile"}, BANNER, "", 0},
      {"-versus", {"-versus", a}, BANNER + shortreport(a), "", 0},
      {"-verbose", {"-verbose", a}, fullreport(a), "", 0},
      {"-v", {"-v", a}, fullreport(a), "", 0},
      {"-ver", {"-ver", a}, fullreport(a), "", 0},
      {"-verb", {"-verb", a}, fullreport(a), "", 0},
      {"-vanilla", {"-vanilla", a}, fullreport(a), "", 0},
      {"-vx", {"-vx", a}, fullreport(a), "", 0},
      {"-V", {"-V", a}, shortreport(a), "invalid option -V\n", 0},
      {"-", {"-", a}, shortreport(a), "invalid option -\n", 0},
      {"--verbose", {"--verbose", a}, shortreport(a), "invalid option --verbose\n", 0},
      {"several bad options",
       {"-x", "-verbose", "-y", a},
       fullreport(a),
       "invalid option -x\ninvalid option -y\n",
       0},
      {"bad option and no file", {"-V"}, USAGE, "invalid option -V\n", 1},
      {"option after the file name", {a, "-verbose"}, shortreport(a), "", 0},
      {"second file name ignored", {a, b}, shortreport(a), "", 0},
      {"missing file", {missing}, "", missing + ": No such file or directory\n", 1},
      {"missing file, verbose", {"-verbose", missing}, "", missing + ": No such file or directory\n",
       1},
      {"text file", {text}, "error: missing midi header MThd\nFile " + text + ":\n", "", 0},
      {"text file, verbose",
       {"-verbose", text},
       "error: missing midi header MThd\nFile " + text + ":\n",
       "",
       0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runquavlist(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// The heading shows the name exactly as typed.
TEST(ToolCommandLine, NameAsTyped) {
  const std::string a = tempfile(song());
  size_t slash = a.rfind('/');
  std::string dir = a.substr(0, slash);
  std::string typed = dir + "/./" + a.substr(slash + 1);
  RunResult r = runquavlist({typed});
  EXPECT_EQ(r.out, shortreport(typed));
  EXPECT_EQ(r.status, 0);
}

}  // namespace
