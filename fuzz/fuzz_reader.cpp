// The reader over arbitrary bytes, under the option word and open mode that
// the input's first byte selects.
#include <cstddef>
#include <cstdint>

#include "checkedreader.h"
#include "fuzzinput.h"
#include "tonvia/reader.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup setup = choose(data, size);
  MemoryFile input(data, size);
  Checked<tonvia::MidiReader> reader("fuzz.mid", input.file(), setup.mode);
  FUZZ_CHECK(reader.file() == input.file());
  reader.setoptions(setup.options);
  int16_t ok = reader.read();
  // A read that fails always says why.
  FUZZ_CHECK(ok == 1 || reader.errors > 0);
  // Finding a track chunk again re-reads the header without callbacks.
  int32_t at = reader.seektrack(static_cast<int16_t>(1 + (setup.extra & 3)));
  FUZZ_CHECK(at >= -1);

  // The same bytes from memory, where only what no callback's length can
  // tell is handed over as long (checked by the class).
  Checked<tonvia::MidiReader> frommemory(data, static_cast<int32_t>(size));
  frommemory.setoptions(setup.options);
  ok = frommemory.read();
  FUZZ_CHECK(ok == 1 || frommemory.errors > 0);
  return 0;
}
