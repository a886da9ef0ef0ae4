// The merged reader over arbitrary bytes, under the option word and open mode
// that the input's first byte selects.
#include <cstddef>
#include <cstdint>

#include "checkedreader.h"
#include "fuzzinput.h"
#include "tonvia/mergereader.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup setup = choose(data, size);
  MemoryFile input(data, size);
  Checked<tonvia::MidiMergeReader> reader("fuzz.mid", input.file(), setup.mode);
  reader.setoptions(setup.options);
  reader.read();
  return 0;
}
