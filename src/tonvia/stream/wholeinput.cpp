// Reading a file that cannot be measured whole into memory: the block grows
// by doubling up to the limit, then shrinks to what came.
#include "wholeinput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tonvia {

namespace {

constexpr size_t FIRSTBLOCK = 65536;  // [bytes]

bool hasheadertag(const uint8_t* block, size_t length) {
  for (size_t k = 0; k + 4 <= length; ++k) {
    if (std::memcmp(block + k, "MThd", 4) == 0) return true;
  }
  return false;
}

}  // namespace

int readwhole(FILE* file, int32_t limit, uint16_t headerspan, uint8_t** data, int32_t* length) {
  *data = nullptr;
  *length = 0;
  const size_t most = limit > 0 ? static_cast<size_t>(limit) : 0;
  uint8_t* block = nullptr;
  size_t capacity = 0;
  size_t total = 0;
  for (;;) {
    if (total == capacity) {
      if (capacity == most) {
        // Full at the limit: one byte more makes the data too long. The
        // block is not grown past the limit just to find that out.
        errno = 0;
        const int next = std::fgetc(file);
        if (next != EOF || std::ferror(file)) {
          const int failure = next != EOF ? EFBIG : errno != 0 ? errno : EIO;
          std::free(block);
          return failure;
        }
        break;
      }
      // The first block is the header span when there is one, so that input
      // without a header is read no further than that.
      size_t grown = capacity != 0 ? capacity * 2 : headerspan != 0 ? headerspan : FIRSTBLOCK;
      if (grown > most) grown = most;
      uint8_t* larger = static_cast<uint8_t*>(std::realloc(block, grown));
      if (!larger) {
        std::free(block);
        return ENOMEM;
      }
      block = larger;
      capacity = grown;
    }
    errno = 0;
    const size_t got = std::fread(block + total, 1, capacity - total, file);
    total += got;
    // fread() stops short only at the end of the data or on an error.
    if (total < capacity) {
      if (std::ferror(file)) {
        const int failure = errno != 0 ? errno : EIO;
        std::free(block);
        return failure;
      }
      break;
    }
    if (headerspan != 0 && total == headerspan && !hasheadertag(block, total)) break;
  }
  if (total == 0) {
    std::free(block);
    return 0;
  }
  // The block keeps its larger size should shrinking fail.
  uint8_t* fitted = static_cast<uint8_t*>(std::realloc(block, total));
  *data = fitted ? fitted : block;
  *length = static_cast<int32_t>(total);
  return 0;
}

}  // namespace tonvia
