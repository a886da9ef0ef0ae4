// The copier over arbitrary bytes into a writer, then the copy read back:
// whatever the input, a copy that holds a header must read without an error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "checkedreader.h"
#include "fuzzinput.h"
#include "tonvia/copier.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup setup = choose(data, size);
  MemoryFile input(data, size);
  const char* out = scratchpath(1);
  {
    tonvia::MidiWriter writer(out);
    FUZZ_CHECK(writer.file() != nullptr);
    Checked<tonvia::MidiCopier> copier("fuzz.mid", input.file(), setup.mode);
    copier.setoptions(setup.options);
    copier.setwriter(&writer);
    // The upper bits of the first byte move and drop channels ('M' keeps the
    // identity map).
    if (setup.extra & 2) {
      copier.mapchannel(0, 9);
      copier.mapchannel(9, 0);
    }
    if (setup.extra & 4) copier.dropchannel(1);
    copier.read();
  }  // the copier first, then the writer, which completes the file

  std::vector<uint8_t> copy = readall(out);
  if (copy.empty()) return 0;  // the input's header never arrived
  MemoryFile back(copy.data(), copy.size());
  Checked<tonvia::MidiReader> reader("copy.mid", back.file(), tonvia::READWINDOW);
  int16_t ok = reader.read();
  FUZZ_CHECK(reader.errors == 0);
  FUZZ_CHECK(ok == 1);
  return 0;
}
