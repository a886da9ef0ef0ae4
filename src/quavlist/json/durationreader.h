// The length of a file in time: the merged reader takes every event of all
// tracks in time order through the tempo map, and the time and tick of the
// last event it delivers are the file's length. Prints nothing.
#ifndef QUAVLIST_DURATIONREADER_H
#define QUAVLIST_DURATIONREADER_H

#include <cstdint>

#include "tonvia/mergereader.h"

class DurationReader : public tonvia::MidiMergeReader {
 public:
  // Reads a whole file held in memory; a read that fails half way keeps the
  // time of the last event delivered.
  DurationReader(const uint8_t* data, int32_t length);

  void error(const char* message) override;
  void warning(const char* message) override;
  int16_t index() override;

  // The track chunks were indexed, so that events could be delivered.
  bool indexed() const { return indexed_; }
  // Of the last event delivered, 0 when there was none.
  int32_t lastticks() const { return ticks_; }
  // Its time in whole milliseconds, rounded; -1 when the division gives no
  // time (0 ticks per quarter note).
  int64_t lastms() const;

 private:
  bool indexed_;  // index() succeeded
};

#endif
