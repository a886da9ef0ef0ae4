// The event loop of a track chunk: progress, delta times, ticks and time,
// and the events. Where the class keeps the reader's own peek() and
// readevent(), the delta time and channel message that the window holds are
// decoded here at once; everything else, and every event of any other
// class, takes the exact step, every byte through peek() and every call.
#include "channelmessage.h"
#include "statustable.h"
#include "timestep.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

// Delta times from here on are refused without decoding the event.
constexpr int32_t LARGEDELTA = 0x1000000;
// The longest event the loop decodes at once: a 4-byte delta, the status and
// 2 data bytes.
constexpr uint16_t SHORTEVENT = 7;

// The first data position whose percentage of length is percent or more:
// the smallest pos with pos * 100 / length >= percent, for length > 0.
int64_t percentstart(int64_t percent, int32_t length) { return (percent * length + 99) / 100; }

}  // namespace

int16_t MidiReader::readevents(int32_t end) {
  const int32_t length = midilength();
  // Decided once for the track: the class cannot change during a read.
  const bool direct = (kept_ & (KEEPSPEEK | KEEPSREADEVENT)) == (KEEPSPEEK | KEEPSREADEVENT);
  const bool calldelta = !(kept_ & KEEPSDELTATIME);
  TimeStep step;
  // The positions [low, high) that give the percentage last computed,
  // known: while pos_ stays within them and percent_ is known, the
  // percentage is the same and needs no division.
  int16_t known = -1;
  int64_t low = 0;
  int64_t high = 0;
  while (!trackend_ && pos_ < end) {
    if (length > 0 && !(percent_ == known && pos_ >= low && pos_ < high)) {
      // 64-bit intermediate: pos_ * 100 does not fit 32 bits for large files.
      // A meta event's declared length can move pos_ past the data; the
      // next read fails there, and the percentage stays at 100.
      int64_t scaled = static_cast<int64_t>(pos_) * 100 / length;
      int16_t percent = static_cast<int16_t>(scaled > 100 ? 100 : scaled);
      known = percent;
      low = percent >= 0 ? percentstart(percent, length) : 0;
      high = percent < 0 ? 0 : percent < 100 ? percentstart(percent + 1, length) : INT64_MAX;
      if (percent != percent_) {
        percent_ = percent;
        progress(percent);
      }
    }
    // The window is looked at anew for every event: a callback may have
    // moved it, or pos_.
    const uint8_t* q = direct ? held(pos_, SHORTEVENT) : nullptr;
    if (q) {
      int32_t delta = q[0] & 0x7F;
      uint8_t n = 1;
      while ((q[n - 1] & 0x80) && n < 4) delta = delta * 128 + (q[n++] & 0x7F);
      if (delta < LARGEDELTA) {
        varlength_ = n;
        pos_ += n;
        // Nothing has run since the window was looked at.
        bool untouched = true;
        if (calldelta) {
          deltatime(delta);
          if (abort_) return 0;
          untouched = false;
        }
        // Ticks wrap like unsigned 32-bit values instead of overflowing.
        ticks_ = static_cast<int32_t>(static_cast<uint32_t>(ticks_) + static_cast<uint32_t>(delta));
        if (delta != 0 && !step.advance(static_cast<uint32_t>(delta), timems_, timeremainder_,
                                        tempo_, timedivisor_)) {
          advancetime(static_cast<uint32_t>(delta), timems_, timeremainder_);
          untouched = false;
        }
        if (untouched) {
          const uint8_t* e = q + n;
          const bool running = e[0] < 0x80 && runningstatus_ >= 0;
          const int16_t status = running ? runningstatus_ : e[0];
          const StatusInfo info = statusinfo(status);
          if (info.kind == StatusKind::CHANNEL) {
            // readevent()'s own steps for a channel message.
            eventstart_ = pos_;
            pos_ += (running ? 0 : 1) + info.length;
            runningstatus_ = status;
            channelmessage(status, running ? e : e + 1, info.length);
            if (abort_) return 0;
            continue;
          }
        }
        if (MidiReader::readevent(end) <= 0) {
          trackend_ = false;
          return 0;
        }
        if (abort_) return 0;
        continue;
      }
    }
    int32_t delta = readvar();
    if (delta >= LARGEDELTA) {
      largepause(delta);
      trackend_ = true;
      break;
    }
    deltatime(delta);
    if (abort_) return 0;
    ticks_ = static_cast<int32_t>(static_cast<uint32_t>(ticks_) + static_cast<uint32_t>(delta));
    // A delta of 0 leaves the time as it is: no call for it.
    if (delta != 0) advancetime(static_cast<uint32_t>(delta), timems_, timeremainder_);
    int16_t used = readevent(end);
    if (used <= 0) {
      trackend_ = false;
      return 0;
    }
    if (abort_) return 0;
  }
  return 1;
}

}  // namespace tonvia
