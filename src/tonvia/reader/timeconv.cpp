// Time bookkeeping: milliseconds next to ticks with an exact remainder, and
// conversions between ticks and time for derived classes.
#include "tonvia/check.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

constexpr uint32_t LARGEDELTA = 0x1000000;  // 2^24 ticks
constexpr int64_t LARGEMS = 3600000;        // one hour [ms]

}  // namespace

bool MidiReader::largedelta(uint32_t ticks) const {
  if (ticks >= LARGEDELTA) return true;
  if (timedivisor_ <= 0 || tempo_ <= 0) return false;
  // The pause at the tempo in force, exactly: ticks * tempo / timedivisor_
  // ms is an hour or more. Below 2^32 * 2^31, the product fits 64 bits, and
  // an hour of ms times a divisor below 2^31 does as well.
  return static_cast<int64_t>(ticks) * tempo_ >= LARGEMS * timedivisor_;
}

void MidiReader::advancetime(uint32_t ticks, int32_t& ms, int32_t& remainder) {
  if (ticks == 0) return;
  // Reported once, then the time advances by the whole delta like any other:
  // the events after the pause are read as usual.
  // Where a later track is timed at a bound of the tempo (see
  // readsnotimes()), a pause at the bound is judged again at the tempo in
  // force.
  if (largedelta(ticks) && (lazymap_ != LAZYLATER || lazylarge(ticks))) {
    largepause(static_cast<int32_t>(ticks));
  }
  steptime(ticks, ms, remainder);
}

void MidiReader::steptime(uint32_t ticks, int32_t& ms, int32_t& remainder) {
  if (ticks == 0 || timedivisor_ == 0) return;
  // Unsigned throughout, so the time wraps at 2^32 ms instead of
  // overflowing; the sum is formed in 64 bits (below 2^32 + 2^32 * 2^32),
  // and the wraps of the reader's own time are counted.
  const uint32_t divisor = static_cast<uint32_t>(timedivisor_);
  const uint32_t tempo = static_cast<uint32_t>(tempo_);
  if ((ticks | tempo) < 0x80000000u) {
    // Both below 2^31: the units of all ticks at once fit 64 bits with the
    // remainder, and one division gives what the two below give.
    const uint64_t units =
        static_cast<uint32_t>(remainder) + static_cast<uint64_t>(ticks) * tempo;
    const uint64_t newms = static_cast<uint32_t>(ms) + units / divisor;
    remainder = static_cast<int32_t>(static_cast<uint32_t>(units % divisor));
    ms = static_cast<int32_t>(static_cast<uint32_t>(newms));
    if (&ms == &timems_) timewraps_ += static_cast<uint32_t>(newms >> 32);
    return;
  }
  const uint32_t q = tempo / divisor;  // whole ms per tick
  const uint32_t r = tempo % divisor;  // fraction per tick [1/divisor ms]
  uint64_t newms = static_cast<uint32_t>(ms) + static_cast<uint64_t>(q) * ticks;
  if (r != 0) {
    // The fractions of all ticks at once: r and ticks are below 2^32 and
    // the remainder below the divisor, so the sum fits 64 bits and the
    // result equals adding tick by tick.
    const uint64_t units = static_cast<uint32_t>(remainder) + static_cast<uint64_t>(r) * ticks;
    newms += units / divisor;
    remainder = static_cast<int32_t>(static_cast<uint32_t>(units % divisor));
  }
  ms = static_cast<int32_t>(static_cast<uint32_t>(newms));
  if (&ms == &timems_) timewraps_ += static_cast<uint32_t>(newms >> 32);
}

uint32_t MidiReader::tickstotime(uint32_t ticks, uint32_t msperbeat) {
  TONVIA_CHECK(unitsperbeat_ != 0);
  // The division as the unsigned value it converts to.
  const uint32_t division = static_cast<uint32_t>(static_cast<int32_t>(unitsperbeat_));
  // Dividing the larger argument first keeps the product within 32 bits.
  if (ticks >= msperbeat) return ticks / division * msperbeat;
  return msperbeat / division * ticks;
}

uint32_t MidiReader::timetoticks(uint32_t time, uint32_t msperbeat) {
  TONVIA_CHECK(unitsperbeat_ != 0);
  TONVIA_CHECK(msperbeat > 0);
  uint32_t division = static_cast<uint32_t>(static_cast<int32_t>(unitsperbeat_));
  // Common factors of two first, so that less precision is lost.
  while (!(msperbeat & 1)) {
    if (!(division & 1)) {
      division >>= 1;
    } else if (!(time & 1)) {
      time >>= 1;
    } else {
      break;
    }
    msperbeat >>= 1;
  }
  if (time >= 65536) return time / msperbeat * division;
  return time * division / msperbeat;
}

int32_t MidiReader::ticksattime(int32_t ms, int32_t remainder) {
  TONVIA_CHECK(tempo_ > 0);
  const bool forward = timems_ < ms || (timems_ == ms && timeremainder_ <= remainder);
  int64_t distancems =
      forward ? static_cast<int64_t>(ms) - timems_ : static_cast<int64_t>(timems_) - ms;
  int64_t distanceunits = forward ? static_cast<int64_t>(remainder) - timeremainder_
                                  : static_cast<int64_t>(timeremainder_) - remainder;
  if (distanceunits < 0) {
    distanceunits += timedivisor_;
    distancems -= 1;
  }
  // Below 2^33 * 2^25 in magnitude, so the product fits 64 bits.
  const int64_t count = (distancems * timedivisor_ + distanceunits) / tempo_;
  const uint32_t ticks = static_cast<uint32_t>(static_cast<uint64_t>(count));
  const uint32_t now = static_cast<uint32_t>(ticks_);
  return static_cast<int32_t>(forward ? now + ticks : now - ticks);
}

}  // namespace tonvia
