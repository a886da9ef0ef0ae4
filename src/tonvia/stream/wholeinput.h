// Reading a file that cannot be measured (a pipe, standard input, a
// character device) whole into memory.
#ifndef TONVIA_WHOLEINPUT_H
#define TONVIA_WHOLEINPUT_H

#include <cstdint>
#include <cstdio>

namespace tonvia {

// Reads file from its position to its end into one block from std::malloc,
// which the caller frees. 0 on success, with *data the block (null when no
// byte came) and *length its length; else an errno value and nothing is
// kept: EFBIG when more than limit bytes come, ENOMEM when no memory can be
// had for them, or the error of the failed read. A headerspan other than 0
// ends the read after that many bytes when they hold no "MThd" tag: no
// header a reader would find follows, and an endless input of something else
// (/dev/zero, noise) is not read on to the limit.
int readwhole(FILE* file, int32_t limit, uint16_t headerspan, uint8_t** data, int32_t* length);

}  // namespace tonvia

#endif
