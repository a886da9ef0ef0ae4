#include "durationreader.h"

DurationReader::DurationReader(const uint8_t* data, int32_t length)
    : tonvia::MidiMergeReader(data, length), indexed_(false) {
  keepsreader<DurationReader>();
  // Read here, where the messages reach this class's error() and warning().
  read();
}

void DurationReader::error(const char*) {}

void DurationReader::warning(const char*) {}

int16_t DurationReader::index() {
  const int16_t result = tonvia::MidiMergeReader::index();
  indexed_ = result == 1;
  return result;
}

int64_t DurationReader::lastms() const {
  if (unitsperbeat_ == 0) return -1;
  if (unitsperbeat_ < 0) {
    // SMPTE division: frames per second (negative, in the high byte) and
    // ticks per frame; the tempo does not count. 29 stands for 30 frames
    // with drop frame, 29.97 a second.
    const int32_t fps = -static_cast<int8_t>(static_cast<uint16_t>(unitsperbeat_) >> 8);
    const int32_t perframe = static_cast<uint16_t>(unitsperbeat_) & 0xFF;
    if (fps <= 0 || perframe == 0) return -1;
    const int64_t ticks = static_cast<uint32_t>(ticks_);
    const int64_t persecond100 = (fps == 29 ? 2997 : fps * 100) * static_cast<int64_t>(perframe);
    return (ticks * 100000 + persecond100 / 2) / persecond100;
  }
  const int64_t ms = static_cast<uint32_t>(timems_);
  return ms + (2 * static_cast<int64_t>(timeremainder_) >= timedivisor_ ? 1 : 0);
}
