// Two small files of our own that hold most of what real files hold: track
// names, bank selects and programs, controllers, a GS reset and other system
// exclusive messages, text and lyrics, notes in running status. The tests
// that sweep damage through the reader and the tool use them, so that a
// checkout without the corpus of real files still runs those sweeps.
#ifndef TONVIA_TEST_SAMPLES_H
#define TONVIA_TEST_SAMPLES_H

#include <ostream>
#include <string>
#include <vector>

#include "bytes.h"

namespace testing_tonvia {

struct Sample {
  std::string name;  // an identifier: letters, digits and '_'
  Bytes bytes;
};

// Test names and messages show a sample by its name.
inline void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.name; }

// A format-0 file with one track on three channels, and a format-1 file
// with a tempo track and three one-channel tracks.
Bytes sampleformat0();
Bytes sampleformat1();

// Both, named "format0" and "format1".
std::vector<Sample> samples();

}  // namespace testing_tonvia

#endif
