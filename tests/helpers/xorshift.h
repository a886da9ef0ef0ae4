// A small reproducible random source for the tests that build random files:
// xorshift64 from a fixed seed, so that every run builds the same files.
#ifndef TONVIA_TEST_XORSHIFT_H
#define TONVIA_TEST_XORSHIFT_H

#include <cstdint>

namespace testing_tonvia {

class XorShift {
 public:
  explicit XorShift(uint64_t seed) : x_(seed) {}
  // A number below below (which is above 0).
  uint32_t operator()(uint32_t below) {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return static_cast<uint32_t>(x_ % below);
  }

 private:
  uint64_t x_;
};

}  // namespace testing_tonvia

#endif
