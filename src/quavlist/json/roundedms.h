// The rounding of a reader's time to whole milliseconds, shared by the
// analyser's length and the merged reader's.
#ifndef QUAVLIST_ROUNDEDMS_H
#define QUAVLIST_ROUNDEDMS_H

#include <cstdint>

// The time in whole milliseconds, rounded, of an event at ticks whose time
// the reader gave as ms and remainder [1/divisor ms]; -1 when the division
// gives no time. With an SMPTE division the time follows from the ticks
// alone.
int64_t roundedms(int16_t unitsperbeat, uint32_t ticks, int64_t ms, int32_t remainder,
                  int32_t divisor);

#endif
