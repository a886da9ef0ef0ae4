// Long events, whose data do not fit a callback's buffer: the file the
// long-event callbacks read them from, also for data held in memory.
#include <cstdio>

#include "tonvia/reader.h"

namespace tonvia {

FILE* MidiReader::openlong(int32_t start, int32_t length) {
  if (!inmemory()) return file();
  // A read-only file over the whole block, so that the event's data position
  // is its position in the file, as when it is read from one.
  FILE* block = buffer_ && midilength() > 0
                    ? fmemopen(buffer_, static_cast<size_t>(midilength()), "rb")
                    : nullptr;
  if (!block) toolarge(start, length);
  return block;
}

void MidiReader::closelong(FILE* file) {
  if (file && file != file_) std::fclose(file);
}

}  // namespace tonvia
