// The time step of the track loop: the milliseconds and their remainder
// advanced by a delta time that is no large pause exactly as
// MidiReader::advancetime() does, with the whole and fractional
// milliseconds per tick computed once per tempo and divisor. A short delta
// divides its fractions by a multiply with the divisor's reciprocal and one
// correction; a long one (1000 ticks up to the large-pause limit) takes the
// whole and fractional milliseconds of its ticks, divided once for the last
// long delta seen and kept, and one correction.
#ifndef TONVIA_TIMESTEP_H
#define TONVIA_TIMESTEP_H

#include <cstdint>

namespace tonvia {

class TimeStep {
 public:
  // The fewest ticks that are a large pause whatever the tempo: 2^24.
  static constexpr uint32_t LARGETICKS = 0x1000000;
  // The fewest ticks of the limit where the step applies: every delta of
  // one byte is then below it.
  static constexpr uint32_t LEASTLIMIT = 128;

  // Advances ms and remainder by ticks at tempo [microseconds per quarter
  // note] and divisor (ticks per quarter note * 1000), as advancetime()
  // would; false, with nothing changed, where this step does not apply: a
  // delta of 0 or one that may be a large pause (2^24 ticks or more, or an
  // hour or more), a divisor below 64 or above 32767000, a tempo at which
  // fewer than 128 ticks may be an hour, or a remainder that is not a
  // fraction of a millisecond.
  bool advance(uint32_t ticks, int32_t& ms, int32_t& remainder, int32_t tempo, int32_t divisor) {
    const uint32_t units = static_cast<uint32_t>(remainder);
    if (!setfor(tempo, divisor) || ticks == 0 || units >= divisorunits_) return false;
    if (ticks >= limit_) {
      if (limitexact_) return false;
      exactlimit();
      if (ticks >= limit_) return false;
    }
    uint32_t newms = static_cast<uint32_t>(ms);
    uint32_t newunits = units;
    if (ticks < 1000) {
      step(ticks, newms, newunits);
    } else {
      longstep(ticks, newms, newunits);
    }
    ms = static_cast<int32_t>(newms);
    remainder = static_cast<int32_t>(newunits);
    return true;
  }

  // advance() for the tempo and divisor the step is set up for (setfor()
  // was true for them) of ticks 1 to 999 below limit() on a remainder
  // below the divisor; false, with nothing changed, for any other.
  bool quick(uint32_t ticks, int32_t& ms, int32_t& remainder) const {
    uint32_t units = static_cast<uint32_t>(remainder);
    if (ticks - 1 >= 999 || ticks >= limit_ || units >= divisorunits_) return false;
    uint32_t newms = static_cast<uint32_t>(ms);
    step(ticks, newms, units);
    ms = static_cast<int32_t>(newms);
    remainder = static_cast<int32_t>(units);
    return true;
  }

  // Sets the step up for tempo and divisor; false where it does not apply
  // (a divisor below 64 or above 32767000, or some 28 s per tick or more).
  bool setfor(int32_t tempo, int32_t divisor) {
    if (tempo != tempo_ || divisor != divisor_) setup(tempo, divisor);
    return divisorunits_ != 0;
  }
  // The divisor set up, 0 when the step does not apply.
  uint32_t divisorunits() const { return divisorunits_; }
  // Ticks below which no delta is a large pause at the set-up tempo and
  // divisor (the tempo taken as unsigned, which is never more lenient than
  // advancetime()), at least LEASTLIMIT where the step applies: 1000 until
  // a longer delta has asked for the exact limit, then the fewest ticks
  // that may be a large pause (2^24, or fewer where they last an hour).
  uint32_t limit() const { return limit_; }

  // advancetime() by ticks (1 to 999, below limit()) for the set-up tempo
  // and divisor, on a remainder below the divisor.
  void step(uint32_t ticks, uint32_t& ms, uint32_t& units) const {
    // Below 1000 divisors (2^35), so the quotient is below 1000 and the
    // estimate, which never exceeds it, is at most one below it.
    const uint64_t sum = units + static_cast<uint64_t>(fraction_) * ticks;
    uint64_t quotient = (sum * reciprocal_) >> 35;
    uint64_t rest = sum - quotient * divisorunits_;
    if (rest >= divisorunits_) {
      ++quotient;
      rest -= divisorunits_;
    }
    ms += whole_ * ticks + static_cast<uint32_t>(quotient);
    units = static_cast<uint32_t>(rest);
  }

  // advancetime() by ticks (1000 or more, below limit()) for the set-up
  // tempo and divisor, on a remainder below the divisor. The ticks' own
  // whole and fractional milliseconds are those of the last long delta when
  // it had as many ticks; the remainder adds less than one divisor to the
  // fraction, so one correction completes the division.
  void longstep(uint32_t ticks, uint32_t& ms, uint32_t& units) {
    if (ticks != longticks_) {
      // Below 2^24 ticks and a fraction below 2^25: the product fits 64
      // bits. The ticks last less than an hour, so their whole
      // milliseconds fit 32 bits.
      const uint64_t fractions = static_cast<uint64_t>(fraction_) * ticks;
      longticks_ = ticks;
      longms_ = whole_ * ticks + static_cast<uint32_t>(fractions / divisorunits_);
      longunits_ = static_cast<uint32_t>(fractions % divisorunits_);
    }
    uint32_t rest = units + longunits_;
    uint32_t newms = ms + longms_;
    if (rest >= divisorunits_) {
      ++newms;
      rest -= divisorunits_;
    }
    ms = newms;
    units = rest;
  }

 private:
  // Set up anew for each change of the tempo: what depends on the divisor
  // alone is kept while the divisor stays (a tempo map changes the tempo
  // alone).
  void setup(int32_t tempo, int32_t divisor) {
    if (divisor != divisor_) setdivisor(divisor);
    tempo_ = tempo;
    longticks_ = 0;
    // Deltas that last an hour or more are large pauses that advancetime()
    // reports: ticks * tempo >= 3600000 * divisor, the tempo taken as
    // unsigned. Where 999 ticks are less, 1000 is a limit that needs no
    // division, and most tempos never see a longer delta; else the exact
    // limit at once. Where even 128 ticks may last an hour (some 28 s per
    // tick) the step does not apply, nor for a divisor out of range. Every
    // step advances by less than an hour.
    const uint32_t utempo = static_cast<uint32_t>(tempo);
    if (utempo < shorttempos_) {
      limit_ = 1000;
      limitexact_ = false;
    } else {
      divisorunits_ = 0;
      if (!reciprocal_) {
        limit_ = 0;
        return;
      }
      exactlimit();
      if (limit_ < LEASTLIMIT) {
        limit_ = 0;
        return;
      }
    }
    divisorunits_ = static_cast<uint32_t>(divisor);
    whole_ = utempo / divisorunits_;
    fraction_ = utempo % divisorunits_;
  }

  // What depends on the divisor alone. The largest divisor a 16-bit
  // division gives is 32767000; from 64 on, 2^35 / divisor is an estimate of
  // the reciprocal that errs by less than 1 in the quotient. The tempos
  // below shorttempos_ are those at which 999 ticks last less than an hour:
  // 999 * tempo < 3600000 * divisor. Out of range, neither.
  void setdivisor(int32_t divisor) {
    divisor_ = divisor;
    if (divisor < 64 || divisor > 32767000) {
      reciprocal_ = 0;
      shorttempos_ = 0;
      return;
    }
    reciprocal_ = (static_cast<uint64_t>(1) << 35) / static_cast<uint32_t>(divisor);
    shorttempos_ = (UINT64_C(3600000) * static_cast<uint32_t>(divisor) - 1) / 999 + 1;
  }

  // Sets limit_ to the fewest ticks that may be a large pause.
  void exactlimit() {
    const uint32_t utempo = static_cast<uint32_t>(tempo_);
    const uint64_t hour = UINT64_C(3600000) * static_cast<uint32_t>(divisor_);
    const uint64_t hourticks = utempo == 0 ? LARGETICKS : (hour + utempo - 1) / utempo;
    limit_ = hourticks < LARGETICKS ? static_cast<uint32_t>(hourticks) : LARGETICKS;
    limitexact_ = true;
  }

  int32_t tempo_ = 0;
  int32_t divisor_ = 0;
  uint32_t divisorunits_ = 0;  // the divisor, 0 where this step does not apply
  uint32_t limit_ = 0;         // no delta below is a large pause; 0 likewise
  bool limitexact_ = false;    // limit_ is the fewest ticks that may be a large pause
  uint32_t whole_ = 0;         // whole ms per tick
  uint32_t fraction_ = 0;      // fraction per tick [1/divisor ms]
  uint64_t reciprocal_ = 0;    // 2^35 / divisor, rounded down; 0 for a divisor out of range
  uint64_t shorttempos_ = 0;   // tempos below at which 999 ticks last less than an hour
  uint32_t longticks_ = 0;     // the ticks of the last long step, 0 for none
  uint32_t longms_ = 0;        // their whole ms
  uint32_t longunits_ = 0;     // and their fraction [1/divisor ms]
};

}  // namespace tonvia

#endif
