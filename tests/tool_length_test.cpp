// The length of a file in time (time and tick of the last event) from the
// analyser's own pass against the merged reader's: wherever the pass gives
// it, it must be exactly the merged reader's answer, over crafted edge cases
// and over every corpus file; the files whose tempo the two would follow
// differently are left to the merged reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "json/factsreader.h"
#include "json/filelength.h"
#include "run.h"

namespace {

using namespace testing_tonvia;

// A track event: a delta time, then the event's bytes.
Bytes at(uint32_t delta, const std::string& event) { return cat({var(delta), hex(event)}); }

const char* const TEMPO250 = "FF 51 03 03 D0 90";  // 250000 us per quarter note
const char* const TEMPO600 = "FF 51 03 09 27 C0";  // 600000
const char* const NOTE = "90 3C 40";
const char* const END = "FF 2F 00";

// Two tempo changes, the last at tick 480.
Bytes tempotrack() {
  return mtrk(cat({at(0, TEMPO250), at(96, TEMPO600), at(384, TEMPO250), at(0, END)}));
}

// A track of notes whose last event is at tick last.
Bytes notes(uint32_t first, uint32_t last) {
  return mtrk(cat({at(first, NOTE), at(last - first, "80 3C 40"), at(0, END)}));
}

// The first track: 1100 tempo changes, more than the reader records at
// once, 10 ticks apart; the second plays past them.
Bytes manytempos() {
  Bytes events;
  for (int k = 0; k < 1100; ++k) events = cat({events, at(10, k % 2 ? TEMPO250 : TEMPO600)});
  return cat({mthd(1, 2, 96), mtrk(cat({events, at(0, END)})), notes(5, 12345)});
}

// A later track whose delta times add up past 2^32 ticks: its last event
// wraps round to tick 4, before the end of the first track.
Bytes wrapping() {
  Bytes events;
  for (int k = 0; k < 16; ++k) events = cat({events, at(0x0FFFFFFF, "FF 01 00")});
  events = cat({events, at(20, "FF 01 00")});
  return cat({mthd(1, 2, 96), tempotrack(), mtrk(cat({events, at(0, END)}))});
}

struct Case {
  const char* what;
  Bytes file;
  bool tracked;    // the analyser's pass gives the length
  uint32_t ticks;  // of the last event
};

std::vector<Case> cases() {
  return {
      {"format 1, tempo map in track 1, a later track ends last",
       cat({mthd(1, 3, 96), tempotrack(), notes(10, 1000), notes(0, 700)}), true, 1000},
      {"format 1, the last event at a tempo change of track 1",
       cat({mthd(1, 2, 96), tempotrack(), notes(96, 480)}), true, 480},
      {"format 1, track 1 ends last", cat({mthd(1, 2, 96), tempotrack(), notes(1, 50)}), true, 480},
      {"format 1, two tracks end at one tick",
       cat({mthd(1, 3, 120), tempotrack(), notes(3, 999), notes(7, 999)}), true, 999},
      {"format 1, more tempo changes than recorded at once", manytempos(), true, 12345},
      {"format 1, a tempo event in a later track",
       cat({mthd(1, 2, 96), tempotrack(),
            mtrk(cat({at(200, TEMPO600), at(900, NOTE), at(0, END)}))}),
       false, 0},
      {"format 0, one track with tempo changes",
       cat({mthd(0, 1, 96),
            mtrk(cat({at(0, TEMPO250), at(96, TEMPO600), at(77, NOTE), at(0, END)}))}),
       true, 173},
      {"format 0, two tracks without tempo events",
       cat({mthd(0, 2, 96), notes(5, 300), notes(1, 400)}), true, 400},
      {"format 0, two tracks, tempo changes in the first",
       cat({mthd(0, 2, 96), tempotrack(), notes(1, 400)}), false, 0},
      {"format 2, one track with tempo changes", cat({mthd(2, 1, 96), tempotrack()}), true, 480},
      {"format 2, two tracks, tempo changes in the first",
       cat({mthd(2, 2, 96), tempotrack(), notes(1, 900)}), false, 0},
      {"events after the end of track count",
       cat({mthd(1, 2, 96), tempotrack(),
            mtrk(cat({at(10, NOTE), at(0, END), at(1500, "80 3C 40"), at(20, END)}))}),
       true, 1530},
      {"a large pause in a later track",
       cat({mthd(1, 2, 96), tempotrack(), notes(0x1000000, 0x1000010)}), true, 0x1000010},
      {"ticks that wrap past 2^32", wrapping(), false, 0},
      {"a chunk of another type between the tracks",
       cat({mthd(1, 2, 96), tempotrack(), hex("'XFIH' 00 00 00 02 01 02"), notes(1, 777)}), true,
       777},
      {"SMPTE division, a tempo event in a later track",
       cat({mthd(1, 2, 0xE728), tempotrack(),
            mtrk(cat({at(5, TEMPO600), at(995, NOTE), at(0, END)}))}),
       true, 1000},
      {"division 0", cat({mthd(1, 2, 0), tempotrack(), notes(1, 600)}), true, 600},
      {"no track", mthd(1, 0, 96), true, 0},
      {"empty track chunks", cat({mthd(1, 2, 96), mtrk({}), mtrk({})}), true, 0},
      {"declared tracks missing", cat({mthd(1, 3, 96), tempotrack(), notes(1, 600)}), false, 0},
      {"cut short in a later track",
       cat({mthd(1, 2, 96), tempotrack(), hex("'MTrk' 00 00 00 20  00 90 3C 40  60 80 3C")}), false,
       0},
  };
}

TEST(FileLength, AnalysersPassGivesTheMergedReadersAnswer) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const int32_t size = static_cast<int32_t>(c.file.size());
    const FactsReader facts(c.file.data(), size);
    const FileLength merged = mergedlength(c.file.data(), size);
    FileLength tracked;
    ASSERT_EQ(trackedlength(facts, tracked), c.tracked);
    const FileLength chosen = filelength(facts, c.file.data(), size);
    EXPECT_EQ(chosen.timed, merged.timed);
    EXPECT_EQ(chosen.ticks, merged.ticks);
    EXPECT_EQ(chosen.ms, merged.ms);
    if (!c.tracked) continue;
    EXPECT_TRUE(tracked.timed);
    EXPECT_EQ(tracked.ticks, c.ticks);
    EXPECT_EQ(tracked.ticks, merged.ticks);
    EXPECT_EQ(tracked.ms, merged.ms);
  }
}

// Times that only the tempo map gives: a later track ending after the
// first track's changes, and after 1100 of them.
TEST(FileLength, LaterTracksAreTimedByTheFirstTracksChanges) {
  // 96 ticks at 250000, 384 at 600000, 520 at 250000 us per quarter note
  // of 96 ticks: 250 + 2400 + 1354.17 ms.
  const Bytes file = cat({mthd(1, 3, 96), tempotrack(), notes(10, 1000), notes(0, 700)});
  const FactsReader facts(file.data(), static_cast<int32_t>(file.size()));
  FileLength tracked;
  ASSERT_TRUE(trackedlength(facts, tracked));
  EXPECT_EQ(tracked.ms, 4004);

  // 10 ticks at the default 500000, then 5500 at 600000 and 5490 at 250000
  // taking turns every 10 ticks, and 1345 after the last change, at
  // 250000: 5013750000 / 96 us, 52226.56 ms.
  const Bytes many = manytempos();
  const FactsReader manyfacts(many.data(), static_cast<int32_t>(many.size()));
  ASSERT_TRUE(trackedlength(manyfacts, tracked));
  EXPECT_EQ(tracked.ms, 52227);
}

// Times past 2^32 ms (49.7 days) are exact: two deltas of 2^28 - 1 ticks
// at one second per quarter note of 96 ticks last 5592405312.5 ms, the
// rounded 5592405313 ms, in one track or spread over two.
TEST(FileLength, TimesPastTwoToTheThirtySecondMilliseconds) {
  const char* const SECOND = "FF 51 03 0F 42 40";  // 1000000 us per quarter note
  const Bytes pause = var(0x0FFFFFFF);
  const Bytes files[] = {
      cat({mthd(0, 1, 96),
           mtrk(cat({at(0, SECOND), pause, hex(NOTE), pause, hex("80 3C 40"), at(0, END)}))}),
      cat({mthd(1, 2, 96), mtrk(cat({at(0, SECOND), at(0, END)})),
           mtrk(cat({pause, hex(NOTE), pause, hex("80 3C 40"), at(0, END)}))}),
  };
  for (const Bytes& file : files) {
    const int32_t size = static_cast<int32_t>(file.size());
    const FactsReader facts(file.data(), size);
    const FileLength length = filelength(facts, file.data(), size);
    EXPECT_TRUE(length.timed);
    EXPECT_EQ(length.ticks, 2u * 0x0FFFFFFF);
    EXPECT_EQ(length.ms, INT64_C(5592405313));
    EXPECT_EQ(mergedlength(file.data(), size).ms, INT64_C(5592405313));
    const std::string path = tempfile(file);
    const RunResult r = runquavlist({"--json", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"duration_seconds\":5592405.313,"), std::string::npos) << r.out;
  }
}

TEST(FileLength, CorpusAnalysersPassGivesTheMergedReadersAnswer) {
  TONVIA_NEED_CORPUS();
  int taken = 0;
  int total = 0;
  for (const std::string& path : corpusfiles()) {
    const Bytes file = readfile(path);
    if (file.empty()) continue;
    SCOPED_TRACE(path);
    ++total;
    const int32_t size = static_cast<int32_t>(file.size());
    const FactsReader facts(file.data(), size);
    FileLength tracked;
    if (!trackedlength(facts, tracked)) continue;
    ++taken;
    const FileLength merged = mergedlength(file.data(), size);
    EXPECT_EQ(tracked.timed, merged.timed);
    EXPECT_EQ(tracked.ticks, merged.ticks);
    EXPECT_EQ(tracked.ms, merged.ms);
  }
  std::printf("the analyser's pass gave the length of %d of %d corpus files\n", taken, total);
  // Most real files keep their tempo map in the first track.
  EXPECT_GT(taken, total / 2);
}

}  // namespace
