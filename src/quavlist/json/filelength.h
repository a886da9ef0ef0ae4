// The length of a file in time: the time and tick of the last event that the
// merged reader delivers. The analyser's track-by-track pass gives the same
// answer wherever it read every track without a fault: the last tick is the
// highest of the tracks', and its time follows from the tempo events of all
// tracks taken in the merged reader's order; so it does for a file of one
// track that a fault among its events cut short. Only the other files are
// read a second time.
#ifndef QUAVLIST_FILELENGTH_H
#define QUAVLIST_FILELENGTH_H

#include <cstdint>

#include "json/factsreader.h"
#include "json/timeline.h"

struct FileLength {
  bool timed = false;  // events could be delivered: the track chunks were indexed
  uint32_t ticks = 0;  // of the last event, 0 when there was none
  int64_t ms = -1;     // its time in whole milliseconds, rounded; -1 when the
                       // division gives no time (0 ticks per quarter note)
};

// Through the merged reader, which reads the file again.
FileLength mergedlength(const uint8_t* data, int32_t length);

// Every tempo event of every track as one map, in the merged reader's order:
// by tick, and at one tick by track, then as read.
// It takes the analyser's tempo events in place where it can: it lives no
// longer than facts.
Timeline mergedtimeline(const FactsReader& facts);

// From the analyser's pass alone, when it gives exactly what the merged
// reader gives: the read went through every declared track without failing
// and no track's ticks wrapped, or the one declared track failed among its
// events. merged is mergedtimeline(facts). False otherwise.
bool trackedlength(const FactsReader& facts, const Timeline& merged, FileLength& length);
bool trackedlength(const FactsReader& facts, FileLength& length);

// The analyser's answer where it holds, else the merged reader's.
FileLength filelength(const FactsReader& facts, const Timeline& merged, const uint8_t* data,
                      int32_t length);
FileLength filelength(const FactsReader& facts, const uint8_t* data, int32_t length);

#endif
