#include "input/freedmemory.h"

#include <cstdlib>  // defines __GLIBC__ where that is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
}
