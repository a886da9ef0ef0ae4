// A class that declares it reads no time: the first track's tempo map of a
// format 1 file is left unrecorded, and every callback, the large pauses of
// the later tracks among them, is made as for a class that reads the times.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "pathtrace.h"
#include "recorder.h"
#include "tonvia/reader.h"

namespace testing_tonvia {
namespace {

// A Recorder on the direct path that reads no time (its log shows none).
class NoTimesRecorder : public Recorder {
 public:
  explicit NoTimesRecorder(const char* filename) : Recorder(filename, nullptr, tonvia::READWINDOW) {
    declare();
  }
  NoTimesRecorder(const uint8_t* data, int32_t length) : Recorder(data, length) { declare(); }

 private:
  void declare() {
    keepsreader<NoTimesRecorder>();
    readsnotimes();
  }
};

// A tempo event after a delta.
Bytes tempoevent(uint32_t delta, uint32_t microseconds) {
  return cat({var(delta), hex("FF 51 03"),
              Bytes{static_cast<uint8_t>(microseconds >> 16), static_cast<uint8_t>(microseconds >> 8),
                    static_cast<uint8_t>(microseconds)}});
}
// A note-on of channel 1 after a delta.
Bytes note(uint32_t delta) { return cat({var(delta), hex("90 3C 40")}); }

// At 96 ticks per quarter note a delta is an hour from 691200 ticks at
// 500000, from 345600 at 1000000, from 1382400 at 250000.
constexpr uint32_t FAST = 250000;
constexpr uint32_t SLOW = 1000000;

struct Case {
  const char* name;
  Bytes first;                 // the first track's events
  std::vector<Bytes> later;    // the later tracks' events
  uint16_t options;
  size_t pauses;               // largepause() calls of a class that reads the times
};

Bytes file(const Case& c) {
  Bytes bytes = cat({mthd(1, static_cast<uint16_t>(1 + c.later.size()), 96), mtrk(c.first)});
  for (const Bytes& track : c.later) bytes = cat({bytes, mtrk(track)});
  return bytes;
}

size_t pauses(const std::vector<std::string>& log) {
  size_t count = 0;
  for (const std::string& line : log) count += line.rfind("largepause ", 0) == 0 ? 1 : 0;
  return count;
}

std::vector<Case> cases() {
  Bytes wraps;  // 17 deltas of 2^28 - 1: past 2^32 ticks, each a large pause
  for (int k = 0; k < 17; ++k) wraps = cat({wraps, note(0x0FFFFFFF)});
  Bytes longmap = tempoevent(0, FAST);  // 3000 changes, the last at tick 30000 at FAST
  for (uint32_t k = 1; k <= 3000; ++k) longmap = cat({longmap, tempoevent(10, k % 2 ? SLOW : FAST)});
  // 16 deltas of 2^28 - 1 in the first track: a change past 2^31 ticks,
  // which a later track may pass with a delta that wraps past 2^32.
  Bytes far;
  Bytes nearwrap;  // 15 deltas of 2^28 - 1 and one more, to 455 ticks short of it
  for (int k = 0; k < 16; ++k) {
    far = cat({far, var(0x0FFFFFFF), hex("FF 01 00")});
    if (k < 15) nearwrap = cat({nearwrap, note(0x0FFFFFFF)});
  }
  nearwrap = cat({nearwrap, note(268435000)});
  return {
      {"judged at the change in force at the delta's start",
       tempoevent(100, SLOW),
       {cat({note(400000), note(400000), note(200000)})},
       0,
       1},
      {"a change at tick 0 and one at the delta's start",
       cat({tempoevent(0, SLOW), tempoevent(300, FAST)}),
       {cat({note(299), note(400000)}), cat({note(300), note(400000)}), note(400000)},
       0,
       2},
      {"the track's own tempo after the change wins",
       tempoevent(100, SLOW),
       {cat({tempoevent(200, FAST), note(400000), note(1400000)})},
       0,
       1},
      {"the track's own tempo before the change does not",
       tempoevent(100, SLOW),
       {cat({tempoevent(50, FAST), note(150), note(400000)})},
       0,
       1},
      {"the track's own tempo at the change's tick wins",
       tempoevent(100, SLOW),
       {cat({tempoevent(100, FAST), note(400000)}),
        cat({note(100), tempoevent(0, FAST), note(400000)})},
       0,
       0},
      {"a run of the track's own tempo events",
       tempoevent(100, FAST),
       {cat({note(50), tempoevent(0, SLOW), tempoevent(10, FAST), tempoevent(10, SLOW),
             note(400000)}),
        cat({tempoevent(0, SLOW), tempoevent(10, FAST), note(400000)})},
       0,
       1},
      {"the last change at one tick, and a change back",
       cat({tempoevent(100, SLOW), tempoevent(0, FAST), tempoevent(900, SLOW),
            tempoevent(1000, FAST)}),
       {cat({note(150), note(400000)}), cat({note(1500), note(400000)}),
        cat({note(2500), note(400000)})},
       0,
       1},
      {"a long map gathered once for several tracks",
       longmap,
       {cat({note(15005), note(400000)}), cat({note(15015), note(400000)}),
        cat({note(40000), note(400000)}), cat({note(29995), note(400000)})},
       0,
       2},
      {"past 2^32 ticks every change is in force",
       cat({tempoevent(0x0FFFFFFF, FAST), tempoevent(100000, SLOW)}),
       {cat({wraps, note(400000)}), cat({note(150), tempoevent(0, FAST), wraps, note(400000)}),
        cat({wraps, tempoevent(0, FAST), note(400000)})},
       0,
       1 + 18 + 18 + 17},
      {"a change past 2^31 ticks that a wrap passes over",
       cat({far, tempoevent(0, SLOW)}),
       {cat({nearwrap, note(400000), note(400000)}), cat({wraps, note(400000)})},
       0,
       16 + 16 + 18},
      {"raw tempo events make no map",
       tempoevent(100, SLOW),
       {cat({note(400000), note(400000)})},
       tonvia::RAWMETA,
       0},
      {"a tempo track without a change",
       cat({tempoevent(0, 500000), tempoevent(100, 500000)}),
       {cat({note(400000), note(700000)})},
       0,
       1},
  };
}

TEST(ReaderNoTimes, SameCallbacksAsAClassThatReadsTheTimes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = file(c);
    const std::string path = tempfile(bytes);
    DirectRecorder times(path.c_str());
    times.setoptions(c.options);
    ASSERT_EQ(times.read(), 1);
    EXPECT_EQ(pauses(times.log), c.pauses);
    NoTimesRecorder fromfile(path.c_str());
    NoTimesRecorder inmemory(bytes.data(), static_cast<int32_t>(bytes.size()));
    for (NoTimesRecorder* notimes : {&fromfile, &inmemory}) {
      notimes->setoptions(c.options);
      EXPECT_EQ(notimes->read(), 1);
      EXPECT_EQ(notimes->lastkept() & tonvia::READSNOTIMES, tonvia::READSNOTIMES);
      EXPECT_EQ(notimes->log, times.log);
    }
  }
}

// The later tracks do not follow the map: a track that ends after a change
// down to FAST is still timed at SLOW, the largest tempo of the map.
TEST(ReaderNoTimes, LaterTracksTimedAtTheLargestTempo) {
  const Bytes bytes = file({"", cat({tempoevent(100, SLOW), tempoevent(100, FAST)}),
                            {note(1000)}, 0, 0});
  const std::string path = tempfile(bytes);
  DirectRecorder times(path.c_str());
  NoTimesRecorder notimes(path.c_str());
  ASSERT_EQ(times.read(), 1);
  ASSERT_EQ(notimes.read(), 1);
  EXPECT_EQ(times.tempo_, static_cast<int32_t>(FAST));
  EXPECT_EQ(notimes.tempo_, static_cast<int32_t>(SLOW));
  EXPECT_EQ(notimes.log, times.log);
}

// A class below the declaring one reads the times again, as does the
// declaring class once it declares keepsreader() anew.
class BelowNoTimes : public NoTimesRecorder {
 public:
  using NoTimesRecorder::NoTimesRecorder;
};

TEST(ReaderNoTimes, HoldsForTheDeclaringClassOnly) {
  const std::string path = tempfile(file({"", tempoevent(100, SLOW), {note(1000)}, 0, 0}));
  DirectRecorder times(path.c_str());
  BelowNoTimes below(path.c_str());
  ASSERT_EQ(times.read(), 1);
  ASSERT_EQ(below.read(), 1);
  EXPECT_EQ(below.lastkept(), 0);
  // 100 ticks at 500000, 900 at SLOW, 96 to a quarter note: not all at SLOW.
  EXPECT_EQ(times.timems_, 9895);
  EXPECT_EQ(below.timems_, times.timems_);
}

// A later track's pause that gathers the first track's map from the file
// leaves the window where the read had it, as on a read that records the
// map as the first track goes by (a class sees the window): a file the
// fuzzer found, whose window moved to the first track.
TEST(ReaderNoTimes, GatheringTheMapLeavesTheWindow) {
  const std::string path = std::string(TONVIA_SOURCE_DIR) +
                           "/tests/regressions/readerpath-notimes-map-gathered-moves-window.mid";
  tracing::DirectNoTimes<tracing::Traced<tonvia::MidiReader>> notimes(path.c_str());
  tracing::Exact<tracing::Traced<tonvia::MidiReader>> exact(path.c_str());
  ASSERT_TRUE(notimes.file());
  notimes.timeless = true;
  exact.timeless = true;
  EXPECT_EQ(notimes.read(), exact.read());
  EXPECT_EQ(notimes.lastkept() & tonvia::READSNOTIMES, tonvia::READSNOTIMES);
  EXPECT_EQ(notimes.log, exact.log);
}

TEST(ReaderNoTimes, SameCallbacksOverTheCorpus) {
  TONVIA_NEED_CORPUS();
  for (const std::string& path : corpusfiles()) {
    DirectRecorder times(path.c_str());
    if (!times.file()) continue;
    NoTimesRecorder notimes(path.c_str());
    times.logprogress = false;
    notimes.logprogress = false;
    EXPECT_EQ(notimes.read(), times.read()) << path;
    ASSERT_EQ(notimes.log, times.log) << path;
  }
}

}  // namespace
}  // namespace testing_tonvia
