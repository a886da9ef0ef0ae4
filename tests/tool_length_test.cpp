// The length of a file in time (time and tick of the last event) from the
// analyser's own pass and the tempo events of all its tracks against the
// merged reader's: wherever the pass gives it, it must be exactly the merged
// reader's answer, over crafted edge cases, random files and every corpus
// file; the files that the analyser could not read whole, or whose ticks
// wrapped, are left to the merged reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "json/factsreader.h"
#include "json/filelength.h"
#include "run.h"
#include "xorshift.h"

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
       true, 1100},
      {"format 1, tempo events of three tracks, some at one tick",
       cat({mthd(1, 3, 96), tempotrack(),
            mtrk(cat({at(96, TEMPO250), at(0, TEMPO600), at(0, END)})),
            mtrk(cat({at(96, TEMPO250), at(384, TEMPO600), at(500, NOTE), at(0, END)}))}),
       true, 980},
      {"format 1, tempo events of 0 and of the slowest tempo in a later track",
       cat({mthd(1, 2, 480), tempotrack(),
            mtrk(cat({at(100, "FF 51 03 00 00 00"), at(100, NOTE), at(7, "FF 51 03 FF FF FF"),
                      at(1000, NOTE), at(0, END)}))}),
       true, 1207},
      {"format 1, tempo events of another length than 3 bytes",
       cat({mthd(1, 2, 96), tempotrack(),
            mtrk(cat({at(10, "FF 51 04 07 A1 20 00"), at(50, "FF 51 02 0F 42"), at(70, NOTE),
                      at(0, END)}))}),
       true, 480},
      {"format 1, a large pause after a later track's tempo event",
       cat({mthd(1, 2, 96), tempotrack(),
            mtrk(cat({at(3, TEMPO600), at(0x0FFFFFFF, NOTE), at(0, END)}))}),
       true, 0x0FFFFFFF + 3},
      {"format 0, one track with tempo changes",
       cat({mthd(0, 1, 96),
            mtrk(cat({at(0, TEMPO250), at(96, TEMPO600), at(77, NOTE), at(0, END)}))}),
       true, 173},
      {"format 0, two tracks without tempo events",
       cat({mthd(0, 2, 96), notes(5, 300), notes(1, 400)}), true, 400},
      {"format 0, two tracks, tempo changes in the first",
       cat({mthd(0, 2, 96), tempotrack(), notes(1, 400)}), true, 480},
      {"format 0, two tracks with tempo changes",
       cat({mthd(0, 2, 96), tempotrack(),
            mtrk(cat({at(50, TEMPO600), at(46, TEMPO250), at(1000, NOTE), at(0, END)}))}),
       true, 1096},
      {"format 2, one track with tempo changes", cat({mthd(2, 1, 96), tempotrack()}), true, 480},
      {"format 2, two tracks, tempo changes in the first",
       cat({mthd(2, 2, 96), tempotrack(), notes(1, 900)}), true, 900},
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
      {"SMPTE division of 29 frames (drop frame)",
       cat({mthd(1, 2, 0xE350), tempotrack(),
            mtrk(cat({at(5, TEMPO600), at(12345, NOTE), at(0, END)}))}),
       true, 12350},
      {"division 0", cat({mthd(1, 2, 0), tempotrack(), notes(1, 600)}), true, 600},
      {"no track", mthd(1, 0, 96), true, 0},
      {"empty track chunks", cat({mthd(1, 2, 96), mtrk({}), mtrk({})}), true, 0},
      {"declared tracks missing", cat({mthd(1, 3, 96), tempotrack(), notes(1, 600)}), false, 0},
      {"cut short in a later track",
       cat({mthd(1, 2, 96), tempotrack(), hex("'MTrk' 00 00 00 20  00 90 3C 40  60 80 3C")}), false,
       0},
      {"cut short after a later track's tempo event",
       cat({mthd(1, 2, 96), tempotrack(),
            hex("'MTrk' 00 00 00 20  00 FF 51 03 09 27 C0  60 90 3C")}),
       false, 0},
      // A track of several channels: the pre-scan stops at the second.
      {"one track cut short in a note, after a tempo change",
       cat({mthd(0, 1, 96),
            hex("'MTrk' 00 00 00 20  00 FF 51 03 03 D0 90  60 90 3C 40  00 91 3C 40  30 80 3C")}),
       true, 144},
      {"one track of one channel cut short in a note: the pre-scan finds it",
       cat({mthd(0, 1, 96),
            hex("'MTrk' 00 00 00 20  00 FF 51 03 03 D0 90  60 90 3C 40  30 80 3C")}),
       false, 0},
      {"one track of format 1, an illegal command after a tempo change",
       cat({mthd(1, 1, 96), mtrk(cat({at(10, TEMPO600), at(86, NOTE), at(0, "91 3C 40"),
                                      at(7, "F4 00"), at(0, END)}))}),
       true, 103},
      {"one track, an undefined data byte without a running status",
       cat({mthd(0, 1, 480), mtrk(cat({at(200, TEMPO250), at(40, "3C 40"), at(0, END)}))}), true,
       240},
      {"one track cut short in a delta after a note, reported twice: read again",
       cat({mthd(0, 1, 96),
            hex("'MTrk' 00 00 00 20  00 FF 51 03 03 D0 90  60 90 3C 40  00 91 3C 40  81")}),
       false, 0},
      {"one track cut short in its first delta, which the pre-scan finds",
       cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 20  81")}), false, 0},
      {"one track cut short in the chunk's header", cat({mthd(0, 1, 96), hex("'MTrk' 00 00")}),
       false, 0},
      {"the first of two tracks cut short",
       cat({mthd(0, 2, 96), hex("'MTrk' 00 00 00 20  00 90 3C")}), false, 0},
      {"an error in a later track after its tempo event",
       cat({mthd(1, 2, 96), tempotrack(),
            mtrk(cat({at(10, TEMPO600), at(5, "F4 00"), at(0, END)}))}),
       false, 0},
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

// Tempo events of two tracks at one tick: the later track's is delivered
// last and holds. 96 ticks at the default 500000 us per quarter note of 96
// ticks, then 400 at 250000: 500 + 1041.67 ms (at 600000 it would be 3000).
TEST(FileLength, AtOneTickTheLaterTracksTempoHolds) {
  const Bytes file = cat({mthd(1, 2, 96), mtrk(cat({at(96, TEMPO600), at(0, END)})),
                          mtrk(cat({at(96, TEMPO250), at(400, NOTE), at(0, END)}))});
  const int32_t size = static_cast<int32_t>(file.size());
  const FactsReader facts(file.data(), size);
  FileLength tracked;
  ASSERT_TRUE(trackedlength(facts, tracked));
  EXPECT_EQ(tracked.ticks, 496u);
  EXPECT_EQ(tracked.ms, 1542);
  EXPECT_EQ(mergedlength(file.data(), size).ms, 1542);
}

// Random files of several tracks with tempo events anywhere (many at one
// tick, in several tracks, of any value), at divisions of every kind, with
// short and long delta times: wherever the analyser's pass gives the length
// it is the merged reader's, and every such file that reads without a fault
// is one where it does.
TEST(FileLength, RandomFilesGiveTheMergedReadersAnswer) {
  XorShift next(0x9E3779B97F4A7C15ULL);
  const uint16_t divisions[] = {1, 7, 96, 480, 960, 32767, 0, 0xE728, 0xE350, 0xE250};
  int tracked = 0;
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE(n);
    const uint16_t format = static_cast<uint16_t>(next(3));
    const uint16_t count = static_cast<uint16_t>(1 + next(format == 0 ? 2 : 6));
    Bytes file = mthd(format, count, divisions[next(10)]);
    for (uint16_t t = 0; t < count; ++t) {
      Bytes events;
      const uint32_t length = next(30);
      for (uint32_t e = 0; e < length; ++e) {
        const uint32_t kind = next(10);
        // Mostly short steps and ties, now and then a long pause.
        const uint32_t delta = kind == 0 ? next(0x0FFFFFFF) : next(4) == 0 ? 0 : next(200);
        if (kind < 5) {
          const uint32_t tempo = next(8) == 0 ? next(0x1000000) : 200000 + next(800000);
          events = cat({events, var(delta), hex("FF 51 03"),
                        Bytes{static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                              static_cast<uint8_t>(tempo)}});
        } else {
          events = cat({events, at(delta, NOTE)});
        }
      }
      file = cat({file, mtrk(cat({events, at(next(50), END)}))});
    }
    const int32_t size = static_cast<int32_t>(file.size());
    const FactsReader facts(file.data(), size);
    FileLength length;
    const bool taken = trackedlength(facts, length);
    if (facts.complete() && !facts.tickswrapped_) {
      EXPECT_TRUE(taken);
    }
    if (!taken) continue;
    ++tracked;
    const FileLength merged = mergedlength(file.data(), size);
    EXPECT_EQ(length.timed, merged.timed);
    EXPECT_EQ(length.ticks, merged.ticks);
    EXPECT_EQ(length.ms, merged.ms);
  }
  EXPECT_GT(tracked, 300);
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
      cat({mthd(1, 2, 96), mtrk(cat({at(0, END)})),
           mtrk(cat({at(0, SECOND), pause, hex(NOTE), pause, hex("80 3C 40"), at(0, END)}))}),
  };
  for (const Bytes& file : files) {
    const int32_t size = static_cast<int32_t>(file.size());
    const FactsReader facts(file.data(), size);
    FileLength tracked;
    EXPECT_TRUE(trackedlength(facts, tracked));
    EXPECT_EQ(tracked.ms, INT64_C(5592405313));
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
