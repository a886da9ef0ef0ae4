// Fuzz inputs as files the library can read, and the choice of reader options
// that an input makes for itself.
#ifndef TONVIA_FUZZ_FUZZINPUT_H
#define TONVIA_FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzing {

// Stops the run with a message when an invariant of the library is broken;
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                      \
  ((condition)                                                                                     \
       ? (void)0                                                                                   \
       : (std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__), \
          std::abort()))

// A read-only FILE* over a private copy of the bytes, without touching the
// disk; an empty input is served by /dev/null.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  FILE* file() const { return file_; }

 private:
  std::vector<uint8_t> copy_;
  FILE* file_;
};

// Path of this process's scratch file number slot (0 or 1), created on first
// use in /dev/shm (or TMPDIR, or /tmp) and removed at exit.
const char* scratchpath(int slot);
// Writes the bytes to scratch file slot and returns its path.
const char* writescratch(int slot, const uint8_t* data, size_t size);
// The whole contents of a file.
std::vector<uint8_t> readall(const char* path);

// The reader set-up an input asks for through its first byte, which stays part
// of the file (the header may start after a few bytes of other data). The
// byte 'M' of a file that starts with its header selects what the tool does:
// no option bits, the 8192-byte window.
struct Setup {
  uint16_t options;  // MidiReader option bits
  uint8_t mode;      // stream open mode: READWINDOW or READWHOLE
  uint8_t extra;     // the upper bits of the byte, for the target's own use
};
Setup choose(const uint8_t* data, size_t size);

// Every raw-delivery bit of the option word.
constexpr uint16_t ALLRAW = 0x07FC;

// Sums the bytes so that each one is really read (and checked by the
// sanitizer) and nothing is optimised away.
void touch(const void* data, size_t size);

}  // namespace fuzzing

#endif
