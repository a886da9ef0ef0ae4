/*
 * Turns a fuzz input into what the targets feed the reader: a stream over a private copy of the
 * bytes, a named scratch file, and a set-up picked by the first byte. Scratch paths are kept for
 * the whole process, so each write replaces what the slot held for the previous input. A failed
 * set-up step aborts through FUZZ_CHECK, while readall() returns no bytes for a file it can't
 * open.
 */
#include "fuzzinput.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "tonvia/reader.h"

namespace fuzzing {

MemoryFile::MemoryFile(const uint8_t* data, size_t size)
    : copy_(data, data + size), file_(nullptr) {
  // fmemopen() may refuse a length of 0, which would trip the check below.
  if (size == 0)
    file_ = std::fopen("/dev/null", "rb");
  else
    file_ = fmemopen(copy_.data(), copy_.size(), "rb");
  FUZZ_CHECK(file_ != nullptr);
}

MemoryFile::~MemoryFile() {
  // The stream reads copy_ in place, so it must be closed before the members are destroyed.
  if (file_) std::fclose(file_);
}

namespace {

std::string scratch[2];

void removescratch() {
  for (const std::string& path : scratch)
    if (!path.empty()) unlink(path.c_str());
}

}  // namespace

const char* scratchpath(int slot) {
  FUZZ_CHECK(slot == 0 || slot == 1);
  if (scratch[slot].empty()) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    std::string pattern = std::string(dir) + "/tonviafuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    FUZZ_CHECK(fd >= 0);
    close(fd);
    // Both slots are empty only before the first path is stored, so the handler is registered
    // once; keep this ahead of the assignment.
    if (scratch[0].empty() && scratch[1].empty()) std::atexit(removescratch);
    scratch[slot] = name.data();
  }
  return scratch[slot].c_str();
}

const char* writescratch(int slot, const uint8_t* data, size_t size) {
  const char* path = scratchpath(slot);
  FILE* f = std::fopen(path, "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
  // Buffered bytes may fail to reach the file only at the close.
  FUZZ_CHECK(std::fclose(f) == 0);
  return path;
}

std::vector<uint8_t> readall(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  uint8_t block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0)
    bytes.insert(bytes.end(), block, block + n);
  std::fclose(f);
  return bytes;
}

Setup choose(const uint8_t* data, size_t size) {
  using namespace tonvia;
  // Indexed by the low three bits; 'M' (0x4D) gives entry 5.
  static const Setup table[8] = {
      {ALLCONTROLLERS | COUNTNOTES, READWINDOW, 0},
      {SKIPEVENTS, READWINDOW, 0},
      {ALLRAW | COUNTNOTES, READWINDOW, 0},
      {ALLCONTROLLERS | ALLRAW | COUNTNOTES, READWHOLE, 0},
      {0, READWHOLE, 0},
      {0, READWINDOW, 0},
      {SKIPEVENTS, READWHOLE, 0},
      {RAWNOTES | RAWPITCHBEND | RAWOWNCONTROLLERS | RAWMARKEDCONTROLLERS | COUNTNOTES, READWHOLE,
       0},
  };
  // An empty input acts like 'M': 0x4D & 7 is entry 5, and 0x4D >> 3 makes extra 9.
  uint8_t first = size > 0 ? data[0] : 0x4D;
  Setup setup = table[first & 7];
  setup.extra = static_cast<uint8_t>(first >> 3);
  return setup;
}

void touch(const void* data, size_t size) {
  // Being volatile, the sink keeps the summing loop from being dropped.
  static volatile uint8_t sink;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  sink = static_cast<uint8_t>(sink ^ sum);
}

}  // namespace fuzzing
