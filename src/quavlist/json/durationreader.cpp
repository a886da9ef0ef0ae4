/*
 * Runs the whole merged read during construction, so the getters afterwards only report the state
 * in which that read stopped.
 */
#include "json/durationreader.h"

#include "json/roundedms.h"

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
  // Any result but 1 leaves the length untimed in mergedlength().
  indexed_ = result == 1;
  return result;
}

// The cast keeps ticks from 2^31 up positive: a stored -1 counts as 4294967295.
int64_t DurationReader::lastms() const {
  return roundedms(unitsperbeat_, static_cast<uint32_t>(ticks_), timemslong(), timeremainder_,
                   timedivisor_);
}
