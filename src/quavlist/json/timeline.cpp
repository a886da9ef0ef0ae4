#include "json/timeline.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int64_t MAXUS = INT64_MAX;

// a + b, stopping at MAXUS.
int64_t addus(int64_t a, int64_t b) { return a > MAXUS - b ? MAXUS : a + b; }

// ticks at usperquarter over division ticks a quarter: whole microseconds
// and the fraction [1/division us].
void span(uint64_t ticks, int64_t usperquarter, int64_t division, int64_t& us,
          int64_t& fraction) {
  const uint64_t quarters = ticks / static_cast<uint64_t>(division);
  const int64_t rest = static_cast<int64_t>(ticks % static_cast<uint64_t>(division));
  if (usperquarter != 0 && quarters > static_cast<uint64_t>(MAXUS / usperquarter)) {
    us = MAXUS;
    fraction = 0;
    return;
  }
  const int64_t part = rest * usperquarter;  // below 2^15 * 2^24
  us = addus(static_cast<int64_t>(quarters) * usperquarter, part / division);
  fraction = part % division;
}

}  // namespace

Timeline::Timeline(int16_t unitsperbeat, std::vector<Change> changes)
    : unitsperbeat_(unitsperbeat), timed_(false), changes_(std::move(changes)) {
  if (unitsperbeat_ > 0) {
    timed_ = true;
  } else if (unitsperbeat_ < 0) {
    const int32_t fps = -static_cast<int8_t>(static_cast<uint16_t>(unitsperbeat_) >> 8);
    const int32_t perframe = static_cast<uint16_t>(unitsperbeat_) & 0xFF;
    timed_ = fps > 0 && perframe > 0;
  }
  if (unitsperbeat_ <= 0) return;
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const Change& a, const Change& b) { return a.tick < b.tick; });
  const int64_t division = unitsperbeat_;
  startus_.reserve(changes_.size());
  startfraction_.reserve(changes_.size());
  uint64_t tick = 0;
  int64_t us = 0, fraction = 0, tempo = 500000;
  for (const Change& change : changes_) {
    int64_t more, morefraction;
    span(change.tick - tick, tempo, division, more, morefraction);
    us = addus(us, more);
    fraction += morefraction;
    if (fraction >= division) {
      us = addus(us, 1);
      fraction -= division;
    }
    startus_.push_back(us);
    startfraction_.push_back(fraction);
    tick = change.tick;
    tempo = change.usperquarter;
  }
}

int64_t Timeline::microseconds(uint64_t tick) const {
  if (!timed_) return 0;
  if (unitsperbeat_ < 0) {
    // 29 frames a second stands for 30 with drop frame, 29.97 a second.
    const int64_t fps = -static_cast<int8_t>(static_cast<uint16_t>(unitsperbeat_) >> 8);
    const int64_t perframe = static_cast<uint16_t>(unitsperbeat_) & 0xFF;
    const int64_t persecond100 = (fps == 29 ? 2997 : fps * 100) * perframe;
    // tick * 10^8 / persecond100, rounded, without overflow.
    const uint64_t whole = tick / static_cast<uint64_t>(persecond100);
    const int64_t rest = static_cast<int64_t>(tick % static_cast<uint64_t>(persecond100));
    if (whole > static_cast<uint64_t>(MAXUS / 100000000)) return MAXUS;
    return static_cast<int64_t>(whole) * 100000000 + (rest * 100000000 + persecond100 / 2) / persecond100;
  }
  const int64_t division = unitsperbeat_;
  // The last change at or before tick.
  const auto after = std::upper_bound(changes_.begin(), changes_.end(), tick,
                                      [](uint64_t t, const Change& c) { return t < c.tick; });
  uint64_t from = 0;
  int64_t us = 0, fraction = 0, tempo = 500000;
  if (after != changes_.begin()) {
    const size_t k = static_cast<size_t>(after - changes_.begin()) - 1;
    from = changes_[k].tick;
    us = startus_[k];
    fraction = startfraction_[k];
    tempo = changes_[k].usperquarter;
  }
  int64_t more, morefraction;
  span(tick - from, tempo, division, more, morefraction);
  fraction += morefraction;  // below 2 * division
  us = addus(us, more);
  return addus(us, (2 * fraction + division) / (2 * division));
}
