// tonvia_bareread: the bare read of a collection in one process, the
// yardstick of quavlist --json. Takes files and folders as the tool does
// (below a folder every .mid .midi .kar .rmi .smf file, sorted) and reads
// each file
//   --bytes   in 8192-byte blocks with fread, its bytes added up, as
//             tonvia_baseline does;
//   --reader  with the library's reader and its empty callbacks;
//   --twice   into memory, then with the reader and with the merged reader,
//             both with empty callbacks: the reads that --json makes of a
//             file whose length in time the first read does not give.
// Prints one sum or read result per file.
//
//   tonvia_bareread --bytes|--reader|--twice FILE-OR-FOLDER...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/collection.h"
#include "input/wholefile.h"
#include "tonvia/mergereader.h"
#include "tonvia/reader.h"

namespace {

class QuietReader : public tonvia::MidiReader {
 public:
  // Both declare what they keep, so that they read on the direct path as
  // the tool's own readers do.
  explicit QuietReader(const char* filename) : tonvia::MidiReader(filename) {
    keepsreader<QuietReader>();
  }
  QuietReader(const uint8_t* data, int32_t length) : tonvia::MidiReader(data, length) {
    keepsreader<QuietReader>();
  }
  void error(const char*) override {}
  void warning(const char*) override {}
};

class QuietMergeReader : public tonvia::MidiMergeReader {
 public:
  QuietMergeReader(const uint8_t* data, int32_t length) : tonvia::MidiMergeReader(data, length) {
    keepsreader<QuietMergeReader>();
  }
  void error(const char*) override {}
  void warning(const char*) override {}
};

int readbytes(const std::string& name) {
  static unsigned char block[8192];
  FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return 1;
  uint64_t sum = 0;
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    uint32_t part = 0;  // at most 8192 * 255: no overflow
    for (size_t k = 0; k < got; ++k) part += block[k];
    sum += part;
  }
  std::fclose(file);
  std::printf("%016llx %s\n", static_cast<unsigned long long>(sum), name.c_str());
  return 0;
}

int readmidi(const std::string& name) {
  QuietReader reader(name.c_str());
  if (!reader.file()) return 1;
  const int16_t result = reader.read();
  std::printf("%d %s\n", result, name.c_str());
  return 0;
}

int readtwice(const std::string& name) {
  std::vector<uint8_t> data;
  if (readwholefile(name, data) != 0) return 1;
  const int32_t length = static_cast<int32_t>(data.size());
  QuietReader reader(data.data(), length);
  QuietMergeReader merged(data.data(), length);
  const int16_t first = reader.read();
  const int16_t second = merged.read();
  std::printf("%d %d %s\n", first, second, name.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int (*readone)(const std::string&) = nullptr;
  if (argc >= 3 && std::strcmp(argv[1], "--bytes") == 0) readone = readbytes;
  if (argc >= 3 && std::strcmp(argv[1], "--reader") == 0) readone = readmidi;
  if (argc >= 3 && std::strcmp(argv[1], "--twice") == 0) readone = readtwice;
  if (!readone) {
    std::fprintf(stderr, "usage: tonvia_bareread --bytes|--reader|--twice FILE-OR-FOLDER...\n");
    return 2;
  }
  int status = 0;
  for (int n = 2; n < argc; ++n) {
    walkcollection(argv[n], [&](InputFile&& input) {
      status |= readone(input.name);
      return true;
    });
  }
  return status;
}
