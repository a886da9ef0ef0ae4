// The merged reader over every file of the corpus: it never crashes, and
// for a file the track-by-track reader reads without an error it delivers
// the same events of each track at the same absolute ticks, merged in time
// order, long pauses included. Where the tempo map is the one both readers
// follow (format 0, or format 1 with every tempo event in the first track)
// each event also comes at the same time in milliseconds and remainder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "mergerecorder.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

// Lines that are not events of a track.
bool frameline(const std::string& name) {
  static const char* const FRAME[] = {"header", "trackstart", "trackend",  "deltatime", "progress",
                                      "error:", "warning:",   "endoffile", "largepause"};
  return std::find(std::begin(FRAME), std::end(FRAME), name) != std::end(FRAME);
}

std::string firstword(const std::string& line) { return line.substr(0, line.find(' ')); }

// The line without its time.
std::string untimed(const std::string& line) { return line.substr(0, line.rfind(" @")); }

using TrackEvents = std::map<long, std::vector<std::string>>;  // track -> "<tick> <event>"

void checkmerge(const std::string& path) {
  SCOPED_TRACE(path);
  Timed<Recorder> plain(path.c_str());
  plain.logprogress = false;
  const int16_t plainresult = plain.read();

  Timed<MergeRecorder> merged(path.c_str());
  merged.logprogress = false;
  const int16_t result = merged.read();

  // A read that the plain reader completes without an error.
  bool clean = plainresult == 1;
  for (const std::string& line : plain.log) clean &= firstword(line) != "error:";
  if (!clean) return;
  EXPECT_EQ(result, 1);

  TrackEvents want;
  long track = 0;
  long tick = 0;
  // Tempo events outside the first track make the maps of the two readers
  // differ: the merged reader follows them in every track.
  bool sametempo = plain.format_ <= 1;
  for (const std::string& line : plain.log) {
    const std::string name = firstword(line);
    if (name == "trackstart") {
      track = std::atol(line.c_str() + name.size());
      tick = 0;
    } else if (name == "deltatime") {
      tick += std::atol(line.c_str() + name.size());
    } else if (!frameline(name)) {
      if (name == "tempo" && track > 1) sametempo = false;
      want[track].push_back(std::to_string(tick) + " " + line);
    }
  }
  if (plain.format_ == 0 && want.size() > 1) sametempo = false;

  TrackEvents got;
  long time = 0;
  long lasttime = 0;
  long lasttrack = 0;
  for (const std::string& line : merged.log) {
    const std::string name = firstword(line);
    if (name == "deltatime") {
      time += std::atol(line.c_str() + name.size());
      continue;
    }
    if (name.size() < 2 || name[0] != 't' || !std::isdigit(static_cast<unsigned char>(name[1]))) {
      continue;
    }
    const long k = std::atol(name.c_str() + 1);
    // Time never goes back; at one time the tracks come in ascending order.
    EXPECT_TRUE(time > lasttime || (time == lasttime && k >= lasttrack))
        << "out of order: " << line << " at " << time;
    lasttime = time;
    lasttrack = k;
    got[k].push_back(std::to_string(time) + " " + line.substr(name.size() + 1));
  }

  for (auto& entry : want) {
    std::vector<std::string> w = entry.second;
    std::vector<std::string> g = got[entry.first];
    if (!sametempo) {
      for (std::string& line : w) line = untimed(line);
      for (std::string& line : g) line = untimed(line);
    }
    const auto diff = std::mismatch(w.begin(), w.end(), g.begin(), g.end());
    if (diff.first != w.end() || diff.second != g.end()) {
      ADD_FAILURE() << "track " << entry.first << " differs at event " << (diff.first - w.begin())
                    << ": " << (diff.first != w.end() ? *diff.first : "(end)") << " / "
                    << (diff.second != g.end() ? *diff.second : "(end)");
    }
  }
}

// The files are split into shards that ctest runs side by side.
constexpr int SHARDS = 4;

class MergeReaderCorpus : public ::testing::TestWithParam<int> {};

TEST(MergeReaderCorpusFiles, CorpusIsThere) {
  TONVIA_NEED_CORPUS();
  EXPECT_GT(corpusfiles().size(), 1000u);
}

TEST_P(MergeReaderCorpus, SameEventsPerTrackMergedInTimeOrder) {
  TONVIA_NEED_CORPUS();
  const std::vector<std::string> files = corpusfiles();
  for (size_t k = static_cast<size_t>(GetParam()); k < files.size(); k += SHARDS) {
    checkmerge(files[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, MergeReaderCorpus, ::testing::Range(0, SHARDS));

}  // namespace
}  // namespace testing_tonvia
