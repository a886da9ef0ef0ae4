// Shared by the reader's tests: one-track files and the calls they give.
#ifndef TONVIA_TEST_READER_CASES_H
#define TONVIA_TEST_READER_CASES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "recorder.h"

namespace testing_tonvia {

using Lines = std::vector<std::string>;

// Format 0, one track, 96 ticks per quarter note, around the events.
inline Bytes onetrack(const Bytes& events) { return cat({mthd(0, 1, 96), mtrk(events)}); }

// The calls made for the events of one track: the lines after trackstart,
// without progress and without the closing trackend and endoffile. The
// events are read on the direct path and by a class with its own peek(),
// which must give the same.
struct Decoded {
  int16_t result;
  std::vector<std::string> lines;
};

inline Decoded decode(const Bytes& events, uint16_t options = 0,
                      uint8_t mode = tonvia::READWINDOW) {
  Reading reading = readbothpaths(onetrack(events), options, mode, false);
  Decoded out{reading.result, {}};
  bool intrack = false;
  for (const std::string& line : reading.log) {
    if (!intrack) {
      intrack = line.rfind("trackstart ", 0) == 0;
    } else if (line != "trackend 1" && line != "endoffile") {
      out.lines.push_back(line);
    }
  }
  return out;
}

// A whole file and what reading it gives.
struct ReadCase {
  const char* name;
  Bytes file;
  int16_t result;  // read()'s result
  Lines log;       // every line of the read
};

// Reads the case's file in window mode, progress logged or not, on the
// direct path and by a class with its own peek(), and compares the result
// and the log.
inline void checkread(const ReadCase& c, bool logprogress) {
  SCOPED_TRACE(c.name);
  Reading reading = readbothpaths(c.file, 0, tonvia::READWINDOW, logprogress);
  EXPECT_EQ(reading.result, c.result) << c.name;
  EXPECT_EQ(reading.log, c.log) << c.name;
}

}  // namespace testing_tonvia

#endif
