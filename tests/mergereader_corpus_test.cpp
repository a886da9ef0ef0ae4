// The merged reader over every file of the corpus: it never crashes, and
// for a file the track-by-track reader reads cleanly it delivers the same
// events of each track at the same absolute times, merged in time order.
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

using TrackEvents = std::map<long, std::vector<std::string>>;  // track -> "<tick> <event>"

void checkmerge(const std::string& path) {
  SCOPED_TRACE(path);
  const Reading plain = readpath(path, 0, tonvia::READWINDOW, false);

  MergeRecorder merged(path.c_str());
  merged.logprogress = false;
  const int16_t result = merged.read();

  // A read that the plain reader completes without an error and without a
  // pause that ends a track early (which ends the whole merged read).
  bool clean = plain.result == 1;
  for (const std::string& line : plain.log) {
    const std::string name = firstword(line);
    if (name == "error:" || name == "largepause") clean = false;
  }
  if (!clean) return;
  EXPECT_EQ(result, 1);

  TrackEvents want;
  long track = 0;
  long tick = 0;
  for (const std::string& line : plain.log) {
    const std::string name = firstword(line);
    if (name == "trackstart") {
      track = std::atol(line.c_str() + name.size());
      tick = 0;
    } else if (name == "deltatime") {
      tick += std::atol(line.c_str() + name.size());
    } else if (!frameline(name)) {
      want[track].push_back(std::to_string(tick) + " " + line);
    }
  }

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
    const std::vector<std::string>& w = entry.second;
    const std::vector<std::string>& g = got[entry.first];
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
