// Large blocks of fresh memory that are written through at once (a file's
// data, a long JSON line, a record per track) take a page fault for each
// 4 KiB page they touch, which costs about as much as writing the page.
// Where the system can back such a block with large pages (2 MiB), asking
// it to turns hundreds of faults into a few. Only the whole pages within the
// block are asked for; nothing else changes, and where the system has no
// such pages the call does nothing.
#ifndef QUAVLIST_LARGEPAGES_H
#define QUAVLIST_LARGEPAGES_H

#include <cstddef>

// From this size a block is asked to be backed by large pages.
constexpr size_t LARGEBLOCK = 4u << 20;  // [bytes]

// Asks for large pages for the block of size bytes at data when it is a
// large block; harmless on memory already touched.
void uselargepages(void* data, size_t size);

#endif
