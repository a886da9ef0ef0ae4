// A reader that logs every callback as one line of text (format and the
// reader's state open to tests in recording.h), trackstart and trackend
// included.
#ifndef TONVIA_TEST_RECORDER_H
#define TONVIA_TEST_RECORDER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "recording.h"
#include "tonvia/reader.h"

namespace testing_tonvia {

class Recorder : public Recording<tonvia::MidiReader> {
 public:
  using Recording::Recording;

  void trackstart(int16_t track, int32_t length, int16_t channel) override;
  void trackend(int16_t track) override;
};

// The two ways the reader can go through a file: the direct path, where it
// takes the bytes that the window holds at once (the class declares that it
// keeps the reader's peek()), and the exact path of a class with a peek() of
// its own, which gets every request for bytes.
enum class ReadPath { DIRECT, OWNPEEK };

// A Recorder on the direct path.
class DirectRecorder : public Recorder {
 public:
  DirectRecorder(const char* filename, FILE* file = nullptr, uint8_t mode = tonvia::READWINDOW)
      : Recorder(filename, file, mode) {
    keepsreader<DirectRecorder>();
  }
};

// A Recorder whose peek() passes every request on to the reader's own.
class PeekingRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  uint8_t* peek(uint16_t count) override { return Recorder::peek(count); }
};

// A Recorder on a temporary file holding bytes, opened but not yet read. The
// file name stays valid until the program ends.
std::unique_ptr<Recorder> openbytes(const Bytes& bytes, uint8_t mode = tonvia::READWINDOW);
// The same with the whole file held in one buffer (mode 1).
std::unique_ptr<Recorder> openwhole(const Bytes& bytes);

// What one read() gave.
struct Reading {
  int16_t result;                // read()'s result
  std::vector<std::string> log;  // the Recorder's lines
  uint8_t kept;                  // the KEEPS... bits the read relied on
  std::string text() const;      // the lines, each ended by '\n'
};

// Writes bytes to a temporary file, reads it with a Recorder set up with the
// options and mode, and returns the result and the log.
Reading readbytes(const Bytes& bytes, uint16_t options = 0, uint8_t mode = tonvia::READWINDOW,
                  bool logprogress = true);
// The same for an existing file.
Reading readpath(const std::string& path, uint16_t options = 0, uint8_t mode = tonvia::READWINDOW,
                 bool logprogress = true);
// The same on the given path.
Reading readpath(const std::string& path, ReadPath how, uint16_t options, uint8_t mode,
                 bool logprogress);
// Reads the file on both paths, expects the same result and the same calls
// of both (and that each read took its path), and returns the direct read.
Reading readbothpaths(const Bytes& bytes, uint16_t options, uint8_t mode, bool logprogress);

}  // namespace testing_tonvia

#endif
