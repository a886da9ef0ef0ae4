// Runs of tempo events decoded straight from the window. The first track
// of a format 1 file may hold little but its tempo map: each event there
// is a delta and FF 51 03 with the tempo, which is taken here as
// readevent() and readmetaevent() take it, without the loop's tests for
// the events in between (none of them can change what the run relies on
// but the callback, after which it looks again).
#include <type_traits>

#include "bigendian.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

// The bytes a run needs held from a delta on: the longest delta (4 bytes)
// and the tempo event (FF 51 03 and three bytes).
constexpr int32_t TEMPOEVENT = 10;
// The fewest ticks that are a large pause whatever the tempo, and the
// milliseconds of an hour, that make a large pause at the tempo in force.
constexpr uint32_t LARGEDELTA = 0x1000000;
constexpr uint64_t LARGEMS = 3600000;

}  // namespace

int32_t MidiReader::readtempos(int32_t end, int64_t high) {
  const uint8_t* const window = buffer_;
  const int32_t windowstart = bufstart_;
  const int64_t heldend = heldend_;
  const uint16_t options = options_;
  const int32_t divisor = timedivisor_;
  // Raw meta events go to their own callbacks; without a positive divisor
  // the time is the loop's to step.
  if (pos_ < windowstart || divisor <= 0 || (options & (RAWSYSTEM | RAWMETA))) return 0;
  const uint32_t units = static_cast<uint32_t>(divisor);  // per ms
  // The units of an hour: a delta that lasts as long is a large pause.
  const uint64_t hour = LARGEMS * units;
  // A class that reads no time needs the tempo for the large pauses only.
  const bool timed = !(keptmembers() & READSNOTIMES);
  // The last delta start the run takes: its event held whole, before the
  // chunk's end and the next percentage.
  int64_t last = heldend - TEMPOEVENT;
  if (end - 1 < last) last = end - 1;
  if (high - 1 < last) last = high - 1;
  const int16_t known = percent_;
  // Below safe ticks a delta is no large pause at any tempo of three bytes
  // (below 2^24): it lasts less than 2^24 ticks and, at such a tempo, less
  // than an hour. Only a longer delta, or a tempo in force that is not one
  // of three bytes, takes the exact tests.
  const uint64_t bound = hour >> 24;
  const uint32_t safe = bound < LARGEDELTA ? static_cast<uint32_t>(bound) : LARGEDELTA;
  // The first track read for a class that reads no time: its tempo events
  // bound the tempo and are counted, as notetempo() takes them; the run's
  // count is that of the events counted there.
  const bool noting = temporecord_ && lazymap_ == LAZYFIRST;
  const uint32_t noted = mapevents_;
  int32_t taken = 0;
  if (pos_ > last) return 0;
  // The loop walks a pointer into the window; the position is worked out
  // for each event from it (the callbacks may look at pos_ and eventstart_).
  // Taking whether the times are stepped and whether the first track's
  // tempos are noted as constants gives each case a loop without the tests
  // of the others.
  const auto loop = [&](auto timedcase, auto notingcase) {
    constexpr bool TIMED = decltype(timedcase)::value;
    constexpr bool NOTING = decltype(notingcase)::value;
    const uint8_t* p = window + (pos_ - windowstart);
    const uint8_t* const lastp = window + (last - windowstart);
    while (p <= lastp) {
      uint32_t delta = p[0];
      uint8_t n = 1;
      if (delta & 0x80) {
        delta &= 0x7F;
        while ((p[n - 1] & 0x80) && n < 4) delta = delta * 128 + (p[n++] & 0x7F);
      }
      const uint8_t* const e = p + n;
      // FF 51 03 and the tempo's first byte, then the tempo's three bytes:
      // both held, as the run stops TEMPOEVENT bytes before the held end.
      if ((bigendian32(e) >> 8) != 0xFF5103u) break;
      if (delta != 0) {
        // As the loop steps it: the ticks with their wraps, the time in one
        // division (below 2^24 ticks at a tempo below 2^31, the units fit 64
        // bits with the remainder), and the wraps of the milliseconds. A
        // delta that reaches the next change of the first track's map, or
        // that may be a large pause, is the loop's to take.
        const uint32_t before = static_cast<uint32_t>(ticks_);
        const uint32_t after = before + delta;
        const uint32_t tempo = static_cast<uint32_t>(tempo_);
        if (after >= nexttempotick_) break;
        if (delta >= safe || tempo >= 0x1000000u) {
          if (delta >= LARGEDELTA || tempo_ < 0) break;
          if (static_cast<uint64_t>(delta) * tempo >= hour) break;
        }
        if (TIMED) {
          const uint64_t total =
              static_cast<uint32_t>(timeremainder_) + static_cast<uint64_t>(delta) * tempo;
          uint64_t whole;
          uint32_t rest;
          if (total <= UINT32_MAX) {
            // Most steps: a 32-bit division, several times faster.
            const uint32_t t32 = static_cast<uint32_t>(total);
            whole = t32 / units;
            rest = t32 - static_cast<uint32_t>(whole) * units;
          } else {
            whole = total / units;
            rest = static_cast<uint32_t>(total % units);
          }
          const uint64_t ms = static_cast<uint32_t>(timems_) + whole;
          timeremainder_ = static_cast<int32_t>(rest);
          timems_ = static_cast<int32_t>(static_cast<uint32_t>(ms));
          timewraps_ += static_cast<uint32_t>(ms >> 32);
        }
        ticks_ = static_cast<int32_t>(after);
        tickwraps_ += after < before ? 1u : 0u;
      }
      const int32_t microseconds = static_cast<int32_t>(bigendian32(e + 2) & 0xFFFFFFu);
      const int32_t start = windowstart + static_cast<int32_t>(e - window);
      const int32_t pos = start + 6;
      eventstart_ = start;
      varlength_ = 1;
      pos_ = pos;
      tempo_ = microseconds;
      if (NOTING) {
        if (static_cast<uint32_t>(microseconds) > maptempo_) maptempo_ = static_cast<uint32_t>(microseconds);
      } else if (temporecord_) {
        recordtempo(microseconds);
      }
      tempo(microseconds);
      // Decoding resumes after the event whatever the callback did with the
      // position.
      pos_ = pos;
      if (NOTING) {
        ++mapevents_;
      } else {
        ++taken;
      }
      if (abort_ || trackend_ || percent_ != known || options_ != options ||
          timedivisor_ != divisor || buffer_ != window || bufstart_ != windowstart ||
          heldend_ != heldend) {
        break;
      }
      p = e + 6;
    }
  };
  using yes = std::true_type;
  using no = std::false_type;
  if (noting) {
    if (timed) loop(yes(), yes()); else loop(no(), yes());
  } else {
    if (timed) loop(yes(), no()); else loop(no(), no());
  }
  if (noting) taken = static_cast<int32_t>(mapevents_ - noted);
  return taken;
}

}  // namespace tonvia
