// Times of ticks in one sequence: the tempo changes of its tracks in time
// order, from 500000 microseconds per quarter note, or an SMPTE division,
// in which the tempo does not count. Exact in 64-bit integers.
#ifndef QUAVLIST_TIMELINE_H
#define QUAVLIST_TIMELINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tonvia/check.h"

class Timeline {
 public:
  // A tempo change: from tick on, usperquarter microseconds a quarter note.
  struct Change {
    uint64_t tick;
    int32_t usperquarter;
    // The track the change came from, where the caller keeps it; the
    // Timeline does not read it.
    int32_t track = 0;
  };
  // changes in any order; at one tick the last of them holds.
  Timeline(int16_t unitsperbeat, std::vector<Change> changes);
  // The same for count changes at changes, which outlive the Timeline:
  // taken where they stand when they come in time order (no copy), else
  // copied and sorted.
  Timeline(int16_t unitsperbeat, const Change* changes, size_t count);
  // It may point into its own storage: moved, not copied.
  Timeline(Timeline&&) = default;
  Timeline& operator=(Timeline&&) = default;
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  // The division gives time: not 0 ticks per quarter note nor 0 frames.
  bool timed() const { return timed_; }
  // The time of tick in whole microseconds, rounded to the nearest; it
  // stops at INT64_MAX.
  int64_t microseconds(uint64_t tick) const;
  // With a division of ticks per quarter note: the exact time of tick, in
  // whole microseconds (stopping at INT64_MAX) and the fraction
  // [1/unitsperbeat us], below unitsperbeat.
  void exact(uint64_t tick, int64_t& us, int64_t& fraction) const;
  // With a division of ticks per quarter note and the changes given in
  // time order already: change n is the n-th given, and atchange(n) the
  // time of its tick as microseconds() gives it.
  bool inorder() const { return inorder_; }
  int64_t atchange(size_t n) const {
    TONVIA_CHECK_IN("QUAVLIST", inorder_ && n < count_);
    return rounded_[n];
  }
  // The same for all of them at once: atchanges()[n] is atchange(n).
  const int64_t* atchanges() const {
    TONVIA_CHECK_IN("QUAVLIST", inorder_);
    return rounded_.get();
  }

 private:
  // Takes the changes at list_ (or sorts a copy of them into owned_) and
  // works out the time at each.
  void build();
  // Works out the time at each change of list_ in its order; false (and
  // the times not all written) when a change comes before the one before
  // it.
  bool times();
  // The number of changes at or before tick. Looked for from the last
  // answer first, so that ticks asked for in rising order cost a step each
  // and not a search.
  size_t changesupto(uint64_t tick) const;
  // exact() for the given number of changes at or before tick.
  void after(size_t upto, uint64_t tick, int64_t& us, int64_t& fraction) const;

  int16_t unitsperbeat_;
  bool timed_;
  bool inorder_;
  // The changes in time order: the caller's, or owned_.
  const Change* list_;
  size_t count_;
  std::vector<Change> owned_;
  // The time at each change in whole microseconds, and its fraction
  // [1/unitsperbeat us].
  // Each written once by build(), with no zeros written first.
  std::unique_ptr<int64_t[]> startus_;
  std::unique_ptr<uint16_t[]> fractions_;  // below unitsperbeat_, at most 32767
  // The time at each change rounded to the nearest microsecond, stopping at
  // INT64_MAX (the changes of one tick have the same time, as none passes
  // between them).
  std::unique_ptr<int64_t[]> rounded_;
  // The last answer of changesupto(). A Timeline is used by one thread.
  mutable size_t hint_;
};

#endif
