/*
 * Reports a failed check on stderr, then ends the process.
 */
#include "tonvia/check.h"

#include <cstdio>
#include <cstdlib>

namespace tonvia {

void assertfailed(const char* condition, const char* module, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, module, line);
  // abort() need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace tonvia
