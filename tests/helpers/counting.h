// A reader of class Base (MidiReader or a class derived from it) that counts
// its reports instead of printing them, for reads whose log does not matter.
#ifndef TONVIA_TEST_COUNTING_H
#define TONVIA_TEST_COUNTING_H

#include <cstdint>
#include <cstdio>

#include "tonvia/stream.h"

namespace testing_tonvia {

template <class Base>
class Counting : public Base {
 public:
  explicit Counting(const char* filename, FILE* file = nullptr, uint8_t mode = tonvia::READWINDOW)
      : Base(filename, file, mode) {}
  Counting(const uint8_t* data, int32_t length) : Base(data, length) {}

  void setoptions(uint16_t options) { this->options_ = options; }
  void error(const char*) override { ++errors; }
  void warning(const char*) override { ++warnings; }

  int errors = 0;    // error() calls so far
  int warnings = 0;  // warning() calls so far
};

}  // namespace testing_tonvia

#endif
