#include "report/reportrun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "input/wholefile.h"
#include "report/trackinforeader.h"

namespace {

// Reads the file, prints the heading and the report; the exit status. With
// a label, every message of the read begins with it.
int listfile(const char* filename, int16_t verbose, const char* label) {
  TrackInfoReader info(filename, label);
  if (!info.file()) {
    std::perror(filename);
    return 1;
  }
  std::printf("File %s:\n", filename);
  info.printinfo(stdout, verbose);
  return 0;
}

// The same for standard input, read whole first.
int liststdin(int16_t verbose, const char* label) {
  std::vector<uint8_t> data;
  if (const int failed = readwholefile("-", data)) {
    errno = failed;
    std::perror("-");
    return 1;
  }
  TrackInfoReader info(data.data(), static_cast<int32_t>(data.size()), label);
  std::printf("File -:\n");
  info.printinfo(stdout, verbose);
  return 0;
}

}  // namespace

int listreport(int argc, char** argv, int first, int16_t verbose) {
  const bool several = argc - first > 1;
  int status = 0;
  for (int n = first; n < argc && !std::ferror(stdout); ++n) {
    const char* name = argv[n];
    const char* label = several ? name : nullptr;
    status |=
        std::strcmp(name, "-") == 0 ? liststdin(verbose, label) : listfile(name, verbose, label);
  }
  return status;
}
