// The analyser's track records in blocks: few allocations for many tracks,
// and a refused block costs no record. This program replaces the global
// allocation functions to count and refuse no-throw allocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "allocationhook.h"
#include "bytes.h"
#include "report/trackinforeader.h"

namespace {

// No-throw allocations whose size is a whole number of records: counted,
// and refused when they hold more than one record and refuseblocks is set.
bool refuseblocks = false;
int recordallocations = 0;

}  // namespace

bool allownothrow(std::size_t size) {
  if (size % sizeof(TrackInfo) != 0) return true;
  ++recordallocations;
  return !(refuseblocks && size > sizeof(TrackInfo));
}

namespace {

using namespace testing_tonvia;

// count tracks, track k on channel k % 16 with program k % 128 and a name
// of its own, so that every record differs from its neighbours.
Bytes numberedtracks(uint16_t count) {
  std::vector<std::pair<uint16_t, Bytes>> tracks;
  for (uint16_t k = 1; k <= count; ++k) {
    const uint8_t channel = static_cast<uint8_t>(k % 16);
    const std::string name = "T" + std::to_string(k);
    Bytes events = cat({hex("00 FF 03"), var(static_cast<uint32_t>(name.size())),
                        Bytes(name.begin(), name.end()),
                        Bytes{0x00, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(k % 128)},
                        Bytes{0x00, static_cast<uint8_t>(0x90 | channel), 0x3C, 0x40},
                        hex("00 FF 2F 00")});
    tracks.emplace_back(k, events);
  }
  return manytracks(count, tracks);
}

struct Outcome {
  std::string report;
  int allocations;
};

Outcome analyse(const std::string& path, bool refuse) {
  refuseblocks = refuse;
  recordallocations = 0;
  testing::internal::CaptureStdout();
  int allocations = 0;
  {
    TrackInfoReader reader(path.c_str());
    allocations = recordallocations;
    refuseblocks = false;
    // Every record is the track's own.
    for (int32_t n = 1; n <= reader.trackcount(); ++n) {
      const TrackInfo* info = reader.trackinfo(static_cast<int16_t>(n));
      EXPECT_TRUE(info != nullptr) << "track " << n;
      if (info) {
        EXPECT_EQ(std::string(info->name()), "T" + std::to_string(n));
      }
    }
    reader.printinfo(stdout, 1);
  }
  return {testing::internal::GetCapturedStdout(), allocations};
}

TEST(ToolRecords, ManyTracksTakeFewAllocations) {
  // 1 + 1 + 2 + ... + 64 records hold 128 tracks, and a ninth block cut
  // to the 3 declared tracks left: 9 allocations where one a track takes
  // 131.
  const std::string path = tempfile(numberedtracks(131));
  const Outcome outcome = analyse(path, false);
  EXPECT_EQ(outcome.allocations, 9);
  EXPECT_NE(outcome.report.find("Track 131:\n  channel: 4\n"), std::string::npos);
  EXPECT_EQ(outcome.report.find("error"), std::string::npos);
}

TEST(ToolRecords, RefusedBlocksFallBackToSingleRecords) {
  // Every block of more than one record refused: each track then takes a
  // record of its own, and the report is the same, with no error.
  const std::string path = tempfile(numberedtracks(40));
  const Outcome plain = analyse(path, false);
  const Outcome refused = analyse(path, true);
  EXPECT_EQ(refused.report, plain.report);
  EXPECT_EQ(refused.report.find("error"), std::string::npos);
  // 2 blocks of one, then for each of tracks 3 to 39 a refused block and
  // a record alone, and for the last a block of one, all that is left.
  EXPECT_EQ(refused.allocations, 2 + 2 * 37 + 1);
}

TEST(ToolRecords, TracksThatChangeNothingShareTheirRecords) {
  // 40 tracks of a note each on channel k % 16 change nothing of what
  // their start gives: no record of their own. Track 20 sets a program
  // after its note (too late, but it marks nothing new) and track 21 one
  // before it: only track 21 takes a record, and neither changes its
  // neighbours.
  std::vector<std::pair<uint16_t, Bytes>> tracks;
  for (uint16_t k = 1; k <= 40; ++k) {
    const uint8_t channel = static_cast<uint8_t>(k % 16);
    Bytes note{0x00, static_cast<uint8_t>(0x90 | channel), 0x3C, 0x40,
               0x00, static_cast<uint8_t>(0x80 | channel), 0x3C, 0x00};
    Bytes program{0x00, static_cast<uint8_t>(0xC0 | channel), 0x10};
    Bytes events = k == 20 ? cat({note, program}) : k == 21 ? cat({program, note}) : note;
    tracks.emplace_back(k, cat({events, hex("00 FF 2F 00")}));
  }
  const std::string path = tempfile(manytracks(40, tracks));
  refuseblocks = false;
  recordallocations = 0;
  testing::internal::CaptureStdout();
  {
    TrackInfoReader reader(path.c_str());
    EXPECT_EQ(recordallocations, 1);
    for (int16_t n = 1; n <= 40; ++n) {
      const TrackInfo* info = reader.trackinfo(n);
      ASSERT_NE(info, nullptr) << n;
      EXPECT_EQ(info->channel_, n % 16) << n;
      EXPECT_EQ(info->used_.bits(), 1u << (n % 16)) << n;
      EXPECT_EQ(info->program()[n % 16], n == 21 ? 0x10 : -1) << n;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
