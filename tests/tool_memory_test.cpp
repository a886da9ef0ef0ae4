// The analyser when memory runs out: this program replaces the global
// allocation functions so that chosen no-throw allocations fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "allocationhook.h"
#include "bytes.h"
#include "report/trackinforeader.h"

namespace {

// The failat-th no-throw allocation of failsize bytes fails (counted from
// 1), or every one of them when failat is 0; failsize 0 fails nothing.
std::size_t failsize = 0;
int failat = 0;
int seen = 0;

void failallocations(std::size_t size, int at = 0) {
  failsize = size;
  failat = at;
  seen = 0;
}

bool shouldfail(std::size_t size) {
  if (failsize == 0 || size != failsize) return false;
  ++seen;
  return failat == 0 || seen == failat;
}

}  // namespace

bool allownothrow(std::size_t size) { return !shouldfail(size); }

namespace {

using namespace testing_tonvia;

// Reads the file and prints the full report; everything on standard output.
std::string analyse(const Bytes& file) {
  std::string path = tempfile(file);
  testing::internal::CaptureStdout();
  {
    TrackInfoReader reader(path.c_str());
    failallocations(0);
    reader.printinfo(stdout, 1);
  }
  return testing::internal::GetCapturedStdout();
}

const char* const FILELINES =
    "Midi format 1 (tempo track and channel separated tracks)\n"
    "Tempo: 100.00 beats/min\n"
    "Tact: 4/4\n"
    "Resolution: 1/384\n";

TEST(ToolMemory, TrackTableFails) {
  // 77 tracks: a table size that nothing else allocates.
  failallocations(77 * sizeof(TrackInfo*));
  std::string out = analyse(cat({mthd(1, 77, 96), mtrk(hex("00 FF 51 03 09 27 C0 00 FF 2F 00"))}));
  // No track is read, and with the track count gone the report is empty.
  EXPECT_EQ(out, "error: out of memory\n");
}

TEST(ToolMemory, TrackRecordFails) {
  // The record of track 2 fails at its first change (its name; track 1
  // changes nothing and takes no record of its own): the track is read but
  // not reported. Its tempo and reset message still count, also after its
  // first note, since a track without a record cannot freeze.
  // Where the track table of three tracks is as large as a record, its
  // allocation comes first: track 2's record is then the second of that size.
  failallocations(sizeof(TrackInfo), 3 * sizeof(TrackInfo*) == sizeof(TrackInfo) ? 2 : 1);
  std::string out = analyse(cat({mthd(1, 3, 96), mtrk(hex("00 FF 2F 00")),
                                 mtrk(hex("00 FF 03 03 'Two'"
                                          "00 FF 51 03 09 27 C0   // tempo 600000\n"
                                          "00 90 3C 40"
                                          "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  // GS reset\n"
                                          "00 FF 2F 00")),
                                 mtrk(hex("00 C9 10  00 99 24 40  00 FF 2F 00"))}));
  EXPECT_EQ(out, std::string("error: out of memory\n") + FILELINES +
                     "Track 1:\n  channel: NOCHANNEL\n  tempo track\n"
                     "Track 3:\n  channel: 10\n  program: Power\n");
}

TEST(ToolMemory, EveryRecordFails) {
  // A track that changes nothing of its start needs no record of its own
  // and is reported; the others fail once each, at their first change.
  // Four tracks, so that the track table is not of a record's size.
  failallocations(sizeof(TrackInfo));
  std::string out = analyse(cat({mthd(1, 4, 96), mtrk(hex("00 FF 51 03 09 27 C0 00 FF 2F 00")),
                                 mtrk(hex("00 FF 03 03 'Two' 00 90 3C 40 00 C0 05 00 FF 2F 00")),
                                 mtrk(hex("00 C1 05 00 91 3C 40 00 FF 2F 00")),
                                 mtrk(hex("00 92 3C 40 00 FF 2F 00"))}));
  ASSERT_NE(4 * sizeof(TrackInfo*), sizeof(TrackInfo));
  EXPECT_EQ(out, std::string("error: out of memory\nerror: out of memory\n") + FILELINES +
                     "Track 1:\n  channel: NOCHANNEL\n  tempo track\n"
                     "Track 4:\n  channel: 3\n  program: GrandPno\n");
}

TEST(ToolMemory, SettingsFail) {
  // Track 2's settings are refused: one message, its channel still used
  // and its settings unset; track 3 takes its own.
  failallocations(sizeof(ChannelSettings), 1);
  std::string out = analyse(cat({mthd(1, 3, 96), mtrk(hex("00 FF 51 03 09 27 C0 00 FF 2F 00")),
                                 mtrk(hex("00 C0 05  00 B0 07 64  00 C0 06  00 FF 2F 00")),
                                 mtrk(hex("00 C1 05  00 B1 07 64  00 FF 2F 00"))}));
  EXPECT_EQ(out, std::string("error: out of memory\n") + FILELINES +
                     "Track 1:\n  channel: NOCHANNEL\n  tempo track\n"
                     "Track 2:\n  channel: 1\n  program: GrandPno\n"
                     "Track 3:\n  channel: 2\n  program: ElPiano2\n  volume: 100  (0=mute,127=full)\n");
}

TEST(ToolMemoryDeathTest, NameCopyFails) {
  TrackInfo info;
  EXPECT_DEATH(
      {
        failallocations(6);
        info.setname("Piano", 5);
      },
      "Assertion failed: name_ != 0, file MTRACK, line [0-9]+\n");
}

}  // namespace
