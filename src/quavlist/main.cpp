// quavlist: prints a short account of one Standard MIDI File.
//
//   quavlist [-verbose] filename.mid
//
// Options come before the file name; -version prints the banner. The exit
// status is 0 when the file could be opened, 1 when it could not or no file
// name was given.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "mtrack.h"

namespace {

const char* const BANNER = "quavlist v1.8 (Jan 04 2000)";

// Reads the file, prints the heading and the report; the exit status.
int listfile(const char* filename, int16_t verbose) {
  TrackInfoReader info(filename);
  if (!info.file()) {
    std::perror(filename);
    return 1;
  }
  std::printf("File %s:\n", filename);
  info.printinfo(stdout, verbose);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int16_t verbose = 0;
  int next = 1;
  while (next < argc && argv[next][0] == '-') {
    const char* option = argv[next++];
    // Prefix comparisons: "-vers..." is -version, any other "-v..." -verbose.
    if (std::strncmp(option, "-version", 5) == 0) {
      std::printf("%s\n", BANNER);
      if (next >= argc) return 0;
    } else if (std::strncmp(option, "-verbose", 2) == 0) {
      verbose = 1;
    } else {
      std::fprintf(stderr, "invalid option %s\n", option);
    }
  }
  if (next >= argc) {
    std::printf("usage: quavlist [-verbose] filename.mid\n");
    return 1;
  }
  // Whatever follows the file name is not looked at.
  return listfile(argv[next], verbose);
}
