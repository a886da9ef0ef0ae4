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
  // A failed read always says why, through the class's own error().
  FUZZ_CHECK(reader.read() == 1 || reader.errors > 0);

  Checked<tonvia::MidiMergeReader> frommemory(data, static_cast<int32_t>(size));
  frommemory.setoptions(setup.options);
  FUZZ_CHECK(frommemory.read() == 1 || frommemory.errors > 0);
  return 0;
}
