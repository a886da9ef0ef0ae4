// The JSON's times of ticks against a plain sum over the tempo segments:
// tempo changes given in any order, several at one tick (the last holds),
// and ticks asked for in rising order, falling order and at random (those
// of the changes among them), so that the search from the last answer gives
// what a search from the start gives; and the time of each change given
// in time order, found without a search. The same for a map over the
// caller's own list, which it leaves as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "json/timeline.h"
#include "xorshift.h"

using testing_tonvia::XorShift;

namespace {

// The time of tick in 1/division microseconds (division ticks a quarter
// note): each tick at the tempo of the last change at or before the tick
// it starts from.
uint64_t plainunits(const std::vector<Timeline::Change>& changes, uint64_t tick) {
  std::vector<Timeline::Change> sorted(changes);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Timeline::Change& a, const Timeline::Change& b) { return a.tick < b.tick; });
  uint64_t units = 0, from = 0;
  uint64_t tempo = 500000;
  for (const Timeline::Change& c : sorted) {
    if (c.tick > tick) break;
    units += tempo * (c.tick - from);
    from = c.tick;
    tempo = static_cast<uint64_t>(c.usperquarter);
  }
  return units + tempo * (tick - from);
}

TEST(Timeline, TicksInAnyOrderAsAPlainSum) {
  XorShift next(0x853C49E6748FEA9BULL);
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(n);
    const int16_t division = static_cast<int16_t>(1 + next(n % 3 == 0 ? 32767 : 960));
    std::vector<Timeline::Change> changes;
    const uint32_t count = next(n % 5 == 0 ? 400 : 20);
    for (uint32_t k = 0; k < count; ++k) {
      // Ticks from a small range, so that several fall on one tick.
      const uint64_t tick = next(4) == 0 ? 0 : next(n % 2 ? 50 : 100000);
      changes.push_back({tick, static_cast<int32_t>(next(4) == 0 ? next(0x1000000) : 500000)});
    }
    // Sorted for half the cases, the path without a sort.
    if (n % 2 == 0) {
      std::stable_sort(changes.begin(), changes.end(),
                       [](const Timeline::Change& a, const Timeline::Change& b) {
                         return a.tick < b.tick;
                       });
    }
    // Owned (a copy given), and over the caller's list in place (sorted
    // into a copy of its own when out of order): both moved into a vector
    // as it grows, so that an owned list must move with its Timeline.
    const std::vector<Timeline::Change> given(changes);
    std::vector<Timeline> lines;
    lines.emplace_back(division, changes);
    lines.emplace_back(division, changes.data(), changes.size());
    for (int k = 0; k < 8; ++k) lines.emplace_back(division, std::vector<Timeline::Change>());
    const Timeline& line = lines[(n / 2) % 2];
    // The caller's list is left as it was.
    for (size_t k = 0; k < changes.size(); ++k) {
      ASSERT_EQ(changes[k].tick, given[k].tick);
      ASSERT_EQ(changes[k].usperquarter, given[k].usperquarter);
    }
    // Given in time order, each change's own time without a search.
    const bool sorted = std::is_sorted(
        changes.begin(), changes.end(),
        [](const Timeline::Change& a, const Timeline::Change& b) { return a.tick < b.tick; });
    ASSERT_EQ(line.inorder(), sorted);
    if (sorted) {
      for (size_t k = 0; k < changes.size(); ++k) {
        const uint64_t units = plainunits(changes, changes[k].tick);
        const uint64_t d = static_cast<uint64_t>(division);
        ASSERT_EQ(static_cast<uint64_t>(line.atchange(k)), (2 * units + d) / (2 * d)) << k;
      }
    }
    std::vector<uint64_t> ticks;
    for (int k = 0; k < 300; ++k) ticks.push_back(next(n % 2 ? 60 : 120000));
    // And the ticks of the changes themselves, whose time is kept with them.
    for (const Timeline::Change& c : changes) ticks.push_back(c.tick);
    std::vector<uint64_t> rising(ticks);
    std::sort(rising.begin(), rising.end());
    std::vector<uint64_t> falling(rising.rbegin(), rising.rend());
    for (const std::vector<uint64_t>* order : {&rising, &ticks, &falling, &rising}) {
      for (uint64_t tick : *order) {
        const uint64_t units = plainunits(changes, tick);
        const uint64_t d = static_cast<uint64_t>(division);
        int64_t us, fraction;
        line.exact(tick, us, fraction);
        ASSERT_EQ(static_cast<uint64_t>(us), units / d) << tick;
        ASSERT_EQ(static_cast<uint64_t>(fraction), units % d) << tick;
        ASSERT_EQ(static_cast<uint64_t>(line.microseconds(tick)), (2 * units + d) / (2 * d)) << tick;
      }
    }
  }
}

}  // namespace

namespace {

// A number of up to 128 bits, as much as a time in 1/division microseconds
// of any tick at any tempo takes, for a reference that cannot overflow.
struct Wide {
  uint64_t high = 0, low = 0;
  void add(uint64_t x) {
    low += x;
    if (low < x) ++high;
  }
  // Adds a * b for b below 2^32.
  void addproduct(uint64_t a, uint64_t b) {
    const uint64_t lowpart = (a & 0xFFFFFFFFu) * b;  // below 2^64
    const uint64_t highpart = (a >> 32) * b;         // below 2^64, times 2^32
    add(lowpart);
    add(highpart << 32);
    high += highpart >> 32;
  }
  // The quotient by d (below 2^31), or INT64_MAX when it is that or more.
  int64_t quotient(uint64_t d) const {
    const uint32_t limbs[4] = {static_cast<uint32_t>(high >> 32), static_cast<uint32_t>(high),
                               static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(low)};
    uint64_t rest = 0;
    uint32_t q[4];
    for (int k = 0; k < 4; ++k) {
      const uint64_t part = rest << 32 | limbs[k];
      q[k] = static_cast<uint32_t>(part / d);
      rest = part % d;
    }
    if (q[0] != 0 || q[1] != 0) return INT64_MAX;
    const uint64_t value = uint64_t{q[2]} << 32 | q[3];
    return value >= static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(value);
  }
};

// The time of tick in 1/division microseconds, as plainunits() gives it,
// without a bound.
Wide wideunits(const std::vector<Timeline::Change>& changes, uint64_t tick) {
  Wide units;
  uint64_t from = 0;
  uint64_t tempo = 500000;
  for (const Timeline::Change& c : changes) {
    if (c.tick > tick) break;
    units.addproduct(c.tick - from, tempo);
    from = c.tick;
    tempo = static_cast<uint64_t>(c.usperquarter);
  }
  units.addproduct(tick - from, tempo);
  return units;
}

// Steps of every size up to where the time passes INT64_MAX microseconds,
// at tempos up to the largest: each time rounded to the nearest
// microsecond and stopping at INT64_MAX, at the changes, between them and
// far after the last; where it stops short of that, the exact whole and
// fraction as well.
TEST(Timeline, LongStepsAndLargeTimesAsAWideSum) {
  XorShift next(0x9E3779B97F4A7C15ULL);
  const int shifts[] = {0, 8, 20, 31, 32, 37, 38, 39, 45, 52, 58};
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    const int16_t division = static_cast<int16_t>(1 + next(n % 2 ? 32767 : 480));
    std::vector<Timeline::Change> changes;
    uint64_t tick = 0;
    const uint32_t count = 1 + next(12);
    for (uint32_t k = 0; k < count; ++k) {
      const int shift = shifts[next(sizeof shifts / sizeof shifts[0])];
      tick += (uint64_t{1} << shift) + next(1000) - (shift >= 10 ? 500 : 0);
      const uint32_t pick = next(4);
      const int32_t tempo = pick == 0 ? 0xFFFFFF : pick == 1 ? static_cast<int32_t>(next(0x1000000))
                                                             : 500000;
      changes.push_back({tick, tempo});
    }
    const Timeline line(division, changes);
    ASSERT_TRUE(line.inorder());
    const uint64_t d = static_cast<uint64_t>(division);
    std::vector<uint64_t> ticks;
    for (const Timeline::Change& c : changes) {
      ticks.push_back(c.tick);
      ticks.push_back(c.tick - 1);
      ticks.push_back(c.tick + 1 + next(1u << 20));
    }
    ticks.push_back(tick + (uint64_t{1} << 40));
    ticks.push_back(tick + (uint64_t{1} << 62));
    // The nearest microsecond, half of one rounded up: (2 units + d) / 2d,
    // which is (units + floor(d / 2)) / d.
    const auto nearest = [&](uint64_t t) {
      Wide units = wideunits(changes, t);
      units.add(d / 2);
      return units.quotient(d);
    };
    for (size_t k = 0; k < changes.size(); ++k) {
      ASSERT_EQ(line.atchange(k), nearest(changes[k].tick)) << k;
    }
    for (uint64_t t : ticks) {
      ASSERT_EQ(line.microseconds(t), nearest(t)) << t;
      const Wide units = wideunits(changes, t);
      const int64_t whole = units.quotient(d);
      if (whole < INT64_MAX) {
        int64_t us, fraction;
        line.exact(t, us, fraction);
        ASSERT_EQ(us, whole) << t;
        // units - whole * d, below d: the difference of the low words.
        ASSERT_EQ(static_cast<uint64_t>(fraction), units.low - static_cast<uint64_t>(whole) * d) << t;
      }
    }
  }
}

}  // namespace
