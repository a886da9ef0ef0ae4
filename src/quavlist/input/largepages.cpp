#include "input/largepages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void uselargepages(void* data, size_t size) {
  if (size < LARGEBLOCK || !data) return;
#ifdef MADV_HUGEPAGE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t from = (start + page - 1) / page * page;
  const uintptr_t to = (start + size) / page * page;
  // A refusal (no such pages, or not allowed) leaves the block as it was.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
