// Position arithmetic of the reader. Data positions are signed 32-bit, but a
// position plus a 32-bit length from the file can exceed that range; sums
// are formed in 64 bits and clamped so that no signed overflow can happen.
#ifndef TONVIA_READERPOS_H
#define TONVIA_READERPOS_H

#include <cstdint>

namespace tonvia {

// The sum as a data position: INT32_MAX when it lies beyond, 0 below 0.
// A position clamped to INT32_MAX is past every file the stream can read, so
// reading there fails like reading past the end of the data.
inline int32_t addposition(int32_t pos, int64_t count) {
  int64_t sum = static_cast<int64_t>(pos) + count;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < 0) return 0;
  return static_cast<int32_t>(sum);
}

}  // namespace tonvia

#endif
