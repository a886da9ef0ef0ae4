// The track loop's time step gives exactly what advancetime() gives, for
// every tempo, divisor, remainder and short delta it accepts, and refuses
// the rest.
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
  int taken = 0;
  int hourly = 0;  // tempos at which 999 ticks may be a large pause
  for (int n = 0; n < 200000; ++n) {
    const int32_t divisor = static_cast<int32_t>(64 + next() % (32767000 - 63));
    const int32_t tempo = static_cast<int32_t>(next() % 2 ? next() % 16777216 : next());
    const int32_t remainder = static_cast<int32_t>(next() % static_cast<uint32_t>(divisor));
    const uint32_t ticks = static_cast<uint32_t>(1 + next() % 999);
    hourly += 999 * static_cast<uint64_t>(static_cast<uint32_t>(tempo)) >=
              UINT64_C(3600000) * static_cast<uint32_t>(divisor);
    taken += samestep(reader, step, tempo, divisor, static_cast<int32_t>(next()), remainder, ticks);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(hourly, 0);
  EXPECT_EQ(taken, 200000 - hourly);
  // Every delta the step takes is one that advancetime() does not report.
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
      {"delta 1000, maybe a large pause", 480000, 0, 1000},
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
  // Tempos at which 999 ticks last an hour or more, and may be a large
  // pause however short the delta.
  const int32_t hourly[][2] = {{3603604, 1000}, {INT32_MAX, 1000}, {16777215, 64}, {-1, 1000}};
  for (const auto& h : hourly) {
    EXPECT_FALSE(samestep(reader, step, h[0], h[1], 0, 0, 1)) << h[0] << " " << h[1];
  }
  EXPECT_EQ(reader.pauses, 0);
}

}  // namespace
}  // namespace testing_tonvia
