// The 32-bit big-endian numbers of the file's frame (chunk lengths, the
// header's fields), read from bytes the caller holds.
#ifndef TONVIA_BIGENDIAN_H
#define TONVIA_BIGENDIAN_H

#include <cstdint>

namespace tonvia {

inline uint32_t bigendian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace tonvia

#endif
