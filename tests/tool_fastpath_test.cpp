// The analyser on the reader's direct path: taken in its constructor, where
// its own class is in force, and the same report as on the exact path.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bytes.h"
#include "corpus.h"
#include "json/durationreader.h"
#include "json/factsreader.h"
#include "names/names.h"
#include "report/trackinforeader.h"
#include "tonvia/reader.h"

namespace testing_tonvia {
namespace {

constexpr uint8_t ALLKEPT = tonvia::KEEPSPEEK | tonvia::KEEPSREADEVENT | tonvia::KEEPSDELTATIME |
                            tonvia::KEEPSRAWEVENT | tonvia::KEEPSPROGRESS;

struct Below : TrackInfoReader {
  using TrackInfoReader::TrackInfoReader;
};
struct OwnPeek : TrackInfoReader {
  using TrackInfoReader::TrackInfoReader;
  uint8_t* peek(uint16_t count) override { return TrackInfoReader::peek(count); }
};

// Reads the file again as what the object is, after the constructor: a class
// below the analyser's gets the exact path. Starts from the state the
// constructor starts from and ends like it.
int16_t reread(TrackInfoReader& analyser, const std::string& path) {
  analyser.firsttempo_ = 0;
  analyser.tactnum_ = 0;
  analyser.tactdenom_ = 0;
  analyser.mode_ = GM;
  analyser.close();  // init() opens a stream that holds no file or buffer
  analyser.init(path.c_str(), nullptr, tonvia::READWINDOW);
  const int16_t result = analyser.read();
  if (analyser.tactnum_ == 0 || analyser.tactdenom_ == 0) {
    analyser.tactnum_ = 4;
    analyser.tactdenom_ = 4;
  }
  if (analyser.firsttempo_ == 0) analyser.firsttempo_ = 500000;
  return result;
}

std::string report(TrackInfoReader& analyser, int16_t verbose) {
  FILE* out = std::tmpfile();
  analyser.printinfo(out, verbose);
  std::string text;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

Bytes smallsong() {
  return cat({mthd(1, 2, 96), mtrk(hex("00 FF 51 03 07 A1 20  00 FF 03 03 'abc'  00 FF 2F 00")),
              mtrk(hex("00 C3 05  00 B3 07 64  00 93 3C 40  10 3C 00  00 3E 40  10 E3 00 40"
                       "  00 C3 07  00 FF 2F 00"))});
}

TEST(ToolFastPath, TakenForTheAnalyserOnly) {
  const std::string path = tempfile(smallsong());
  // The analyser reads no time, the JSON readers below do.
  TrackInfoReader analyser(path.c_str());
  EXPECT_EQ(analyser.lastkept(), ALLKEPT | tonvia::READSNOTIMES);
  // A class below reads on the direct path too while the analyser's
  // constructor runs: the analyser's callbacks are the ones in force then.
  Below below(path.c_str());
  EXPECT_EQ(below.lastkept(), ALLKEPT | tonvia::READSNOTIMES);
  ASSERT_EQ(reread(below, path), 1);
  EXPECT_EQ(below.lastkept(), 0);
  OwnPeek ownpeek(path.c_str());
  ASSERT_EQ(reread(ownpeek, path), 1);
  EXPECT_EQ(ownpeek.lastkept(), 0);
  // Frozen after its first note, the track kept the program set before it.
  EXPECT_EQ(report(below, 1), report(analyser, 1));
  EXPECT_EQ(analyser.trackinfo(2)->program()[3], 5);
}

// The JSON readers take the direct path and keep all of the reader: the
// analyser with the facts, whose ticks and note counts the reader keeps and
// which reads no time either, and the merged reader of the length in time,
// which does.
TEST(ToolFastPath, TakenForTheJsonReaders) {
  const Bytes song = smallsong();
  const FactsReader facts(song.data(), static_cast<int32_t>(song.size()));
  EXPECT_EQ(facts.lastkept(), ALLKEPT | tonvia::READSNOTIMES);
  EXPECT_TRUE(facts.errors_.empty());
  const DurationReader duration(song.data(), static_cast<int32_t>(song.size()));
  EXPECT_EQ(duration.lastkept(), ALLKEPT);
  EXPECT_EQ(duration.lastticks(), 32);
}

TEST(ToolFastPath, SameReportOnTheExactPathOverTheCorpus) {
  TONVIA_NEED_CORPUS();
  for (const std::string& path : corpusfiles()) {
    TrackInfoReader direct(path.c_str());
    if (!direct.file()) continue;
    OwnPeek exact(nullptr);
    reread(exact, path);
    ASSERT_EQ(exact.lastkept(), 0);
    for (int16_t verbose : {0, 1}) {
      ASSERT_EQ(report(direct, verbose), report(exact, verbose)) << path;
    }
  }
}

}  // namespace
}  // namespace testing_tonvia
