// System-exclusive messages as bytes: matching, measuring, and the four
// stored reset messages that the reader recognises and the writer sends.
#ifndef TONVIA_SYSEX_H
#define TONVIA_SYSEX_H

#include <cstdint>
#include <cstdio>

namespace tonvia {

// Stored without the leading F0, each ending with F7. Byte 1 of the GS and
// XG messages is the device number 0x10; any of 0x10 to 0x1F matches it.
extern const uint8_t GMON[5];      // 7E 7F 09 01 F7
extern const uint8_t GSRESET[10];  // 41 10 42 12 40 00 7F 00 41 F7
extern const uint8_t GSEXIT[10];   // 41 10 42 12 40 00 7F 7F 42 F7
extern const uint8_t XGON[8];      // 43 10 4C 00 00 7E 00 F7

// 1 when the count bytes of message equal the pattern up to and including
// its F7 and count is exactly the pattern's length.
int16_t sysexmatch(const uint8_t* pattern, const uint8_t* message, uint16_t count);

// Length of a message up to and including its first F7, a leading F0 not
// counted; limit 0 scans without limit. Without an F7 within the limit the
// result is the limit.
int16_t sysexlength(int16_t limit, const uint8_t* message);

// The same count taken from a file at position; the file position is left
// where it was. A limit of 0 scans nothing.
int32_t sysexlength(FILE* file, int32_t position, int32_t limit);

}  // namespace tonvia

#endif
