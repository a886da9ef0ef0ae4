// quavlist: prints a short account of one Standard MIDI File, or one JSON
// line for each file of a collection.
//
//   quavlist [-verbose] filename.mid
//   quavlist --json file-or-folder...
//
// Options come before the file name; -version prints the banner. The exit
// status of the report is 0 when the file could be opened, 1 when it could
// not or no file name was given; with --json it tells whether every file
// opened and read without an error. A failed write of the output gives 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "collection.h"
#include "jsonreport.h"
#include "mtrack.h"
#include "wholefile.h"

namespace {

const char* const BANNER = "quavlist v1.8 (Jan 04 2000)";
const char* const USAGE = "usage: quavlist [-verbose] filename.mid\n";
const char* const HELP =
    "usage: quavlist [-verbose] filename.mid\n"
    "       quavlist --json [--] file-or-folder...\n"
    "       quavlist --help | -h | --version\n"
    "\n"
    "Prints an account of a Standard MIDI File: format, tempo, time signature,\n"
    "resolution, and per track its name, channels and instruments.\n"
    "\n"
    "options:\n"
    "  -verbose   full report (any option that begins with -v but not -vers)\n"
    "  -version   print the banner; ends the run when it is the last argument\n"
    "             (any option that begins with -vers)\n"
    "  --json     one JSON object per line for every file named, and for every\n"
    "             .mid .midi .kar .rmi .smf file below a folder named (in any\n"
    "             case, sorted, subfolders included)\n"
    "  --help, -h print this text\n"
    "  --version  print the banner and end\n"
    "  --         end of the options: the arguments after it are file names\n"
    "  -          as a file name: read standard input (in the report only as\n"
    "             the last argument)\n"
    "\n"
    "exit status: 0 the file opened (the report) or every file opened and read\n"
    "without an error (--json; warnings allowed); 1 no file name, the file could\n"
    "not be opened (the report), or the output could not be written;\n"
    "with --json: 2 a file had an error, 4 a file could not be opened, 6 both.\n";

// Bits of the exit status with --json.
constexpr int FILEERROR = 2;  // a file opened but its read found an error
constexpr int UNOPENED = 4;   // a file or folder could not be opened

int writeerrno = 0;  // errno of the first failed write of a JSON line

// Writes out a line of JSON; false once the output has failed.
bool writeline(const std::string& line) {
  if (writeerrno) return false;
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
      std::putc('\n', stdout) == EOF) {
    writeerrno = errno ? errno : EIO;
    return false;
  }
  return true;
}

// The exit status, or 1 with the message when the output could not be
// written in full.
int finish(int status) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || writeerrno) {
    int code = writeerrno ? writeerrno : errno;
    if (code == 0) code = EIO;
    std::fprintf(stderr, "quavlist: write error: %s\n", std::strerror(code));
    return 1;
  }
  return status;
}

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

// The same for standard input, read whole first.
int liststdin(int16_t verbose) {
  std::vector<uint8_t> data;
  if (const int failed = readwholefile("-", data)) {
    errno = failed;
    std::perror("-");
    return 1;
  }
  TrackInfoReader info(data.data(), static_cast<int32_t>(data.size()));
  std::printf("File -:\n");
  info.printinfo(stdout, verbose);
  return 0;
}

// Writes the JSON line of one file; the bits of the exit status it adds.
// One line is kept and reused for every file.
int jsonfile(const std::string& name, int listerror) {
  static std::string line;
  if (listerror) {
    unopenedline(line, name, listerror);
    writeline(line);
    return UNOPENED;
  }
  // Held in memory for the read, and for the merged read that the length
  // in time takes where the first does not give it.
  std::vector<uint8_t> data;
  if (const int failed = readwholefile(name, data)) {
    unopenedline(line, name, failed);
    writeline(line);
    return UNOPENED;
  }
  const bool clean = fileline(line, name, data.data(), static_cast<int32_t>(data.size()));
  writeline(line);
  return clean ? 0 : FILEERROR;
}

int listjson(int argc, char** argv, int next) {
  int status = 0;
  for (; next < argc && !writeerrno; ++next) {
    walkcollection(argv[next], [&status](const std::string& name, int listerror) {
      if (!writeerrno) status |= jsonfile(name, listerror);
    });
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int16_t verbose = 0;
  bool json = false;
  int next = 1;
  while (next < argc && argv[next][0] == '-') {
    const char* option = argv[next];
    // "-" names standard input: always with --json, in the report when it
    // is the last argument (before a file name it is still an invalid
    // option, as it always was).
    if (std::strcmp(option, "-") == 0 && (json || next + 1 == argc)) break;
    ++next;
    if (std::strcmp(option, "--") == 0) break;
    if (std::strcmp(option, "--json") == 0) {
      json = true;
    } else if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
      std::fputs(HELP, stdout);
      return finish(0);
    } else if (std::strcmp(option, "--version") == 0) {
      std::printf("%s\n", BANNER);
      return finish(0);
    } else if (std::strncmp(option, "-version", 5) == 0) {
      // Prefix comparisons: "-vers..." is -version, any other "-v..." -verbose.
      std::printf("%s\n", BANNER);
      if (next >= argc) return finish(0);
    } else if (std::strncmp(option, "-verbose", 2) == 0) {
      verbose = 1;
    } else {
      std::fprintf(stderr, "invalid option %s\n", option);
    }
  }
  if (next >= argc) {
    std::fputs(USAGE, stdout);
    return finish(1);
  }
  if (json) return finish(listjson(argc, argv, next));
  // Whatever follows the file name is not looked at.
  if (std::strcmp(argv[next], "-") == 0) return finish(liststdin(verbose));
  return finish(listfile(argv[next], verbose));
}
