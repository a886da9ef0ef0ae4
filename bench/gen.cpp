// tonvia_benchgen: writes the benchmark workloads and reads each file back
// with the library's reader, failing on any error or warning.
//
//   tonvia_benchgen big FILE MEGABYTES
//   tonvia_benchgen dense FILE MEGABYTES
//   tonvia_benchgen small DIR COUNT
//   tonvia_benchgen tracks FILE COUNT     (COUNT tracks of a few notes)
//   tonvia_benchgen tempos FILE COUNT     (COUNT tempo changes, COUNT / 12.5 tracks)
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "workload.h"

namespace {

// 1 when the file reads to its end without a message.
int16_t verify(const char* path, int16_t quiet) {
  const tonviabench::ReadCheck check = tonviabench::checkfile(path);
  if (check.result != 1 || check.errors != 0 || check.warnings != 0 || check.percent != 100) {
    std::fprintf(stderr, "%s: read %d, %ld errors, %ld warnings, progress %d\n", path, check.result,
                 static_cast<long>(check.errors), static_cast<long>(check.warnings), check.percent);
    return 0;
  }
  if (!quiet) std::printf("%s: %" PRId64 " events\n", path, check.events);
  return 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: tonvia_benchgen big|dense FILE MEGABYTES | small DIR COUNT |"
               " tracks|tempos FILE COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const long amount = std::strtol(argv[3], nullptr, 10);
  const bool big = std::strcmp(argv[1], "big") == 0;
  if ((big || std::strcmp(argv[1], "dense") == 0) && amount > 0 && amount <= 1500) {
    const int32_t megabytes = static_cast<int32_t>(amount);
    if (!(big ? tonviabench::writebigfile(argv[2], megabytes)
              : tonviabench::writedensefile(argv[2], megabytes))) {
      std::perror(argv[2]);
      return 1;
    }
    return verify(argv[2], 0) ? 0 : 1;
  }
  const bool tracks = std::strcmp(argv[1], "tracks") == 0;
  if ((tracks && amount > 0 && amount < 32767) ||
      (std::strcmp(argv[1], "tempos") == 0 && amount >= 13 && amount <= 400000)) {
    const int16_t done =
        tracks ? tonviabench::writemanytracksfile(argv[2], static_cast<int16_t>(amount))
               : tonviabench::writetempomapfile(argv[2], static_cast<int32_t>(amount),
                                                static_cast<int16_t>(amount * 2 / 25));
    if (!done) {
      std::perror(argv[2]);
      return 1;
    }
    return verify(argv[2], 0) ? 0 : 1;
  }
  if (std::strcmp(argv[1], "small") == 0 && amount > 0 && amount <= 100000) {
    char path[4096];
    for (long n = 0; n < amount; ++n) {
      std::snprintf(path, sizeof path, "%s/s%05ld.mid", argv[2], n);
      if (!tonviabench::writesmallfile(path, static_cast<uint32_t>(n))) {
        std::perror(path);
        return 1;
      }
      if (!verify(path, 1)) return 1;
    }
    std::printf("%s: %ld files\n", argv[2], amount);
    return 0;
  }
  return usage();
}
