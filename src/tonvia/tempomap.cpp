// The tempo in force in each track. A format 1 file keeps its tempo map in
// the first track: while that track is read, its tempo changes are recorded
// with their ticks; every later track starts at 500000 microseconds per
// quarter note and takes each recorded change when its own ticks reach it
// (its own tempo events act as well, until the next recorded change). A
// format 2 file holds independent sequences: each track starts at 500000.
// In format 0 the tempo simply follows the events as read.
//
// The map costs 8 bytes per change of the tempo in the first track: a file
// with a million tempo changes takes 8 MB, and every tempo event takes at
// least 7 bytes of the file, so the map never grows beyond 8/7 of the file's
// size. Real files hold a few hundred changes at most.
#include <cstdint>
#include <cstdlib>

#include "tonvia/reader.h"

namespace tonvia {

namespace {

constexpr int32_t DEFAULTTEMPO = 500000;
constexpr uint32_t FIRSTCAPACITY = 64;  // pairs of the first allocation

}  // namespace

void MidiReader::starttempo(int16_t track) {
  temporecord_ = false;
  tempoindex_ = 0;
  nexttempotick_ = UINT32_MAX;
  if (format_ == 2) {
    tempo_ = DEFAULTTEMPO;
  } else if (format_ == 1) {
    tempo_ = DEFAULTTEMPO;
    if (track == 1) {
      tempocount_ = 0;
      temporecord_ = true;
    } else {
      // Changes at tick 0 are in force from the start; the next one is
      // taken by followtempo() when the ticks reach it.
      while (tempoindex_ < tempocount_ && tempomap_[2 * tempoindex_] == 0) {
        tempo_ = static_cast<int32_t>(tempomap_[2 * tempoindex_ + 1]);
        ++tempoindex_;
      }
      if (tempoindex_ < tempocount_) nexttempotick_ = tempomap_[2 * tempoindex_];
    }
  }
}

void MidiReader::recordtempo(int32_t microseconds) {
  const uint32_t tick = static_cast<uint32_t>(ticks_);
  const uint32_t tempo = static_cast<uint32_t>(microseconds);
  if (tempocount_ > 0) {
    uint32_t* last = tempomap_ + 2 * (tempocount_ - 1);
    if (tick < last[0]) {
      // The ticks have wrapped past 2^32: the map ends with what it holds.
      temporecord_ = false;
      return;
    }
    if (tick == last[0]) {
      last[1] = tempo;  // the last change at one tick is the one in force
      return;
    }
    if (last[1] == tempo) return;  // no change
  } else if (tempo == static_cast<uint32_t>(DEFAULTTEMPO)) {
    return;  // no change from the start
  }
  if (tempocount_ == tempocapacity_) {
    // Doubled; beyond what 32-bit counts and sizes hold, or when memory
    // runs out, the map ends with what it holds.
    const uint32_t capacity = tempocapacity_ == 0 ? FIRSTCAPACITY : tempocapacity_ * 2;
    const size_t bytes = static_cast<size_t>(capacity) * 2 * sizeof(uint32_t);
    const bool fits = capacity > tempocapacity_ &&
                      static_cast<uint64_t>(capacity) * 2 * sizeof(uint32_t) <= SIZE_MAX;
    void* grown = fits ? std::realloc(tempomap_, bytes) : nullptr;
    if (!grown) {
      temporecord_ = false;
      return;
    }
    tempomap_ = static_cast<uint32_t*>(grown);
    tempocapacity_ = capacity;
  }
  tempomap_[2 * tempocount_] = tick;
  tempomap_[2 * tempocount_ + 1] = tempo;
  ++tempocount_;
}

void MidiReader::followtempo(uint32_t ticks) {
  // The pause is judged once, at the tempo in force at its start.
  if (largedelta(ticks)) largepause(static_cast<int32_t>(ticks));
  const uint32_t end = static_cast<uint32_t>(ticks_);
  uint32_t at = end - ticks;
  while (tempoindex_ < tempocount_ && tempomap_[2 * tempoindex_] <= end) {
    const uint32_t tick = tempomap_[2 * tempoindex_];
    if (tick > at) {
      steptime(tick - at, timems_, timeremainder_);
      at = tick;
    }
    tempo_ = static_cast<int32_t>(tempomap_[2 * tempoindex_ + 1]);
    ++tempoindex_;
  }
  steptime(end - at, timems_, timeremainder_);
  nexttempotick_ = tempoindex_ < tempocount_ ? tempomap_[2 * tempoindex_] : UINT32_MAX;
}

}  // namespace tonvia
