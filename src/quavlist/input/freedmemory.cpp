#include "input/freedmemory.h"

#include <cstdlib>  // defines __GLIBC__ where that is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int ARENAS = 4;  // [parts of the heap]

}  // namespace

void keepfreedmemory() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Blocks up to 32 MiB come from the heap rather than from a mapping of
  // their own, which is unmapped when freed; larger ones (a file of tens of
  // MiB) are still mapped and given back, so that a single huge file does
  // not stay in the process. 32 MiB is the most the library accepts on 64
  // bits; where it refuses, half of it is tried. The heap's free top is
  // given back only beyond twice that.
  constexpr int MAPPED = 32 << 20;  // [bytes]
  if (mallopt(M_MMAP_THRESHOLD, MAPPED) == 0) mallopt(M_MMAP_THRESHOLD, MAPPED / 2);
  mallopt(M_TRIM_THRESHOLD, 2 * MAPPED);
#endif
#if defined(M_ARENA_MAX)
  // The threads of a --json run share a few parts of the heap (each with
  // its own lock; small blocks come from a cache per thread anyway) rather
  // than one each: the memory a large file took on one thread then serves
  // the large file of another, instead of every thread growing its part to
  // its own largest file, each page of which costs a page fault when first
  // touched. With fifteen threads this halves the memory taken and the
  // page faults, and takes no longer.
  mallopt(M_ARENA_MAX, ARENAS);
#endif
}
