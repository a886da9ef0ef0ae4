// The pattern of quiet controllers the path traces and recordings mark
// with RAWMARKEDCONTROLLERS: controller c of channel k is marked where
// (c + 3k) % 4 is not 0, three of four, a pattern that differs from channel
// to channel and takes in bank select.
#ifndef TONVIA_TEST_QUIETPATTERN_H
#define TONVIA_TEST_QUIETPATTERN_H

#include <cstdint>

namespace testing_tonvia {

inline void markquietpattern(uint8_t (&quiet)[16][16]) {
  for (int k = 0; k < 16; ++k) {
    for (int c = 0; c < 128; ++c) {
      if ((c + 3 * k) % 4 != 0) quiet[k][c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    }
  }
}

}  // namespace testing_tonvia

#endif
