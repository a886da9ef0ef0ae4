// MidiMergeReader: crafted multi-track files and the merged order of their
// callbacks, progress on the longest track, large pauses and failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "mergerecorder.h"
#include "tonvia/mergereader.h"

namespace testing_tonvia {
namespace {

struct Case {
  const char* name;
  Bytes file;
  int16_t result;        // read()
  const char* expected;  // the log without progress lines
};

TEST(MergeReader, DeliversAllTracksInTimeOrder) {
  const std::vector<Case> cases = {
      {"two tracks at 0, 10 and 0, 5, 10",
       cat({mthd(1, 2, 96),
            mtrk(hex("00 90 3C 40"     // track 1 at 0
                     "0A 80 3C 40"     // at 10
                     "00 FF 2F 00")),  // at 10
            mtrk(hex("00 91 3E 40"     // track 2 at 0
                     "05 81 3E 40"     // at 5
                     "05 91 40 40"     // at 10
                     "00 FF 2F 00"))}),
       1,
       "header 1 2 96\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "t2 noteon 1 62 64\n"
       "deltatime 5\n"
       "t2 noteoff 1 62 64\n"
       "deltatime 5\n"
       "t1 noteoff 0 60 64\n"
       "t1 endoftrack\n"
       "t2 noteon 1 64 64\n"
       "t2 endoftrack\n"
       "endoffile\n"},
      {"a track of length 0 is never chosen",
       cat({mthd(1, 3, 96), mtrk({}), mtrk(hex("07 90 3C 40  00 FF 2F 00")), mtrk({})}), 1,
       "header 1 3 96\n"
       "deltatime 7\n"
       "t2 noteon 0 60 64\n"
       "t2 endoftrack\n"
       "endoffile\n"},
      {"running status is kept per track",
       cat({mthd(1, 2, 96),
            mtrk(hex("00 90 3C 40"
                     "0A 3E 40"  // running status 90 at 10
                     "00 FF 2F 00")),
            mtrk(hex("05 B1 07 64"  // another status in between, at 5
                     "00 FF 2F 00"))}),
       1,
       "header 1 2 96\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "deltatime 5\n"
       "t2 volume 1 100\n"
       "t2 endoftrack\n"
       "deltatime 5\n"
       "t1 noteon 0 62 64\n"
       "t1 endoftrack\n"
       "endoffile\n"},
      {"End of Track does not finish a track, its declared end does",
       cat({mthd(0, 1, 96), mtrk(hex("00 FF 2F 00  03 90 3C 40"))}), 1,
       "header 0 1 96\n"
       "deltatime 0\n"
       "warning: 4 bytes garbage at end of track 1\n"
       "t1 endoftrack\n"
       "deltatime 3\n"
       "t1 noteon 0 60 64\n"
       "endoffile\n"},
      {"no track at all", mthd(1, 0, 96), 1,
       "header 1 0 96\n"
       "endoffile\n"},
      {"a first delta of 2^24 in any track is reported after the events at tick 0",
       cat({mthd(1, 2, 96), mtrk(hex("88 80 80 00 90 3C 40  00 FF 2F 00")),
            mtrk(hex("00 91 3C 40  00 FF 2F 00"))}),
       1,
       "header 1 2 96\n"
       "deltatime 0\n"
       "t2 noteon 1 60 64\n"
       "t2 endoftrack\n"
       "largepause 16777216\n"
       "deltatime 16777216\n"
       "t1 noteon 0 60 64\n"
       "t1 endoftrack\n"
       "endoffile\n"},
      {"a later delta of 2^24: the track goes on at the resulting time",
       // 960 ticks per quarter note at 120 bpm: 2^24 - 1 ticks last 2.4
       // hours, a large pause as well.
       cat({mthd(1, 2, 960),
            mtrk(hex("00 90 3C 40"
                     "88 80 80 00 80 3C 40"  // at 2^24
                     "00 FF 2F 00")),
            mtrk(hex("00 91 3C 40"
                     "87 FF FF 7F 81 3C 40"  // at 2^24 - 1
                     "00 FF 2F 00"))}),
       1,
       "header 1 2 960\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "largepause 16777216\n"
       "t2 noteon 1 60 64\n"
       "largepause 16777215\n"
       "deltatime 16777215\n"
       "t2 noteoff 1 60 64\n"
       "t2 endoftrack\n"
       "deltatime 1\n"
       "t1 noteoff 0 60 64\n"
       "t1 endoftrack\n"
       "endoffile\n"},
      {"a pause of an hour is reported once per track, as its delta is read",
       // 96 ticks per quarter note at 500000: 720000 ticks are 3600 s.
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 40  AB F9 00 80 3C 40  00 FF 2F 00")),
            mtrk(hex("00 91 3C 40  AB F9 00 81 3C 40  00 FF 2F 00"))}),
       1,
       "header 1 2 96\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "largepause 720000\n"
       "t2 noteon 1 60 64\n"
       "largepause 720000\n"
       "deltatime 720000\n"
       "t1 noteoff 0 60 64\n"
       "t1 endoftrack\n"
       "t2 noteoff 1 60 64\n"
       "t2 endoftrack\n"
       "endoffile\n"},
      {"chunks of other types are passed over and count as no track",
       cat({mthd(1, 2, 96), hex("'XFIH' 00 00 00 02  01 02"), mtrk(hex("00 90 3C 40")),
            hex("'cue ' 00 00 00 00"), mtrk(hex("00 91 3C 40"))}),
       1,
       "header 1 2 96\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "t2 noteon 1 60 64\n"
       "endoffile\n"},
      {"a track chunk whose tag is no text stops the read before any event",
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 40  00 FF 2F 00")),
            hex("4D 54 72 01  00 00 00 04  00 FF 2F 00")}),
       0,
       "header 1 2 96\n"
       "error: missing midi track MTrk\n"},
      {"a decoding error stops the read without endoffile",
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 40  0A 80 3C 40  00 FF 2F 00")),
            mtrk(hex("05 F4  00 FF 2F 00"))}),
       0,
       "header 1 2 96\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "deltatime 5\n"
       "error: unexpected command byte F4\n"},
      {"data ending inside a delta time stop the read",
       cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 08  00 90 3C 40  81")}), 0,
       "header 0 1 96\n"
       "deltatime 0\n"
       "t1 noteon 0 60 64\n"
       "error: unexpected end of file\n"
       "error: unexpected end of file\n"},
      // Reported by the read, through the class's own error().
      {"no header", hex("'MTrk' 00 00 00 04  00 FF 2F 00"), 0,
       "error: missing midi header MThd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MergeReading reading = mergebytes(c.file, false);
    EXPECT_EQ(reading.result, c.result);
    EXPECT_EQ(reading.text(), c.expected);
  }
}

TEST(MergeReader, ProgressFollowsTheLongestTrack) {
  // Track 2 is the longest, 40 bytes: nine notes of 4 bytes and the End of
  // Track. Its events' status bytes stand at 1, 5, ..., 37 in the chunk.
  Bytes longest;
  for (int k = 0; k < 9; ++k) longest = cat({longest, hex("01 90 3C 40")});
  longest = cat({longest, hex("01 FF 2F 00")});
  const Bytes file = cat({mthd(1, 3, 96), mtrk(hex("00 FF 2F 00")), mtrk(longest),
                          mtrk(hex("00 FF 01 02 'ab'  0A FF 2F 00"))});
  const MergeReading reading = mergebytes(file);
  EXPECT_EQ(reading.result, 1);

  std::vector<std::string> progress;
  for (size_t k = 0; k < reading.log.size(); ++k) {
    const std::string& line = reading.log[k];
    if (line.rfind("progress ", 0) != 0) continue;
    progress.push_back(line);
    // Reported just before an event of the longest track, or by finish().
    ASSERT_LT(k + 1, reading.log.size());
    const std::string& next = reading.log[k + 1];
    EXPECT_TRUE(next.rfind("t2 ", 0) == 0 || next == "endoffile") << next;
  }
  EXPECT_EQ(progress,
            (std::vector<std::string>{"progress 2", "progress 12", "progress 22", "progress 32",
                                      "progress 42", "progress 52", "progress 62", "progress 72",
                                      "progress 82", "progress 92", "progress 100"}));
  EXPECT_EQ(reading.log.back(), "endoffile");
}

TEST(MergeReader, ProgressOnATrackOfFiftyMegabytes) {
  // One track of 51 MB, almost all of it one text event whose data are a
  // hole in a sparse file: a note, the text, the note's end, End of Track.
  const uint32_t textlength = 51000000;
  const Bytes head = hex("00 90 3C 40  00 FF 01");
  const Bytes tail = hex("00 80 3C 40  00 FF 2F 00");
  const uint32_t tracklength =
      static_cast<uint32_t>(head.size() + var(textlength).size() + textlength + tail.size());
  const Bytes start =
      cat({mthd(0, 1, 96), hex("'MTrk'"), be32(tracklength), head, var(textlength)});
  const std::string path = tempfile(start);
  {
    FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fseeko(file, static_cast<off_t>(start.size()) + textlength, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), file), tail.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  MergeRecorder reader(path.c_str());
  ASSERT_EQ(reader.read(), 1);
  std::vector<std::string> progress;
  for (const std::string& line : reader.log) {
    if (line.rfind("progress ", 0) == 0) progress.push_back(line);
  }
  // The note's end stands 8 bytes before the end of the chunk: 99 %.
  EXPECT_EQ(progress, (std::vector<std::string>{"progress 99", "progress 100"}));
  std::remove(path.c_str());
}

TEST(MergeReader, TimeFollowsTheMergedTicks) {
  // 96 ticks per quarter note at 500000 microseconds: 96 ticks are 500 ms.
  const std::string path = tempfile(cat({
      mthd(1, 2, 96),
      mtrk(hex("00 90 3C 40  30 80 3C 40  00 FF 2F 00")),  // events at 0 and 48
      mtrk(hex("60 FF 2F 00")),                            // End of Track at 96
  }));
  MergeRecorder reader(path.c_str());
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(reader.ticks_, 96);
  EXPECT_EQ(reader.timems_, 500);
  EXPECT_EQ(reader.timeremainder_, 0);
}

TEST(MergeReader, HeaderMessagesReachTheClass) {
  // Nothing goes past the class to standard error, from the file or from
  // memory: the header is read by read(), not by the constructor.
  const Bytes file = hex("'MTrk' 00 00 00 04  00 FF 2F 00");
  const std::string path = tempfile(file);
  testing::internal::CaptureStderr();
  MergeRecorder fromfile(path.c_str());
  MergeRecorder frommemory(file.data(), static_cast<int32_t>(file.size()));
  EXPECT_EQ(fromfile.read(), 0);
  EXPECT_EQ(frommemory.read(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fromfile.log, std::vector<std::string>{"error: missing midi header MThd"});
  EXPECT_EQ(frommemory.log, fromfile.log);
}

TEST(MergeReader, TablesAreBuiltByTheIndexingPass) {
  const std::string path = tempfile(cat({
      mthd(1, 3, 96),
      mtrk(hex("00 FF 2F 00")),
      mtrk(hex("00 90 3C 40  00 90 3E 40  00 FF 2F 00")),  // the longest, 12 bytes
      mtrk(hex("05 90 3C 40  00 FF 2F 00")),
  }));
  MergeRecorder reader(path.c_str());
  // Construction only opens the file: nothing is read, nothing reported.
  EXPECT_EQ(reader.trackpos_, nullptr);
  EXPECT_TRUE(reader.log.empty());

  ASSERT_EQ(reader.index(), 1);
  EXPECT_EQ(reader.log, std::vector<std::string>{"header 1 3 96"});
  ASSERT_NE(reader.trackpos_, nullptr);
  ASSERT_NE(reader.trackends_, nullptr);
  ASSERT_NE(reader.tracktime_, nullptr);
  ASSERT_NE(reader.trackdone_, nullptr);
  ASSERT_NE(reader.trackstatus_, nullptr);
  EXPECT_EQ(reader.ntracks_, 3);
  // Data positions: header 14 bytes, then chunks of 8 + 4, 8 + 12, 8 + 8.
  EXPECT_EQ(reader.trackpos_[0], 14 + 8 + 1);
  EXPECT_EQ(reader.trackends_[0], 14 + 8 + 4);
  EXPECT_EQ(reader.trackpos_[1], 26 + 8 + 1);
  EXPECT_EQ(reader.trackends_[1], 26 + 8 + 12);
  EXPECT_EQ(reader.trackpos_[2], 46 + 8 + 1);
  EXPECT_EQ(reader.trackends_[2], 46 + 8 + 8);
  EXPECT_EQ(reader.tracktime_[2], 5u);
  EXPECT_EQ(reader.trackstatus_[1], -1);
  EXPECT_EQ(reader.longest_, 1);
  EXPECT_EQ(reader.longestlength_, 12u);

  reader.freetables();
  EXPECT_EQ(reader.trackpos_, nullptr);
  EXPECT_EQ(reader.trackstatus_, nullptr);
  EXPECT_EQ(reader.ntracks_, 0);
  EXPECT_EQ(reader.index(), 1);  // built again
  EXPECT_NE(reader.trackstatus_, nullptr);

  // init() reads the header and builds the tables at once, reporting through
  // the class's own error() and warning().
  reader.log.clear();
  EXPECT_EQ(reader.init(path.c_str(), nullptr, tonvia::READWINDOW), 1);
  EXPECT_NE(reader.trackpos_, nullptr);
  EXPECT_EQ(reader.ntracks_, 3);
  EXPECT_EQ(reader.log, std::vector<std::string>{"header 1 3 96"});
  const std::string bad = tempfile(hex("'MTrk' 00 00 00 00"));
  EXPECT_EQ(reader.init(bad.c_str(), nullptr, tonvia::READWINDOW), 0);
  EXPECT_EQ(reader.trackpos_, nullptr);
  EXPECT_EQ(reader.log.back(), "error: missing midi header MThd");
}

TEST(MergeReader, HeaderTrackCountsBeyondSixteenBitTableSizes) {
  struct CountCase {
    const char* name;
    uint16_t ntracks;  // as the header declares it
    int16_t result;
    const char* expected;
  };
  const std::vector<CountCase> cases = {
      // The indexing pass fills the tables for every declared track and then
      // misses the third chunk.
      {"16384 tracks", 16384, 0,
       "header 1 16384 96\nerror: unexpected end of file\n"
       "error: missing midi track MTrk\n"},
      {"32767 tracks", 32767, 0,
       "header 1 32767 96\nerror: unexpected end of file\n"
       "error: missing midi track MTrk\n"},
      // The callback carries the count's 16 bits as -1; the tables still get
      // all 65535 entries and the pass misses the third chunk.
      {"65535 tracks", 0xFFFF, 0,
       "header 1 -1 96\nerror: unexpected end of file\n"
       "error: missing midi track MTrk\n"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MergeReading reading = mergebytes(
        cat({mthd(1, c.ntracks, 96), mtrk(hex("00 FF 2F 00")), mtrk(hex("00 FF 2F 00"))}), false);
    EXPECT_TRUE(reading.tables);
    EXPECT_EQ(reading.result, c.result);
    EXPECT_EQ(reading.text(), c.expected);
  }
}

TEST(MergeReader, EveryTrackOfACountAboveSignedSixteenBits) {
  // 40000 tracks: the events of tracks 32768 and 40000 merged in time, each
  // with its unsigned number, after the End of Track of every other track.
  const Bytes file = manytracks(40000, {{32768, hex("00 93 3C 40  60 83 3C 40  00 FF 2F 00")},
                                        {40000, hex("30 95 3E 40  60 85 3E 40  00 FF 2F 00")}});
  const MergeReading reading = mergebytes(file, false);
  EXPECT_TRUE(reading.tables);
  EXPECT_EQ(reading.result, 1);
  std::vector<std::string> events;
  size_t ends = 0;
  for (const std::string& line : reading.log) {
    if (line.find(" endoftrack") != std::string::npos) {
      ++ends;
    } else if (line[0] == 't') {
      events.push_back(line);
    }
  }
  EXPECT_EQ(ends, 40000u);
  EXPECT_EQ(events, (std::vector<std::string>{"t32768 noteon 3 60 64", "t40000 noteon 5 62 64",
                           "t32768 noteoff 3 60 64", "t40000 noteoff 5 62 64"}));
}

}  // namespace
}  // namespace testing_tonvia
