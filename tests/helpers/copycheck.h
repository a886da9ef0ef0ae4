// Copies a file through MidiCopier into a MidiWriter and reads the copy back.
#ifndef TONVIA_TEST_COPYCHECK_H
#define TONVIA_TEST_COPYCHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "tonvia/copier.h"

namespace testing_tonvia {

// A copier whose own reports are dropped: the input of a copy may be
// damaged, and its reports are not the test's subject.
class QuietCopier : public tonvia::MidiCopier {
 public:
  explicit QuietCopier(const char* filename) : MidiCopier(filename) {}
  void setoptions(uint16_t options) { options_ = options; }
  void error(const char*) override {}
  void warning(const char*) override {}
};

struct CopyCheck {
  bool copied;                      // the copy holds at least a header
  int16_t readback;                 // read() of the copy (0 when not copied)
  std::vector<std::string> errors;  // error() messages while reading the copy back
};

// Copies input to output with the identity channel map and the reader
// option bits given; the reports of the input's read are dropped. Then reads
// output back with a plain reader and collects its error messages.
CopyCheck copyandreadback(const std::string& input, const std::string& output,
                          uint16_t options = 0);

}  // namespace testing_tonvia

#endif
