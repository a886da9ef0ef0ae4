// The command line of the built tool: options, file name, exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "run.h"
#include "tonvia/version.h"

namespace {

using namespace testing_tonvia;

// Runs the tool through runquavlist with chosen arguments and compares standard output, standard
// error and exit status with exact expected values. song() gives a small valid input, and
// shortreport() and fullreport() build the text expected for it from the path it was written to,
// so a test uses one path both as argument and in the expectation. A table drives the option
// cases; two further tests cover the file name in messages and in the heading. The statuses
// expected are 0 even for a file that is not MIDI, 1 for a missing file and 2 for an invalid
// option.
const char* const BANNER = "quavlist v1.8 (Jan 04 2000)\n";
// Expected on standard output with status 1, whereas SYNOPSIS belongs to an invalid option and
// goes to standard error with status 2.
const char* const USAGE = "usage: quavlist [-verbose] filename.mid\n";
const char* const VERSION = "quavlist " TONVIA_VERSION " (tonvia " TONVIA_VERSION ")\n";
const std::string SYNOPSIS =
    "usage: quavlist [-verbose] filename.mid...\n"
    "       quavlist --json [--jobs N] [--files-from FILE [--null]] [--progress]\n"
    "                [--] file-or-folder...\n"
    "       quavlist --help | -h | --version\n";

// What an invalid option prints on standard error.
std::string invalid(const std::string& option) {
  return "quavlist: invalid option '" + option + "'\n" + SYNOPSIS;
}

// One track on the first channel, named, with one program.
Bytes song() {
  // The reports below depend on these bytes: C0 is a program change on channel 1, and 28 is
  // hexadecimal for 40, counted from 0, which the report names Violin. The name's length byte 04
  // must match 'Solo'. The note ends after 60 hexadecimal, that is 96 ticks, one quarter note at
  // this division.
  return cat({mthd(0, 1, 96), mtrk(hex("00 FF 03 04 'Solo'"
                                       "00 C0 28     // program 40\n"
                                       "00 90 3C 40"
                                       "60 80 3C 40"
                                       "00 FF 2F 00"))});
}

std::string shortreport(const std::string& path) {
  return "File " + path + ":\nTrack 1 [1]: \"Solo\" (Violin)\n";
}

// song() sets neither tempo nor time signature, so 120.00 and 4/4 are the MIDI defaults. The
// resolution is counted per whole note: 96 ticks per quarter times 4 gives 384. A change to the
// header in song() must be carried over here.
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

// The order of options matters: -version then -verbose with no file still ends in the usage text
// and status 1, while -verbose then -version ends at the banner with status 0. Single-dash options
// go by their beginning: the rows starting with -vers give the banner, the other -v rows the full
// form.
TEST(ToolCommandLine, Cases) {
  const std::string a = tempfile(song());
  const std::string b = tempfile(hex("00"));  // too short for a header
  const std::string text = tempfile(hex("'just some text' 0A"), ".txt");
  // Only a path is made here and nothing is written to it, so the tool must fail to open it.
  const std::string missing = temppath(".mid");

  // Both streams are held apart, so a row says nothing about how their lines interleave. Two C
  // strings cannot be joined with +, which is why rows joining BANNER to USAGE or VERSION first
  // wrap one in std::string.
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
      {"--verbose", {"--verbose", a}, fullreport(a), "", 0},
      {"--verbose is taken only whole", {"--verb", a}, "", invalid("--verb"), 2},
      {"--version", {"--version"}, VERSION, "", 0},
      {"--version ends the run", {"--version", a}, VERSION, "", 0},
      {"-version then --version", {"-version", "--version"}, BANNER + std::string(VERSION), "", 0},
      // An invalid option ends the run before any file is read, and nothing
      // goes to standard output (not even a banner asked for before it).
      {"-V", {"-V", a}, "", invalid("-V"), 2},
      {"--jsn", {"--jsn", a}, "", invalid("--jsn"), 2},
      {"the first of several bad options",
       {"-x", "-verbose", "-y", a}, "", invalid("-x"), 2},
      {"bad option after -version", {"-version", "-x", a}, "", invalid("-x"), 2},
      {"bad option before --help", {"-x", "--help"}, "", invalid("-x"), 2},
      {"bad option and no file", {"-V"}, "", invalid("-V"), 2},
      {"bad option with --json", {"--json", "-q", a}, "", invalid("-q"), 2},
      // The options end at the first file name: what follows are names.
      {"option after the file name is a name",
       {a, "-verbose"}, shortreport(a), "-verbose: No such file or directory\n", 1},
      {"-- before a name that begins with -",
       {"--", "-x"}, "", "-x: No such file or directory\n", 1},
      {"two files", {a, b},
       shortreport(a) + b + ": error: missing midi header MThd\nFile " + b + ":\n", "", 0},
      {"a file twice, verbose", {"-verbose", a, a}, fullreport(a) + fullreport(a), "", 0},
      {"a missing file among others",
       {a, missing, a}, shortreport(a) + shortreport(a),
       missing + ": No such file or directory\n", 1},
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
    // All rows share the same three checks, so without the trace a failure would not tell which
    // row it came from.
    SCOPED_TRACE(c.name);
    RunResult r = runquavlist(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// With several files every message begins with the name of its file, as
// typed; with one, the messages are as they always were.
TEST(ToolCommandLine, MessagesNameTheirFile) {
  // Format 0 with two tracks: a warning; the second track is cut: an error.
  const std::string damaged = tempfile(cat(
      {mthd(0, 2, 96), mtrk(hex("00 C0 28  00 FF 2F 00")), hex("'MTrk' 00 00 00 08  00 90 3C")}));
  const std::string text = tempfile(hex("'just some text' 0A"), ".txt");
  const std::string missing = temppath(".mid");
  // The second track declares 8 bytes but only 3 follow, so its note event is incomplete and the
  // track is still reported, with no channel, name or program.
  const std::string damagedreport =
      "File " + damaged + ":\nTrack 1 [1]: \"\" (Violin)\nTrack 2 [NOCHANNEL]: \"\" \n";

  const RunResult one = runquavlist({damaged});
  EXPECT_EQ(one.out, "error: unexpected end of file\n" + damagedreport);
  EXPECT_EQ(one.err, "warning: wrong midi type\n");
  EXPECT_EQ(one.status, 0);

  // The missing file stands in the middle to show that the run goes on to the file after it.
  const RunResult several = runquavlist({damaged, missing, text});
  EXPECT_EQ(several.out, damaged + ": error: unexpected end of file\n" + damagedreport + text +
                             ": error: missing midi header MThd\nFile " + text + ":\n");
  EXPECT_EQ(several.err,
            damaged + ": warning: wrong midi type\n" + missing + ": No such file or directory\n");
  EXPECT_EQ(several.status, 1);
}

// The heading shows the name exactly as typed.
TEST(ToolCommandLine, NameAsTyped) {
  const std::string a = tempfile(song());
  size_t slash = a.rfind('/');
  std::string dir = a.substr(0, slash);
  // For example /tmp/x.mid becomes /tmp/./x.mid: the same file under another spelling, so a tool
  // that tidied the path would print a different heading. This needs a slash in the path from
  // tempfile().
  std::string typed = dir + "/./" + a.substr(slash + 1);
  RunResult r = runquavlist({typed});
  EXPECT_EQ(r.out, shortreport(typed));
  EXPECT_EQ(r.status, 0);
}

}  // namespace
