#include "mergerecorder.h"

#include <string>

namespace testing_tonvia {

void MergeRecorder::event(std::string line) { add("t" + std::to_string(tracknumber()) + " " + line); }

std::string MergeReading::text() const { return joinlines(log); }

MergeReading mergebytes(const Bytes& bytes, bool logprogress) {
  // The stream keeps the name pointer: the string lives until the reader is gone.
  const std::string path = tempfile(bytes);
  MergeRecorder reader(path.c_str());
  reader.logprogress = logprogress;
  MergeReading out;
  out.result = reader.read();
  out.tables = reader.trackpos_ != nullptr;
  out.log = reader.log;
  return out;
}

}  // namespace testing_tonvia
