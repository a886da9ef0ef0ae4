// The copier over arbitrary bytes into a writer, then the copy read back:
// whatever the input, a copy that holds a header must read without an error.
// Where the reader decoded the events itself (no raw options), the copy is
// in the form the writer gives every event, so copying it once more must
// give the same bytes. Two exceptions, where the copy reads differently from
// its input: a meta event that the end of the data cut short is complete in
// the copy; and the ticks of events that are not written (dropped channels,
// End of Track events inside a track) add up to one delta time in the copy,
// which may be a pause the reader refuses as unrealistic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "checkedreader.h"
#include "fuzzinput.h"
#include "tonvia/copier.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"

using namespace fuzzing;

namespace {

// Copies input into the file out; the upper bits of the set-up byte move and
// drop channels ('M' keeps the identity map).
// Gives the number of meta events cut short by the end of the input.
int copyinto(FILE* input, const Setup& setup, bool mapped, const char* out) {
  tonvia::MidiWriter writer(out);
  FUZZ_CHECK(writer.file() != nullptr);
  Checked<tonvia::MidiCopier> copier("fuzz.mid", input, setup.mode);
  copier.setoptions(setup.options);
  copier.setwriter(&writer);
  if (mapped && (setup.extra & 2)) {
    copier.mapchannel(0, 9);
    copier.mapchannel(9, 0);
  }
  if (mapped && (setup.extra & 4)) copier.dropchannel(1);
  copier.read();
  return copier.pastend;
}  // the copier first, then the writer, which completes the file

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup setup = choose(data, size);
  MemoryFile input(data, size);
  const char* out = scratchpath(1);
  const int cutshort = copyinto(input.file(), setup, true, out);

  std::vector<uint8_t> copy = readall(out);
  if (copy.empty()) return 0;  // the input's header never arrived
  MemoryFile back(copy.data(), copy.size());
  Checked<tonvia::MidiReader> reader("copy.mid", back.file(), tonvia::READWINDOW);
  int16_t ok = reader.read();
  FUZZ_CHECK(reader.errors == 0);
  FUZZ_CHECK(ok == 1);

  if (cutshort > 0 || reader.pauses > 0 || (setup.options & (ALLRAW | tonvia::SKIPEVENTS)))
    return 0;
  MemoryFile again(copy.data(), copy.size());
  copyinto(again.file(), setup, false, scratchpath(0));
  FUZZ_CHECK(readall(scratchpath(0)) == copy);
  return 0;
}
