#include "json/timeline.h"

#include <algorithm>
#include <utility>

#include "tonvia/check.h"

namespace {

constexpr int64_t MAXUS = INT64_MAX;

// a + b, stopping at MAXUS.
int64_t addus(int64_t a, int64_t b) { return a > MAXUS - b ? MAXUS : a + b; }

// ticks at usperquarter over division ticks a quarter: whole microseconds
// and the fraction [1/division us].
void span(uint64_t ticks, int64_t usperquarter, int64_t division, int64_t& us,
          int64_t& fraction) {
  // None at all for the time of a change itself (as of each tempo event).
  if (ticks == 0) {
    us = 0;
    fraction = 0;
    return;
  }
  // One division where the product fits: below 2^39 ticks at a tempo below
  // 2^24 (as every tempo event's). The same quotient and remainder as the
  // quarter notes and the rest taken apart.
  if (ticks < (uint64_t{1} << 39) && usperquarter >= 0 && usperquarter < (int64_t{1} << 24)) {
    const int64_t product = static_cast<int64_t>(ticks) * usperquarter;
    // Mostly below 2^32 (a step of a few quarter notes): a 32-bit division,
    // which the processor does several times faster.
    if (product <= INT64_C(0xFFFFFFFF)) {
      const uint32_t p32 = static_cast<uint32_t>(product);
      const uint32_t d32 = static_cast<uint32_t>(division);
      const uint32_t q32 = p32 / d32;
      us = q32;
      fraction = p32 - q32 * d32;
      return;
    }
    us = product / division;
    fraction = product % division;
    return;
  }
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
    : unitsperbeat_(unitsperbeat),
      timed_(false),
      inorder_(false),
      list_(nullptr),
      count_(0),
      owned_(std::move(changes)),
      hint_(0) {
  list_ = owned_.data();
  count_ = owned_.size();
  build();
}

Timeline::Timeline(int16_t unitsperbeat, const Change* changes, size_t count)
    : unitsperbeat_(unitsperbeat),
      timed_(false),
      inorder_(false),
      list_(changes),
      count_(count),
      hint_(0) {
  build();
}

void Timeline::build() {
  if (unitsperbeat_ > 0) {
    timed_ = true;
  } else if (unitsperbeat_ < 0) {
    const int32_t fps = -static_cast<int8_t>(static_cast<uint16_t>(unitsperbeat_) >> 8);
    const int32_t perframe = static_cast<uint16_t>(unitsperbeat_) & 0xFF;
    timed_ = fps > 0 && perframe > 0;
  }
  if (unitsperbeat_ <= 0) return;
  // Each written once: no zeros written first.
  startus_.reset(new int64_t[count_]);
  fractions_.reset(new uint16_t[count_]);
  rounded_.reset(new int64_t[count_]);
  // Mostly in order already (one tempo track): then taken where they are,
  // and their times worked out in the same pass.
  inorder_ = times();
  if (!inorder_) {
    const auto before = [](const Change& a, const Change& b) { return a.tick < b.tick; };
    if (owned_.data() != list_) owned_.assign(list_, list_ + count_);
    std::stable_sort(owned_.begin(), owned_.end(), before);
    list_ = owned_.data();
    times();
  }
}

bool Timeline::times() {
  const int64_t division = unitsperbeat_;
  int64_t* const startus = startus_.get();
  uint16_t* const fractions = fractions_.get();
  int64_t* const rounded = rounded_.get();
  // A fraction of half a microsecond or more rounds up.
  const int64_t half = (division + 1) / 2;
  uint64_t tick = 0;
  int64_t us = 0, fraction = 0, tempo = 500000;
  int64_t nearest = 0;  // us rounded with its fraction
  for (size_t n = 0; n < count_; ++n) {
    const Change& change = list_[n];
    if (change.tick < tick) return false;
    const uint64_t ticks = change.tick - tick;
    // Several changes at one tick (as of many files that set the tempo
    // again and again) take no time between them.
    if (ticks == 0) {
    } else if (ticks < (uint64_t{1} << 38) &&
               static_cast<uint64_t>(tempo) < (uint64_t{1} << 24) && us < (int64_t{1} << 62)) {
      // Mostly a step below 2^38 ticks at a tempo below 2^24 (as every
      // tempo event's) from a time below 2^62 us: then one division, with
      // no sum that could reach INT64_MAX; and mostly a product below 2^32,
      // for a 32-bit division, which the processor does several times
      // faster.
      const uint64_t product = ticks * static_cast<uint64_t>(tempo);
      if (product <= UINT32_MAX) {
        const uint32_t p32 = static_cast<uint32_t>(product);
        const uint32_t d32 = static_cast<uint32_t>(division);
        const uint32_t q32 = p32 / d32;
        us += q32;
        fraction += p32 - q32 * d32;
      } else {
        us += static_cast<int64_t>(product / static_cast<uint64_t>(division));
        fraction += static_cast<int64_t>(product % static_cast<uint64_t>(division));
      }
      if (fraction >= division) {
        ++us;
        fraction -= division;
      }
      nearest = us + (fraction >= half ? 1 : 0);
    } else {
      int64_t more, morefraction;
      span(ticks, tempo, division, more, morefraction);
      us = addus(us, more);
      fraction += morefraction;
      if (fraction >= division) {
        us = addus(us, 1);
        fraction -= division;
      }
      nearest = addus(us, us != MAXUS && fraction >= half ? 1 : 0);
    }
    startus[n] = us;
    fractions[n] = static_cast<uint16_t>(fraction);
    rounded[n] = nearest;
    tick = change.tick;
    tempo = change.usperquarter;
  }
  return true;
}

int64_t Timeline::microseconds(uint64_t tick) const {
  if (unitsperbeat_ > 0) {
    const size_t upto = changesupto(tick);
    uint64_t from = 0;
    uint64_t tempo = 500000;
    int64_t us = 0;
    uint64_t fraction = 0;
    if (upto > 0) {
      // At a change (as of each tempo event) its own time.
      const Change& change = list_[upto - 1];
      if (change.tick == tick) return rounded_[upto - 1];
      from = change.tick;
      tempo = static_cast<uint64_t>(static_cast<int64_t>(change.usperquarter));
      us = startus_[upto - 1];
      fraction = fractions_[upto - 1];
    }
    const uint64_t ticks = tick - from;
    const uint64_t division = static_cast<uint64_t>(unitsperbeat_);
    // Mostly a step below 2^38 ticks at a tempo below 2^24 from a time below
    // 2^62 us, as in build(): the units of the step and the fraction before
    // it [1/division us] taken by one division, which rounds them as well
    // (a fraction of half a microsecond or more rounds up).
    if (ticks < (uint64_t{1} << 38) && tempo < (uint64_t{1} << 24) && us < (int64_t{1} << 62)) {
      const uint64_t units = ticks * tempo + fraction + (division - (division + 1) / 2);
      if (units <= UINT32_MAX) {
        return us + static_cast<uint32_t>(units) / static_cast<uint32_t>(division);
      }
      return us + static_cast<int64_t>(units / division);
    }
    int64_t whole, rest;
    after(upto, tick, whole, rest);
    return addus(whole, 2 * rest >= unitsperbeat_ ? 1 : 0);
  }
  if (!timed_) return 0;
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

size_t Timeline::changesupto(uint64_t tick) const {
  const Change* const list = list_;
  const size_t count = count_;
  size_t k = hint_;
  if (k > 0 && list[k - 1].tick > tick) {
    k = 0;  // before the last answer: searched from the start
  } else {
    // A few steps forward, then a search of the rest.
    for (int steps = 0; steps < 4; ++steps) {
      if (k == count || list[k].tick > tick) {
        hint_ = k;
        return k;
      }
      ++k;
    }
  }
  const Change* const found = std::upper_bound(
      list + k, list + count, tick, [](uint64_t t, const Change& c) { return t < c.tick; });
  hint_ = static_cast<size_t>(found - list);
  return hint_;
}

void Timeline::exact(uint64_t tick, int64_t& us, int64_t& fraction) const {
  TONVIA_CHECK_IN("QUAVLIST", unitsperbeat_ > 0);
  after(changesupto(tick), tick, us, fraction);
}

void Timeline::after(size_t upto, uint64_t tick, int64_t& us, int64_t& fraction) const {
  const int64_t division = unitsperbeat_;
  // From the last change at or before tick; at a change its own time.
  uint64_t from = 0;
  int64_t tempo = 500000;
  us = 0;
  fraction = 0;
  if (upto > 0) {
    const Change& change = list_[upto - 1];
    us = startus_[upto - 1];
    fraction = fractions_[upto - 1];
    if (change.tick == tick) return;
    from = change.tick;
    tempo = change.usperquarter;
  }
  int64_t more, morefraction;
  span(tick - from, tempo, division, more, morefraction);
  us = addus(us, more);
  fraction += morefraction;  // below 2 * division
  if (fraction >= division) {
    us = addus(us, 1);
    fraction -= division;
  }
}
