// The report of the example file examples/demo.mid, as the README shows it.
#include <gtest/gtest.h>

#include <string>

#include "run.h"

namespace {

using namespace testing_tonvia;

// Runs the tool on the example song in its full and its short form and compares the whole output,
// so a change to the song or to the report layout must be matched here. The one path serves as
// argument and in the expected heading, which repeats the name as typed.
const std::string DEMO = TONVIA_SOURCE_DIR "/examples/demo.mid";

// Exact comparison also checks which lines are absent: Bass has no chorus or reverb line, and
// Drums has no balance line either. The tempo track shows no name or program.
TEST(ToolDemo, FullForm) {
  testing_tonvia::RunResult r = runquavlist({"-verbose", DEMO});
  // clang-format off
  EXPECT_EQ(r.out, "File " + DEMO + ":\n"
                   "Midi format 1 (tempo track and channel separated tracks)\n"
                   "Tempo: 96.00 beats/min\n"
                   "Tact: 3/4\n"
                   "Resolution: 1/768\n"
                   "Track 1:\n"
                   "  channel: NOCHANNEL\n"
                   "  tempo track\n"
                   "Track 2:\n"
                   "  channel: 1\n"
                   "  name: \"Keys\"\n"
                   "  program: Chor.EP1\n"
                   "  volume: 100  (0=mute,127=full)\n"
                   "  balance: 40 (0=left, 64=mid, 127=right)\n"
                   "  chorus: 32 (0-127)\n"
                   "  reverb: 64 (0-127)\n"
                   "Track 3:\n"
                   "  channel: 2\n"
                   "  name: \"Bass\"\n"
                   "  program: FngrBass\n"
                   "  volume: 110  (0=mute,127=full)\n"
                   "  balance: 64 (0=left, 64=mid, 127=right)\n"
                   "Track 4:\n"
                   "  channel: 10\n"
                   "  name: \"Drums\"\n"
                   "  program: Power\n"
                   "  volume: 120  (0=mute,127=full)\n");
  // clang-format on
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The tempo track has no program, yet its line keeps the space that would come before one; an
// editor that strips trailing blanks would break this text.
TEST(ToolDemo, ShortForm) {
  testing_tonvia::RunResult r = runquavlist({DEMO});
  // clang-format off
  EXPECT_EQ(r.out, "File " + DEMO + ":\n"
                   "Track 1 [NOCHANNEL]: tempo track \n"
                   "Track 2 [1]: \"Keys\" (Chor.EP1)\n"
                   "Track 3 [2]: \"Bass\" (FngrBass)\n"
                   "Track 4 [10]: \"Drums\" (Power)\n");
  // clang-format on
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
