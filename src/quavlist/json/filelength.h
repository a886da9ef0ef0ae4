// The length of a file in time: the time and tick of the last event that the
// merged reader delivers. The analyser's track-by-track pass gives the same
// answer wherever every track is timed by the one tempo map that the merged
// reader follows; only the other files are read a second time.
#ifndef QUAVLIST_FILELENGTH_H
#define QUAVLIST_FILELENGTH_H

#include <cstdint>

#include "json/factsreader.h"

struct FileLength {
  bool timed = false;  // events could be delivered: the track chunks were indexed
  uint32_t ticks = 0;  // of the last event, 0 when there was none
  int64_t ms = -1;     // its time in whole milliseconds, rounded; -1 when the
                       // division gives no time (0 ticks per quarter note)
};

// Through the merged reader, which reads the file again.
FileLength mergedlength(const uint8_t* data, int32_t length);

// From the analyser's pass alone, when it gives exactly what the merged
// reader gives: the read went through every declared track without failing,
// no track's ticks wrapped, the time cannot have wrapped past 2^32 ms, and
// the tempo in force is the same in both at every tick (an SMPTE or zero
// division needs none). False otherwise.
bool trackedlength(const FactsReader& facts, FileLength& length);

// The analyser's answer where it holds, else the merged reader's.
FileLength filelength(const FactsReader& facts, const uint8_t* data, int32_t length);

#endif
