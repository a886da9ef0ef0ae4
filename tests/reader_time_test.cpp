// Time bookkeeping while a track is read, and the tick/time conversions.
#include <gtest/gtest.h>

#include "bytes.h"
#include "reader_cases.h"
#include "recorder.h"
#include "tonvia/mergereader.h"

namespace testing_tonvia {
namespace {

// A reader positioned after a header with the given division.
std::unique_ptr<Recorder> withdivision(uint16_t division) {
  auto reader = openbytes(mthd(1, 0, division));
  EXPECT_EQ(reader->readheader(), 1);
  reader->log.clear();
  return reader;
}

// The time step written the straightforward way, chunk by chunk in 32-bit
// unsigned arithmetic, for comparison.
void steptime(uint32_t tempo, uint32_t divisor, uint32_t ticks, uint32_t& ms, uint32_t& rem) {
  uint32_t q = tempo / divisor;
  uint32_t r = tempo % divisor;
  if (r == 0) {
    ms += q * ticks;
    return;
  }
  while (ticks > 0) {
    uint32_t n = (0xFFFFFFFFu - rem) / r;
    if (n > ticks) n = ticks;
    if (n == 0) n = 1;
    ms += q * n;
    rem += r * n;
    ticks -= n;
    ms += rem / divisor;
    rem %= divisor;
  }
}

TEST(ReaderTime, AdvanceTimeExamples) {
  struct Case {
    uint16_t division;
    std::vector<uint32_t> deltas;
    int32_t ms;
    int32_t remainder;
    bool pause;
  };
  // clang-format off
  const Case cases[] = {
      {96, {96}, 500, 0, false},
      {96, {1}, 5, 20000, false},
      {96, {1, 1, 1, 1, 1}, 26, 4000, false},
      {480, {480}, 500, 0, false},
      {96, {691199}, 3599994, 76000, false},      // just short of an hour
      {960, {6911999}, 3599999, 460000, false},
      // Reported as large pauses, and still timed by the whole delta.
      {96, {691200}, 3600000, 0, true},           // an hour exactly
      {960, {6912000}, 3600000, 0, true},
      {96, {719999}, 3749994, 76000, true},
      {96, {720000}, 3750000, 0, true},
      {960, {0xFFFFFF}, 8738132, 780000, true},   // 2.4 hours, a tick shorter than 1 ms
      {96, {1, 720000}, 3750005, 20000, true},
      {960, {0x1000000}, 8738133, 320000, true},
      {96, {0x0FFFFFFF}, 1398101328, 12000, true},  // the largest delta of a file
      {0, {0x1000000}, 0, 0, true},               // division 0: reported, time stays 0
      {96, {0}, 0, 0, false},
      {0, {96}, 0, 0, false},                     // division 0: time stays 0
  };
  // clang-format on
  for (const Case& c : cases) {
    auto reader = withdivision(c.division);
    for (uint32_t delta : c.deltas)
      reader->advancetime(delta, reader->timems_, reader->timeremainder_);
    EXPECT_EQ(reader->timems_, c.ms) << c.division << " " << c.deltas.back();
    EXPECT_EQ(reader->timeremainder_, c.remainder) << c.division << " " << c.deltas.back();
    EXPECT_FALSE(reader->trackend_) << c.division << " " << c.deltas.back();
    EXPECT_EQ(reader->log.size(), c.pause ? 1u : 0u);
    if (c.pause) {
      EXPECT_EQ(reader->log[0], "largepause " + std::to_string(c.deltas.back()));
    }
  }
}

TEST(ReaderTime, AdvanceTimeMatchesStepwiseSums) {
  const uint16_t divisions[] = {1, 3, 96, 480, 960, 7919, 32767};
  const uint32_t tempos[] = {1, 3, 333333, 500000, 999999, 0xFFFFFF};
  const uint32_t deltas[] = {1, 7, 1000, 65535, 719999, 3000000, 0xFFFFFF, 0x0FFFFFFF};
  for (uint16_t division : divisions) {
    for (uint32_t tempo : tempos) {
      auto reader = withdivision(division);
      reader->tempo_ = static_cast<int32_t>(tempo);
      uint32_t divisor = static_cast<uint32_t>(reader->timedivisor_);
      // Start near the wrap of the millisecond count.
      uint32_t ms = 0x7FFFFF00u, rem = divisor - 1;
      reader->timems_ = static_cast<int32_t>(ms);
      reader->timeremainder_ = static_cast<int32_t>(rem);
      for (uint32_t delta : deltas) {
        // Large pauses included: every delta is timed in full.
        reader->advancetime(delta, reader->timems_, reader->timeremainder_);
        steptime(tempo, divisor, delta, ms, rem);
        ASSERT_EQ(static_cast<uint32_t>(reader->timems_), ms)
            << division << " " << tempo << " " << delta;
        ASSERT_EQ(static_cast<uint32_t>(reader->timeremainder_), rem)
            << division << " " << tempo << " " << delta;
      }
    }
  }
}

TEST(ReaderTime, TimeFollowsTheTempoDuringARead) {
  struct Probe : Recorder {
    using Recorder::Recorder;
    void noteon(int16_t channel, int16_t note, int16_t velocity) override {
      Recorder::noteon(channel, note, velocity);
      log.push_back("at " + std::to_string(ticks_) + " " + std::to_string(timems_) + " " +
                    std::to_string(timeremainder_));
    }
  };
  Bytes file = cat({mthd(1, 2, 96),
                    // 96 ticks at the default tempo, then 96 at one second a beat
                    mtrk(hex("60 FF 51 03 0F 42 40  60 90 3C 40  01 90 3E 40")),
                    // the first track's tempo map: the change at tick 96 is
                    // reached at the end of the delta
                    mtrk(hex("60 90 3C 40"))});
  std::string path = tempfile(file);
  Probe reader(path.c_str());
  reader.logprogress = false;
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(reader.log,
            (Lines{"header 1 2 96", "trackstart 1 15 0", "deltatime 96", "tempo 1000000",
                   "deltatime 96", "noteon 0 60 64", "at 192 1500 0", "deltatime 1",
                   "noteon 0 62 64", "at 193 1510 40000", "trackend 1", "trackstart 2 4 0",
                   "deltatime 96", "noteon 0 60 64", "at 96 500 0", "trackend 2", "endoffile"}));
}

TEST(ReaderTime, LargePauseIsReportedAndTheTrackGoesOn) {
  Bytes file = cat({mthd(1, 2, 96), mtrk(cat({var(720000), hex("90 3C 40  00 80 3C 40")})),
                    mtrk(hex("00 C1 07"))});
  Reading reading = readbytes(file, 0, tonvia::READWINDOW, false);
  EXPECT_EQ(reading.result, 1);
  EXPECT_EQ(reading.log, (Lines{"header 1 2 96", "trackstart 1 10 0", "deltatime 720000",
                                "largepause 720000", "noteon 0 60 64", "deltatime 0",
                                "noteoff 0 60 64", "trackend 1", "trackstart 2 3 1", "deltatime 0",
                                "programchange 1 7", "trackend 2", "endoffile"}));
}

// Records timemslong() at every note on and at the end of each track; a
// class that declares what it keeps reads through the track loop's short
// steps, the other every delta through advancetime().
template <bool Declared>
class LongTimes : public tonvia::MidiReader {
 public:
  LongTimes(const uint8_t* data, int32_t length, uint16_t options)
      : tonvia::MidiReader(data, length) {
    if (Declared) keepsreader<LongTimes>();
    options_ = options;
  }
  LongTimes(const char* path, uint16_t options) : tonvia::MidiReader(path) {
    if (Declared) keepsreader<LongTimes>();
    options_ = options;
  }
  void noteon(int16_t, int16_t, int16_t) override { record(); }
  void endoftrack() override { record(); }
  void record() {
    times.push_back(timemslong());
    ticks.push_back(tickslong());
  }
  std::vector<int64_t> times;
  std::vector<uint64_t> ticks;
};

class MergedLongTimes : public tonvia::MidiMergeReader {
 public:
  explicit MergedLongTimes(const Bytes& file)
      : tonvia::MidiMergeReader(file.data(), static_cast<int32_t>(file.size())) {}
  void endoftrack() override {
    times.push_back(timemslong());
    ticks.push_back(tickslong());
  }
  std::vector<int64_t> times;
  std::vector<uint64_t> ticks;
};

// The time past 2^32 ms, 49.7 days, and the ticks past 2^32 on every path:
// timems_ and ticks_ wrap, the wide time and ticks do not.
TEST(ReaderTime, LongTimesDoNotWrap) {
  // Two deltas of 2^28 - 1 at one second per quarter note of 96 ticks.
  const Bytes pauses = onetrack(cat({hex("00 FF 51 03 0F 42 40"), var(0x0FFFFFFF), hex("90 3C 40"),
                                     var(0x0FFFFFFF), hex("FF 2F 00")}));
  // 3000 short deltas of 999 ticks at 3 s a tick (division 1): 8991000000
  // ms, two wraps, taken a step at a time.
  Bytes steps = hex("00 FF 51 03 2D C6 C0  00 90 3C 40");
  for (int k = 0; k < 3000; ++k) steps = cat({steps, var(999), hex("3C 40")});
  steps = cat({mthd(0, 1, 1), mtrk(cat({steps, hex("00 FF 2F 00")}))});
  // Twenty deltas of 2^28 - 1 at the default tempo, division 96: the ticks
  // wrap once, the time passes 2^32 ms too.
  Bytes many = hex("00 90 3C 40");
  for (int k = 0; k < 20; ++k) many = cat({many, var(0x0FFFFFFF), hex("3C 40")});
  many = onetrack(cat({many, hex("00 FF 2F 00")}));
  struct Case {
    const char* name;
    const Bytes& file;
    int64_t last;
    uint64_t lastticks;
  };
  const Case cases[] = {
      {"two long pauses", pauses, INT64_C(5592405312), UINT64_C(0x1FFFFFFE)},
      {"short steps", steps, INT64_C(8991000000), UINT64_C(2997000)},
      {"ticks past 2^32", many, INT64_C(27962026562), UINT64_C(20) * 0x0FFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempfile(c.file);
    const int32_t size = static_cast<int32_t>(c.file.size());
    // Both paths, from a file and from memory, with the notes delivered or
    // passed over unseen (to rawevent(), which the declared class keeps).
    for (uint16_t options : {uint16_t{0}, tonvia::RAWNOTES}) {
      LongTimes<true> fast(c.file.data(), size, options);
      LongTimes<true> fastfile(path.c_str(), options);
      LongTimes<false> exact(c.file.data(), size, options);
      LongTimes<false> exactfile(path.c_str(), options);
      EXPECT_EQ(fast.read(), 1);
      EXPECT_EQ(fastfile.read(), 1);
      EXPECT_EQ(exact.read(), 1);
      EXPECT_EQ(exactfile.read(), 1);
      ASSERT_FALSE(fast.times.empty());
      EXPECT_EQ(fast.times.back(), c.last) << options;
      EXPECT_EQ(fast.ticks.back(), c.lastticks) << options;
      EXPECT_EQ(fast.times, exact.times) << options;
      EXPECT_EQ(fastfile.times, exact.times) << options;
      EXPECT_EQ(exactfile.times, exact.times) << options;
      EXPECT_EQ(fast.ticks, exact.ticks) << options;
      EXPECT_EQ(fastfile.ticks, exact.ticks) << options;
      EXPECT_EQ(exactfile.ticks, exact.ticks) << options;
    }
    MergedLongTimes merged(c.file);
    EXPECT_EQ(merged.read(), 1);
    EXPECT_EQ(merged.times, std::vector<int64_t>{c.last});
    EXPECT_EQ(merged.ticks, std::vector<uint64_t>{c.lastticks});
  }
}

// Records the ticks, time, remainder and tempo at every note on.
template <bool Declared>
class NoteTimes : public tonvia::MidiReader {
 public:
  NoteTimes(const uint8_t* data, int32_t length) : tonvia::MidiReader(data, length) {
    if (Declared) keepsreader<NoteTimes>();
  }
  explicit NoteTimes(const char* path) : tonvia::MidiReader(path) {
    if (Declared) keepsreader<NoteTimes>();
  }
  void noteon(int16_t, int16_t, int16_t) override {
    times.push_back(std::to_string(track_) + ": " + std::to_string(ticks_) + " " +
                    std::to_string(timems_) + " " + std::to_string(timeremainder_) + " " +
                    std::to_string(tempo_));
  }
  Lines times;
};

// Later tracks of a format 1 file timed through a first track of many
// changes of the tempo: deltas that end before the first change, exactly
// at a change, between two, that pass 1 to 1000 changes (around each power
// of two of them), that end at the map's last change or past it, and one
// delta over the whole map; on both paths, from memory and from a file.
// Each time against a plain sum of the ticks at the tempo in force, and
// the tempo in force at the event (a change at its tick included).
TEST(ReaderTime, LaterTracksTimedThroughTheMapAsAPlainSum) {
  const uint32_t changes = 3000;  // past the first block of the map
  std::vector<std::pair<uint32_t, uint32_t>> map;  // tick, tempo
  Bytes first = hex("00 FF 51 03 07 A1 20");       // 500000 at tick 0: no change
  for (uint32_t k = 1; k <= changes; ++k) {
    const uint32_t tempo = 300000 + (k * 7919) % 400000;
    map.push_back({10 * k, tempo});
    first = cat({first, hex("0A FF 51 03"),
                 Bytes{static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                       static_cast<uint8_t>(tempo)}});
  }
  const uint32_t last = 10 * changes;
  std::vector<uint32_t> ticks = {5, 10, 11, 20};
  // To exactly a change, then to 3 ticks past one.
  for (uint32_t offset : {0u, 3u}) {
    for (uint32_t passed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 15u, 16u, 17u, 18u, 31u, 32u, 33u,
                            34u, 100u, 1000u}) {
      const uint32_t at = ticks.back() - ticks.back() % 10;
      ticks.push_back(at + 10 * passed + offset);
    }
  }
  ticks.insert(ticks.end(), {last - 1, last, last + 7, last + 1007});
  Bytes second;
  uint32_t at = 0;
  for (uint32_t tick : ticks) {
    second = cat({second, var(tick - at), hex("91 3C 40")});
    at = tick;
  }
  const Bytes file = cat({mthd(1, 4, 96), mtrk(first), mtrk(second),
                          mtrk(cat({var(last + 5), hex("92 3C 40")})),
                          mtrk(cat({hex("00 93 3C 40"), var(last), hex("93 3E 40")}))});
  // The time of tick in 1/96000 ms: each tick at the tempo of the last
  // change at or before the tick it starts from; then the tempo at tick.
  auto timeof = [&map](uint32_t tick) {
    uint64_t units = 0;
    uint32_t from = 0;
    uint64_t tempo = 500000;
    for (const auto& change : map) {
      if (change.first > tick) break;
      units += tempo * (change.first - from);
      from = change.first;
      tempo = change.second;
    }
    units += tempo * (tick - from);
    return std::to_string(units / 96000) + " " + std::to_string(units % 96000) + " " +
           std::to_string(tempo);
  };
  Lines expected;
  for (uint32_t tick : ticks) expected.push_back("2: " + std::to_string(tick) + " " + timeof(tick));
  expected.push_back("3: " + std::to_string(last + 5) + " " + timeof(last + 5));
  expected.push_back("4: 0 0 0 500000");
  expected.push_back("4: " + std::to_string(last) + " " + timeof(last));
  const std::string path = tempfile(file);
  const int32_t size = static_cast<int32_t>(file.size());
  NoteTimes<true> direct(file.data(), size);
  NoteTimes<true> directfile(path.c_str());
  NoteTimes<false> exact(file.data(), size);
  NoteTimes<false> exactfile(path.c_str());
  EXPECT_EQ(direct.read(), 1);
  EXPECT_EQ(directfile.read(), 1);
  EXPECT_EQ(exact.read(), 1);
  EXPECT_EQ(exactfile.read(), 1);
  EXPECT_EQ(direct.times, expected);
  EXPECT_EQ(directfile.times, expected);
  EXPECT_EQ(exact.times, expected);
  EXPECT_EQ(exactfile.times, expected);
  // Read again by the same objects: the map, handed back at the end of the
  // first read, is recorded anew.
  for (NoteTimes<true>* again : {&direct, &directfile}) {
    again->times.clear();
    EXPECT_EQ(again->read(), 1);
    EXPECT_EQ(again->times, expected);
  }
  exact.times.clear();
  EXPECT_EQ(exact.read(), 1);
  EXPECT_EQ(exact.times, expected);
}

// A reader on the direct path that logs the time of every note-on and, at
// the count-th note-on of the file, reads another file to its end from
// within the callback, as a class may.
class NestingReader : public tonvia::MidiReader {
 public:
  NestingReader(const char* filename, const char* inner, size_t count)
      : MidiReader(filename, nullptr, tonvia::READWINDOW), inner_(inner), count_(count) {
    keepsreader<NestingReader>();
  }
  void noteon(int16_t, int16_t note, int16_t) override {
    log.push_back(std::to_string(note) + " @" + std::to_string(timems_) + "." +
                  std::to_string(timeremainder_));
    if (inner_ && log.size() == count_) {
      NestingReader nested(inner_, nullptr, 0);
      EXPECT_EQ(nested.read(), 1);
      nestedlog = nested.log;
    }
  }
  std::vector<std::string> log;
  std::vector<std::string> nestedlog;

 private:
  const char* inner_;
  size_t count_;
};

TEST(ReaderTime, ReadWithinACallbackLeavesTheOuterTimes) {
  // 1000 notes 10 ticks apart at 96 ticks a quarter note, some ten of them
  // within each percent of the file, and a file of another division and
  // tempo, with a delta long enough to need the exact limit of a large
  // pause, read at the outer file's 205th note.
  Bytes notes;
  for (int n = 0; n < 1000; ++n) {
    notes = cat({notes, hex("0A 90"), Bytes{static_cast<uint8_t>(n % 100), 0x40}});
  }
  const Bytes outer = cat({mthd(0, 1, 96), mtrk(cat({notes, hex("00 FF 2F 00")}))});
  const Bytes inner =
      cat({mthd(0, 1, 1000),
           mtrk(hex("00 FF 51 03 04 93 E0  // 300000 microseconds a quarter note\n"
                    "07 90 30 40  83 E8 00 31 40  // a delta of 62464 ticks\n"
                    "07 90 32 40  00 FF 2F 00"))});
  const std::string outerpath = tempfile(outer);
  const std::string innerpath = tempfile(inner);
  NestingReader plain(outerpath.c_str(), nullptr, 0);
  ASSERT_EQ(plain.read(), 1);
  NestingReader plaininner(innerpath.c_str(), nullptr, 0);
  ASSERT_EQ(plaininner.read(), 1);
  ASSERT_EQ(plaininner.log.size(), 3u);
  EXPECT_EQ(plaininner.log[2], "50 @18743.400000");
  NestingReader nesting(outerpath.c_str(), innerpath.c_str(), 205);
  ASSERT_EQ(nesting.read(), 1);
  ASSERT_EQ(plain.log.size(), 1000u);
  EXPECT_EQ(plain.log[999], "99 @52083.32000");
  EXPECT_EQ(nesting.log, plain.log);
  EXPECT_EQ(nesting.nestedlog, plaininner.log);
}

TEST(ReaderTime, Conversions) {
  auto reader = withdivision(96);
  EXPECT_EQ(reader->tickstotime(96, 500000), 499968u);  // 500000 / 96 first
  EXPECT_EQ(reader->tickstotime(1000000, 3), 31248u);   // 1000000 / 96 * 3
  EXPECT_EQ(reader->tickstotime(0, 500000), 0u);
  EXPECT_EQ(reader->timetoticks(500000, 500000), 96u);
  EXPECT_EQ(reader->timetoticks(250000, 500000), 48u);
  EXPECT_EQ(reader->timetoticks(1000, 500000), 0u);   // (1000 * 3) / 15625
  EXPECT_EQ(reader->timetoticks(60000, 7), 822857u);  // 60000 * 96 / 7
  auto odd = withdivision(25);
  EXPECT_EQ(odd->timetoticks(500000, 500000), 25u);  // time halved with the tempo
  EXPECT_EQ(odd->timetoticks(1000000, 500000), 50u);

  auto zero = withdivision(0);
  EXPECT_DEATH(zero->tickstotime(1, 1), "Assertion failed: unitsperbeat_ != 0, file TONVIA");
  EXPECT_DEATH(zero->timetoticks(1, 1), "Assertion failed: unitsperbeat_ != 0, file TONVIA");
  EXPECT_DEATH(reader->timetoticks(1, 0), "Assertion failed: msperbeat > 0, file TONVIA");
}

TEST(ReaderTime, TicksAtTime) {
  struct Case {
    int32_t ticks, ms, remainder;  // the current event
    int32_t atms, atremainder;     // the time asked for
    int32_t result;
  };
  // clang-format off
  const Case cases[] = {
      {1000, 500, 0, 1000, 0, 1096},  {1000, 500, 0, 0, 0, 904},
      {1000, 500, 0, 505, 20000, 1001}, {1000, 500, 0, 500, 0, 1000},
      {1, 5, 20000, 10, 0, 1},        // 4 ms + 76000 units: not yet a tick
      {1, 5, 20000, 10, 40000, 2},    {1, 5, 20000, 0, 0, 0},
      {1, 5, 20000, 5, 0, 1},         // 20000 units back: less than a tick
  };
  // clang-format on
  for (const Case& c : cases) {
    auto reader = withdivision(96);
    reader->ticks_ = c.ticks;
    reader->timems_ = c.ms;
    reader->timeremainder_ = c.remainder;
    EXPECT_EQ(reader->ticksattime(c.atms, c.atremainder), c.result)
        << c.ms << "/" << c.remainder << " to " << c.atms << "/" << c.atremainder;
  }
  auto reader = withdivision(96);
  reader->tempo_ = 0;
  EXPECT_DEATH(reader->ticksattime(1, 0), "Assertion failed: tempo_ > 0, file TONVIA");
}

}  // namespace
}  // namespace testing_tonvia
