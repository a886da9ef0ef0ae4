// The tool's analyser over arbitrary bytes, as the tool runs it (a file by
// name, the 8192-byte window), then its report in both forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzzinput.h"
#include "report/trackinforeader.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* devnull = std::fopen("/dev/null", "w");
  FUZZ_CHECK(devnull != nullptr);
  const char* path = writescratch(0, data, size);
  TrackInfoReader info(path);
  FUZZ_CHECK(info.file() != nullptr);
  info.printinfo(devnull, 0);
  info.printinfo(devnull, 1);
  return 0;
}
