// The track loop's time step gives exactly what advancetime() gives, for
// every tempo, divisor, remainder and delta it accepts (every delta that is
// no large pause), and refuses the rest.
#include <gtest/gtest.h>

#include <cstdint>

#include "timestep.h"
#include "tonvia/reader.h"

namespace testing_tonvia {
namespace {

class Timing : public tonvia::MidiReader {
 public:
  Timing() : tonvia::MidiReader(nullptr) {}
  void set(int32_t tempo, int32_t divisor) {
    tempo_ = tempo;
    timedivisor_ = divisor;
  }
  using tonvia::MidiReader::largedelta;
  void largepause(int32_t) override { ++pauses; }
  int pauses = 0;
};

// Both ways from the same start; false when the step refused.
bool samestep(Timing& reader, tonvia::TimeStep& step, int32_t tempo, int32_t divisor, int32_t ms,
              int32_t remainder, uint32_t ticks) {
  reader.set(tempo, divisor);
  int32_t stepms = ms;
  int32_t stepremainder = remainder;
  if (!step.advance(ticks, stepms, stepremainder, tempo, divisor)) {
    EXPECT_EQ(stepms, ms);
    EXPECT_EQ(stepremainder, remainder);
    return false;
  }
  int32_t exactms = ms;
  int32_t exactremainder = remainder;
  reader.advancetime(ticks, exactms, exactremainder);
  EXPECT_EQ(stepms, exactms) << tempo << " " << divisor << " " << remainder << " " << ticks;
  EXPECT_EQ(stepremainder, exactremainder)
      << tempo << " " << divisor << " " << remainder << " " << ticks;
  return true;
}

TEST(TimeStep, SameAsAdvancetime) {
  Timing reader;
  tonvia::TimeStep step;
  struct Case {
    int32_t tempo, divisor, ms, remainder;
    uint32_t ticks;
  };
  const Case edges[] = {
      {500000, 480000, 0, 0, 1},
      {500000, 480000, 0, 479999, 999},
      {0, 96000, 7, 5, 3},
      {-1, 32767000, 0, 32766999, 999},
      {3603603, 1000, INT32_MAX, 999, 999},  // 999 ticks just short of an hour
      {1, 32767000, -5, 0, 999},
      {480000, 480000, 100, 479999, 1},
      {123456, 24000, 0, 23999, 500},
  };
  for (const Case& c : edges) {
    EXPECT_TRUE(samestep(reader, step, c.tempo, c.divisor, c.ms, c.remainder, c.ticks));
  }
  uint64_t seed = 88172645463325252ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  // Whether ticks may be a large pause at tempo and divisor, the tempo
  // taken as unsigned; and whether the step applies at all (128 ticks and
  // more are not all an hour).
  auto large = [](uint32_t ticks, int32_t tempo, int32_t divisor) {
    return ticks >= 0x1000000 || ticks * static_cast<uint64_t>(static_cast<uint32_t>(tempo)) >=
                                     UINT64_C(3600000) * static_cast<uint32_t>(divisor);
  };
  int taken = 0;
  int refused = 0;
  int hourly = 0;  // tempos at which even 999 ticks may be a large pause
  for (int n = 0; n < 200000; ++n) {
    const int32_t divisor = static_cast<int32_t>(64 + next() % (32767000 - 63));
    const int32_t tempo = static_cast<int32_t>(next() % 2 ? next() % 16777216 : next());
    const int32_t remainder = static_cast<int32_t>(next() % static_cast<uint32_t>(divisor));
    // Short deltas, long ones up to 2^24 and past, and some near the hour.
    const uint64_t hour = UINT64_C(3600000) * static_cast<uint32_t>(divisor);
    const uint32_t utempo = static_cast<uint32_t>(tempo);
    const uint64_t hourticks = utempo ? (hour + utempo - 1) / utempo : 0;
    uint32_t ticks = static_cast<uint32_t>(1 + next() % 999);
    if (n % 3 == 1) ticks = static_cast<uint32_t>(1000 + next() % 0x1000100);
    if (n % 3 == 2 && hourticks > 2 && hourticks < 0x1000100) {
      ticks = static_cast<uint32_t>(hourticks - 1 + next() % 3);
    }
    hourly += large(999, tempo, divisor);
    const bool expected = !large(ticks, tempo, divisor) && !large(127, tempo, divisor);
    const bool took =
        samestep(reader, step, tempo, divisor, static_cast<int32_t>(next()), remainder, ticks);
    EXPECT_EQ(took, expected) << tempo << " " << divisor << " " << ticks;
    taken += took;
    refused += !took && !large(ticks, tempo, divisor);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(hourly, 0);
  EXPECT_GT(taken, 80000);
  EXPECT_GT(refused, 0);  // at some 28 s per tick and more
  // Every delta the step takes is one that advancetime() does not report.
  EXPECT_EQ(reader.pauses, 0);
}

// One tempo for many long deltas, some repeated (the step keeps the time of
// the last long delta), on every remainder: as advancetime() gives.
TEST(TimeStep, RepeatedLongDeltas) {
  Timing reader;
  tonvia::TimeStep step;
  const int32_t settings[][2] = {{500000, 480000}, {333333, 96000}, {16777215, 7000}, {1, 64}};
  const uint32_t deltas[] = {1000, 1000, 16000, 16000, 999, 16000, 3455999, 3455999, 1000};
  for (const auto& s : settings) {
    int32_t ms = INT32_MAX - 5000000;  // wraps on the way
    int32_t remainder = 0;
    for (int round = 0; round < 50; ++round) {
      for (uint32_t ticks : deltas) {
        int32_t exactms = ms;
        int32_t exactremainder = remainder;
        reader.set(s[0], s[1]);
        const bool large = reader.largedelta(ticks);
        reader.advancetime(ticks, exactms, exactremainder);
        ASSERT_EQ(step.advance(ticks, ms, remainder, s[0], s[1]), !large) << s[0] << " " << ticks;
        if (large) {
          ms = exactms;
          remainder = exactremainder;
        }
        ASSERT_EQ(ms, exactms) << s[0] << " " << s[1] << " " << ticks;
        ASSERT_EQ(remainder, exactremainder) << s[0] << " " << s[1] << " " << ticks;
      }
    }
  }
}

// Tempos on either side of the fewest at which 999 ticks may last an hour,
// changing on one divisor (the step keeps what depends on the divisor
// alone), then on another and back: each delta as advancetime() gives it,
// and refused where it may be a large pause.
TEST(TimeStep, TemposAroundTheHourOnOneDivisor) {
  Timing reader;
  tonvia::TimeStep step;
  // (An hour of ms times 111000 is a multiple of 999.)
  const int32_t divisors[] = {64, 1000, 96000, 96000 + 1, 111000, 480000, 1000};
  for (int32_t divisor : divisors) {
    const uint64_t hour = UINT64_C(3600000) * static_cast<uint32_t>(divisor);
    const uint64_t border = (hour + 998) / 999;  // the fewest tempos at which 999 ticks last an hour
    for (uint64_t tempo : {border - 1, border, border + 1, border - 1, UINT64_C(500000), border}) {
      ASSERT_LE(tempo, static_cast<uint64_t>(INT32_MAX));
      for (uint32_t ticks : {1u, 127u, 998u, 999u, 1000u, 4000u}) {
        const bool large =
            ticks * tempo >= hour || 127 * tempo >= hour;  // the delta, or the step does not apply
        EXPECT_EQ(samestep(reader, step, static_cast<int32_t>(tempo), divisor, 1234, divisor - 1,
                           ticks),
                  !large)
            << divisor << " " << tempo << " " << ticks;
      }
    }
  }
  EXPECT_EQ(reader.pauses, 0);
}

TEST(TimeStep, RefusesWhatItCannotTake) {
  Timing reader;
  tonvia::TimeStep step;
  struct Case {
    const char* what;
    int32_t divisor, remainder;
    uint32_t ticks;
  };
  const Case cases[] = {
      {"delta 0", 480000, 0, 0},
      {"delta 2^24, a large pause", 480000, 0, 0x1000000},
      {"delta of an hour", 480000, 0, 3456000},
      {"divisor 0", 0, 0, 10},
      {"negative divisor", -25000, 0, 10},
      {"divisor below 64", 63, 0, 10},
      {"divisor above 32767000", 32767001, 0, 10},
      {"remainder of a whole millisecond", 480000, 480000, 10},
      {"negative remainder", 480000, -1, 10},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(samestep(reader, step, 500000, c.divisor, 0, c.remainder, c.ticks)) << c.what;
  }
  // The last delta taken and the first refused at each tempo: the fewest
  // ticks that last an hour, or 2^24; at some 28 s per tick and more (127
  // ticks an hour) none.
  struct Limit {
    int32_t tempo, divisor;
    uint32_t limit;  // 0: none taken
  };
  const Limit limits[] = {
      {500000, 480000, 3456000}, {3603604, 1000, 999}, {50000, 480000, 0x1000000},
      {28346456, 1000, 128},     {28346457, 1000, 0},  {INT32_MAX, 1000, 0},
      {16777215, 64, 0},         {-1, 1000, 0},        {0, 1000, 0x1000000},
      {16777215, 7000, 1503},
  };
  for (const Limit& l : limits) {
    for (uint32_t ticks : {1u, 127u, l.limit - 1, l.limit, l.limit + 1}) {
      if (ticks == 0 || ticks == UINT32_MAX) continue;
      EXPECT_EQ(samestep(reader, step, l.tempo, l.divisor, 0, 0, ticks), ticks < l.limit)
          << l.tempo << " " << l.divisor << " " << ticks;
    }
  }
  EXPECT_EQ(reader.pauses, 0);
}

}  // namespace
}  // namespace testing_tonvia
