/*
 * Runs a recording MIDI reader over a file or a byte array and hands back the result, the logged
 * lines and the kept bits as one Reading. Byte arrays are first written to a temporary file, and
 * readwith() carries out the read for all the functions that return a Reading. The open functions
 * instead give the caller a reader that has not read anything yet.
 */
#include "recorder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

namespace testing_tonvia {

// Track numbers are logged unsigned: tracks 32768 to 65535 come in negative.
void Recorder::trackstart(int16_t track, int32_t length, int16_t channel) {
  add("trackstart " + std::to_string(static_cast<uint16_t>(track)) + " " + std::to_string(length) + " " +
      std::to_string(channel));
  // The qualified call runs the base version directly; an unqualified one would come back here
  // without end.
  if (callbase) MidiReader::trackstart(track, length, channel);
}
void Recorder::trackend(int16_t track) {
  add("trackend " + std::to_string(static_cast<uint16_t>(track)));
  if (callbase) MidiReader::trackend(track);
}

std::unique_ptr<Recorder> openbytes(const Bytes& bytes, uint8_t mode) {
  // The stream keeps the name pointer without copying it.
  static std::deque<std::string> names;
  // A deque does not move its elements when it grows at the end, so the c_str() pointers given to
  // earlier readers stay valid. In a vector, growth could move short strings and leave those
  // pointers dangling.
  names.push_back(tempfile(bytes));
  return std::unique_ptr<Recorder>(new Recorder(names.back().c_str(), nullptr, mode));
}

std::unique_ptr<Recorder> openwhole(const Bytes& bytes) {
  return openbytes(bytes, tonvia::READWHOLE);
}

std::string Reading::text() const { return joinlines(log); }

namespace {

// Options and logprogress must be in place before read(), since they shape what is logged. The log
// is moved out, so a reader serves for one call only.
Reading readwith(Recorder& reader, uint16_t options, bool logprogress) {
  reader.setoptions(options);
  reader.logprogress = logprogress;
  Reading out;
  out.result = reader.read();
  out.log = std::move(reader.log);
  out.kept = reader.lastkept();
  return out;
}

}  // namespace

Reading readpath(const std::string& path, uint16_t options, uint8_t mode, bool logprogress) {
  Recorder reader(path.c_str(), nullptr, mode);
  return readwith(reader, options, logprogress);
}

Reading readpath(const std::string& path, ReadPath how, uint16_t options, uint8_t mode,
                 bool logprogress) {
  if (how == ReadPath::DIRECT) {
    DirectRecorder reader(path.c_str(), nullptr, mode);
    return readwith(reader, options, logprogress);
  }
  PeekingRecorder reader(path.c_str(), nullptr, mode);
  return readwith(reader, options, logprogress);
}

Reading readbothpaths(const Bytes& bytes, uint16_t options, uint8_t mode, bool logprogress) {
  // Both reads use the same file, so a difference between the logs comes from the path taken and
  // not from the input.
  const std::string path = tempfile(bytes);
  Reading direct = readpath(path, ReadPath::DIRECT, options, mode, logprogress);
  const Reading ownpeek = readpath(path, ReadPath::OWNPEEK, options, mode, logprogress);
  // Recording logs deltatime() and rawevent(), so only these are kept.
  EXPECT_EQ(direct.kept, tonvia::KEEPSPEEK | tonvia::KEEPSREADEVENT);
  // A failed EXPECT does not stop the function, so the direct reading is returned even when the
  // two differ.
  EXPECT_EQ(ownpeek.kept, 0);
  EXPECT_EQ(direct.result, ownpeek.result) << "direct path and own peek()";
  EXPECT_EQ(direct.log, ownpeek.log) << "direct path and own peek()";
  return direct;
}

Reading readbytes(const Bytes& bytes, uint16_t options, uint8_t mode, bool logprogress) {
  return readpath(tempfile(bytes), options, mode, logprogress);
}

}  // namespace testing_tonvia
