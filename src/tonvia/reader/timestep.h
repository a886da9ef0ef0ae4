// The time step of the track loop: the milliseconds and their remainder
// advanced by a short delta time exactly as MidiReader::advancetime() does,
// with the whole and fractional milliseconds per tick computed once per
// tempo and divisor, and the division of the fractions done by a multiply
// with the divisor's reciprocal and one correction.
#ifndef TONVIA_TIMESTEP_H
#define TONVIA_TIMESTEP_H

#include <cstdint>

namespace tonvia {

class TimeStep {
 public:
  // Advances ms and remainder by ticks at tempo [microseconds per quarter
  // note] and divisor (ticks per quarter note * 1000), as advancetime()
  // would; false, with nothing changed, where this step does not apply: a
  // delta of 0 or of 1000 ticks and more (which may be a large pause), a
  // divisor below 64 or above 32767000, a tempo at which 999 ticks may be
  // an hour, or a remainder that is not a fraction of a millisecond.
  bool advance(uint32_t ticks, int32_t& ms, int32_t& remainder, int32_t tempo, int32_t divisor) {
    const uint32_t units = static_cast<uint32_t>(remainder);
    if (!setfor(tempo, divisor) || ticks - 1 >= 999 || units >= divisorunits_) return false;
    uint32_t newms = static_cast<uint32_t>(ms);
    uint32_t newunits = units;
    step(ticks, newms, newunits);
    ms = static_cast<int32_t>(newms);
    remainder = static_cast<int32_t>(newunits);
    return true;
  }

  // Sets the step up for tempo and divisor; false where it does not apply
  // (a divisor below 64 or above 32767000, or some 3.6 s per tick or more).
  bool setfor(int32_t tempo, int32_t divisor) {
    if (tempo != tempo_ || divisor != divisor_) setup(tempo, divisor);
    return divisorunits_ != 0;
  }
  // The divisor set up, 0 when the step does not apply.
  uint32_t divisorunits() const { return divisorunits_; }

  // advancetime() by ticks (1 to 999) for the set-up tempo and divisor, on
  // a remainder below the divisor.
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

 private:
  void setup(int32_t tempo, int32_t divisor) {
    tempo_ = tempo;
    divisor_ = divisor;
    // The largest divisor a 16-bit division gives is 32767000; from 64 on,
    // 2^35 / divisor is an estimate of the reciprocal that errs by less
    // than 1 in the quotient.
    if (divisor < 64 || divisor > 32767000) {
      divisorunits_ = 0;
      return;
    }
    // Nor where 999 ticks can last an hour, a large pause that
    // advancetime() reports: at some 3.6 s per tick or more, the tempo
    // taken as unsigned. A step then advances by less than an hour.
    if (999 * static_cast<uint64_t>(static_cast<uint32_t>(tempo)) >=
        UINT64_C(3600000) * static_cast<uint32_t>(divisor)) {
      divisorunits_ = 0;
      return;
    }
    divisorunits_ = static_cast<uint32_t>(divisor);
    whole_ = static_cast<uint32_t>(tempo) / divisorunits_;
    fraction_ = static_cast<uint32_t>(tempo) % divisorunits_;
    reciprocal_ = (static_cast<uint64_t>(1) << 35) / divisorunits_;
  }

  int32_t tempo_ = 0;
  int32_t divisor_ = 0;
  uint32_t divisorunits_ = 0;  // the divisor, 0 where this step does not apply
  uint32_t whole_ = 0;         // whole ms per tick
  uint32_t fraction_ = 0;      // fraction per tick [1/divisor ms]
  uint64_t reciprocal_ = 0;    // 2^35 / divisor, rounded down
};

}  // namespace tonvia

#endif
