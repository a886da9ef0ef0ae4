// Valid files read completely and exactly, by the track-by-track reader in
// both read modes and by the merged reader: long pauses, the tempo map of
// the first track in later tracks, divided system exclusive messages and
// escapes, and chunks of other types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "mergerecorder.h"
#include "reader_cases.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

using namespace tonvia;

// What one read gave: per track its events as "<absolute tick> <line>", and
// the large pauses reported.
struct Tracks {
  int16_t result = 0;
  std::map<long, Lines> events;
  long pauses = 0;
  Lines reports;  // errors and warnings
};

std::string firstword(const std::string& line) { return line.substr(0, line.find(' ')); }

bool isframe(const std::string& name) {
  return name == "header" || name == "trackstart" || name == "trackend" || name == "deltatime" ||
         name == "endoffile" || name == "largepause" || name == "progress";
}

Tracks plainread(const Bytes& file, uint8_t mode) {
  const std::string path = tempfile(file);
  Timed<Recorder> reader(path.c_str(), nullptr, mode);
  reader.logprogress = false;
  Tracks out;
  out.result = reader.read();
  long track = 0;
  long tick = 0;
  for (const std::string& line : reader.log) {
    const std::string name = firstword(line);
    if (name == "trackstart") {
      track = std::atol(line.c_str() + name.size());
      tick = 0;
    } else if (name == "deltatime") {
      tick += std::atol(line.c_str() + name.size());
    } else if (name == "largepause") {
      ++out.pauses;
    } else if (name == "error:" || name == "warning:") {
      out.reports.push_back(line);
    } else if (!isframe(name)) {
      out.events[track].push_back(std::to_string(tick) + " " + line);
    }
  }
  return out;
}

Tracks mergedread(const Bytes& file) {
  const std::string path = tempfile(file);
  Timed<MergeRecorder> reader(path.c_str());
  reader.logprogress = false;
  Tracks out;
  out.result = reader.read();
  long tick = 0;
  for (const std::string& line : reader.log) {
    const std::string name = firstword(line);
    if (name == "deltatime") {
      tick += std::atol(line.c_str() + name.size());
    } else if (name == "largepause") {
      ++out.pauses;
    } else if (name == "error:" || name == "warning:") {
      out.reports.push_back(line);
    } else if (name.size() > 1 && name[0] == 't') {
      out.events[std::atol(name.c_str() + 1)].push_back(std::to_string(tick) + " " +
                                                        line.substr(name.size() + 1));
    }
  }
  return out;
}

// The events without their times.
Lines untimed(Lines lines) {
  for (std::string& line : lines) line = line.substr(0, line.rfind(" @"));
  return lines;
}

TEST(ReaderValidFile, LongPausesLoseNoEvent) {
  // 96 ticks per quarter note at 500000: 720000 ticks are estimated at an
  // hour. Each large delta is reported once, also where both rules hold.
  const Bytes file = cat({
      mthd(1, 2, 96),
      mtrk(cat({hex("00 90 3C 40"), var(0x1000000), hex("80 3C 40"),  // 2^24, and over an hour
                var(720000), hex("90 3E 40"),                         // an hour
                var(0x0FFFFFFF), hex("80 3E 40  00 FF 2F 00")})),     // the largest delta
      mtrk(cat({var(0x1000000), hex("91 3C 40  00 81 3C 40  00 FF 2F 00")})),  // first delta
  });
  const std::map<long, Lines> want = {
      {1,
       {"0 noteon 0 60 64 @0.0", "16777216 noteoff 0 60 64 @87381333.32000",
        "17497216 noteon 0 62 64 @91131333.32000", "285932671 noteoff 0 62 64 @1489232661.44000",
        "285932671 endoftrack @1489232661.44000"}},
      {2,
       {"16777216 noteon 1 60 64 @87381333.32000", "16777216 noteoff 1 60 64 @87381333.32000",
        "16777216 endoftrack @87381333.32000"}},
  };
  for (uint8_t mode : {READWINDOW, READWHOLE}) {
    SCOPED_TRACE(int(mode));
    const Tracks plain = plainread(file, mode);
    EXPECT_EQ(plain.result, 1);
    EXPECT_EQ(plain.pauses, 4);
    EXPECT_EQ(plain.events, want);
  }
  const Tracks merged = mergedread(file);
  EXPECT_EQ(merged.result, 1);
  EXPECT_EQ(merged.pauses, 4);
  EXPECT_EQ(merged.events, want);
}

TEST(ReaderValidFile, LaterTracksFollowTheFirstTracksTempoMap) {
  // Division 96. The first track: 1000000 from tick 0, 250000 from 96,
  // 2000000 from 192, 1000000 from 400. The second track sets 500000 itself
  // at tick 200, which holds until the first track's change at 400.
  const Bytes track1 =
      mtrk(hex("00 FF 51 03 0F 42 40  60 FF 51 03 03 D0 90"
               "60 FF 51 03 1E 84 80  81 50 FF 51 03 0F 42 40"));
  const Bytes track2 =
      mtrk(hex("30 90 3C 40"           // 48: 48 ticks at 1000000
               "60 80 3C 40"           // 144: across the change at 96
               "30 90 3E 40"           // 192: the change at the event's tick
               "08 FF 51 03 07 A1 20"  // 200: its own tempo
               "60 80 3E 40"           // 296: at its own tempo
               "81 00 90 40 40"));     // 424: across the change at 400
  const Lines want = {"48 noteon 0 60 64 @500.0",        "144 noteoff 0 60 64 @1125.0",
                      "192 noteon 0 62 64 @1250.0",      "200 tempo 500000 @1416.64000",
                      "296 noteoff 0 62 64 @1916.64000", "424 noteon 0 64 64 @2708.32000"};
  const Bytes format1 = cat({mthd(1, 2, 96), track1, track2});
  for (uint8_t mode : {READWINDOW, READWHOLE}) {
    SCOPED_TRACE(int(mode));
    const Tracks plain = plainread(format1, mode);
    EXPECT_EQ(plain.result, 1);
    EXPECT_EQ(plain.events.at(2), want);
  }
  // The merged reader follows every tempo event in time order: the same.
  EXPECT_EQ(mergedread(format1).events.at(2), want);

  // Format 2: every track is a sequence of its own, from 500000.
  const Tracks format2 = plainread(cat({mthd(2, 2, 96), track1, track2}), READWINDOW);
  EXPECT_EQ(format2.events.at(2)[0], "48 noteon 0 60 64 @250.0");
  EXPECT_EQ(format2.events.at(2)[3], "200 tempo 500000 @1041.64000");
  // Format 0: the tempo carries on from track to track, as read.
  const Tracks format0 = plainread(cat({mthd(0, 2, 96), track1, track2}), READWINDOW);
  EXPECT_EQ(format0.events.at(2)[0], "48 noteon 0 60 64 @500.0");
  EXPECT_EQ(format0.events.at(2)[1], "144 noteoff 0 60 64 @1500.0");
}

TEST(ReaderValidFile, TempoMapsOfAnySize) {
  // The first track with up to 300000 changes of the tempo among other
  // events (running status, system exclusive, text, repeated and same-tick
  // tempo events): within the first block, past it, and past the 262144
  // the reader records; the later tracks must be timed exactly as the
  // merged reader times them, which follows every tempo event as it comes.
  for (int changes : {3, 1024, 1025, 5000, 300000}) {
    SCOPED_TRACE(changes);
    Bytes first = hex("00 90 3C 40");
    for (int i = 0; i < changes; ++i) {
      const uint32_t tempo =
          300000 + static_cast<uint32_t>((static_cast<int64_t>(i) * 7919) % 400000);
      const Bytes settempo = cat(
          {hex("FF 51 03"), Bytes{static_cast<uint8_t>(tempo >> 16),
                                  static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)}});
      const Bytes event = cat({var(static_cast<uint32_t>(i % 5 == 0 ? 0 : 3 + i % 11)), settempo});
      first.insert(first.end(), event.begin(), event.end());
      if (i % 3 == 0) {
        const Bytes more = hex("00 3C 00  02 F0 03 01 02 F7  00 FF 01 02 'ab'");
        first.insert(first.end(), more.begin(), more.end());
      }
      if (i % 4 == 0) {
        first.push_back(0);
        first.insert(first.end(), settempo.begin(), settempo.end());  // no change
      }
    }
    first = cat({first, hex("00 FF 2F 00")});
    Bytes second;
    Bytes third;
    for (int i = 0; i < 2000; ++i) {
      second = cat({second, hex("07 91 3C 40")});
      third = cat({third, hex("83 01 92 3C 40")});  // 385 ticks
    }
    // On past the end of the largest map, and a little further.
    third = cat({third, var(1500000), hex("92 3C 40")});
    for (int i = 0; i < 100; ++i) third = cat({third, hex("83 01 92 3C 40")});
    const Bytes file = cat({mthd(1, 3, 96), mtrk(first), mtrk(second), mtrk(third)});
    const Tracks merged = mergedread(file);
    ASSERT_EQ(merged.result, 1);
    for (uint8_t mode : {READWINDOW, READWHOLE}) {
      const Tracks plain = plainread(file, mode);
      EXPECT_EQ(plain.result, 1);
      EXPECT_EQ(plain.events.at(2), merged.events.at(2)) << int(mode);
      EXPECT_EQ(plain.events.at(3), merged.events.at(3)) << int(mode);
    }
  }
}

TEST(ReaderValidFile, HourEstimateAtTheTempoInForce) {
  // 720000 ticks at division 96: an hour at 500000, half that at 250000.
  const Bytes track1 = mtrk(hex("00 FF 51 03 03 D0 90  00 FF 2F 00"));
  const Bytes track2 = mtrk(cat({var(720000), hex("90 3C 40  00 FF 2F 00")}));
  EXPECT_EQ(plainread(cat({mthd(1, 2, 96), track1, track2}), READWINDOW).pauses, 0);
  EXPECT_EQ(mergedread(cat({mthd(1, 2, 96), track1, track2})).pauses, 0);
  EXPECT_EQ(plainread(cat({mthd(2, 2, 96), track1, track2}), READWINDOW).pauses, 1);

  // The pause is the ticks times the tempo over the division, exactly.
  struct Case {
    const char* name;
    uint16_t division;
    const char* tempo;  // the first track's, at tick 0
    uint32_t delta;     // of the second track
    int pauses;
  };
  const Case cases[] = {
      {"2^24 - 1 ticks at 960 and 120 bpm: 2.4 hours", 960, "07 A1 20", 0xFFFFFF, 1},
      {"an hour to the tick at 96 and 120 bpm", 96, "07 A1 20", 691200, 1},
      {"a tick short of an hour", 96, "07 A1 20", 691199, 0},
      {"a short delta of 16.7 s ticks: 4.6 hours", 1, "FF FF FF", 999, 1},
      {"215 such ticks: under an hour", 1, "FF FF FF", 214, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = cat(
        {mthd(1, 2, c.division), mtrk(cat({hex("00 FF 51 03"), hex(c.tempo), hex("00 FF 2F 00")})),
         mtrk(cat({hex("00 90 3C 40"), var(c.delta), hex("80 3C 40  00 FF 2F 00")}))});
    for (uint8_t mode : {READWINDOW, READWHOLE}) {
      EXPECT_EQ(plainread(file, mode).pauses, c.pauses) << int(mode);
    }
    EXPECT_EQ(mergedread(file).pauses, c.pauses);
  }
}

TEST(ReaderValidFile, DividedSystemExclusiveAndEscapes) {
  struct Case {
    const char* name;
    const char* events;
    Lines lines;  // per track 1, untimed
  };
  // clang-format off
  const Case cases[] = {
      {"a message in three packets, each by its length and at its tick",
       "00 F0 03 43 10 4C  10 F7 02 00 00  10 F7 01 F7  00 90 3C 40",
       {"0 sysex 3 43 10 4C", "16 sysex 2 00 00", "32 sysex 1 F7", "32 noteon 0 60 64"}},
      {"the first packet with an F7 inside, continued",
       "00 F0 02 7E F7  05 F7 02 01 F7",
       {"0 sysex 2 7E F7", "5 sysex 2 01 F7"}},
      {"escapes of any bytes, an empty one",
       "00 F7 03 90 3C 40  00 F7 02 F8 FA  03 F7 00  00 C0 05",
       {"0 sysex 3 90 3C 40", "0 sysex 2 F8 FA", "3 sysex 0", "3 programchange 0 5"}},
      {"a first packet with a wrong length and no continuation: up to the first F7",
       "00 F0 01 01 02 03 F7  00 C0 05",
       {"0 sysex 5 01 01 02 03 F7", "0 programchange 0 5"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = onetrack(cat({hex(c.events), hex("00 FF 2F 00")}));
    Lines want = c.lines;
    want.push_back(firstword(want.back()) + " endoftrack");
    for (uint8_t mode : {READWINDOW, READWHOLE}) {
      const Tracks plain = plainread(file, mode);
      EXPECT_EQ(plain.result, 1) << int(mode);
      EXPECT_TRUE(plain.reports.empty()) << int(mode) << " " << plain.reports[0];
      EXPECT_EQ(untimed(plain.events.at(1)), want) << int(mode);
    }
    const Tracks merged = mergedread(file);
    EXPECT_EQ(untimed(merged.events.at(1)), want);
  }
}

TEST(ReaderValidFile, DividedMessageLargerThanTheWindow) {
  // Two packets of 9000 bytes each: left in the file with the 8192-byte
  // window, in memory when the whole file is held.
  const Bytes data(9000, 0x11);
  const Bytes file = onetrack(cat({hex("00 F0"), var(9000), data, hex("07 F7"), var(9000), data,
                                   hex("00 F7 01 F7  00 90 3C 40  00 FF 2F 00")}));
  const long first = 14 + 8 + 1 + 1 + 2;  // the first packet's data
  const long second = first + 9000 + 1 + 1 + 2;
  const Tracks window = plainread(file, READWINDOW);
  EXPECT_EQ(window.result, 1);
  EXPECT_EQ(untimed(window.events.at(1)),
            (Lines{"0 longsysex " + std::to_string(first) + " 9000",
                   "7 longsysex " + std::to_string(second) + " 9000", "7 sysex 1 F7",
                   "7 noteon 0 60 64", "7 endoftrack"}));
  const Tracks whole = plainread(file, READWHOLE);
  EXPECT_EQ(whole.result, 1);
  ASSERT_EQ(whole.events.at(1).size(), 5u);
  EXPECT_EQ(whole.events.at(1)[0].substr(0, 14), "0 sysex 9000 1");
  EXPECT_EQ(whole.events.at(1)[1].substr(0, 14), "7 sysex 9000 1");
  EXPECT_EQ(untimed(whole.events.at(1))[3], "7 noteon 0 60 64");
  EXPECT_EQ(untimed(mergedread(file).events.at(1)), untimed(window.events.at(1)));
}

TEST(ReaderValidFile, ChunksOfOtherTypesInBothReadModes) {
  const Bytes file =
      cat({mthd(1, 2, 96), hex("'XFIH' 00 00 00 02  01 02"), mtrk(hex("00 90 3C 40")),
           hex("'cue ' 00 00 00 00"), mtrk(hex("00 91 3C 40")), hex("'XFKM' 00 00 00 01  00")});
  const std::map<long, Lines> want = {{1, {"0 noteon 0 60 64 @0.0"}},
                                      {2, {"0 noteon 1 60 64 @0.0"}}};
  for (uint8_t mode : {READWINDOW, READWHOLE}) {
    const Tracks plain = plainread(file, mode);
    EXPECT_EQ(plain.result, 1) << int(mode);
    EXPECT_TRUE(plain.reports.empty()) << int(mode);
    EXPECT_EQ(plain.events, want) << int(mode);
  }
  const Tracks merged = mergedread(file);
  EXPECT_EQ(merged.result, 1);
  EXPECT_TRUE(merged.reports.empty());
  EXPECT_EQ(merged.events, want);
}

}  // namespace
}  // namespace testing_tonvia
