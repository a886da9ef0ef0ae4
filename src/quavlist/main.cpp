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
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "collection.h"
#include "filelist.h"
#include "jobpool.h"
#include "jsonfile.h"
#include "mtrack.h"
#include "progress.h"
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
    "  --jobs N, -j N\n"
    "             with --json: read N files at once (default: one per\n"
    "             processor); the output is the same for every N\n"
    "  --files-from FILE\n"
    "             with --json: the names in FILE (- for standard input), one\n"
    "             a line, after the names of the command line\n"
    "  --null     the names in that list are separated by NUL bytes\n"
    "  --progress, --no-progress\n"
    "             with --json: show the files and bytes done on standard\n"
    "             error (the default when it is a terminal), or not\n"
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

// Pushes the lines written out, so that each arrives when its file is done;
// false once the output has failed.
bool flushlines() {
  if (writeerrno) return false;
  errno = 0;
  if (std::fflush(stdout) != 0) {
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

// What --json takes beyond the names.
struct JsonOptions {
  unsigned jobs = 0;           // threads; 0: one per processor
  const char* list = nullptr;  // --files-from, or null
  char separator = '\n';       // between the names of the list
  int progress = -1;           // 1 shown, 0 not, -1 when standard error is a terminal
};

// Writes the line of every input, in order; the exit status bits. The
// names of the command line come first, then those of the list.
int listjson(int argc, char** argv, int next, const JsonOptions& options) {
  int status = 0;
  Progress progress(options.progress < 0 ? isatty(STDERR_FILENO) != 0 : options.progress != 0);
  JobPool pool(
      options.jobs > 0 ? options.jobs : processorcount(), jsonresult,
      [&status, &progress](const JsonResult& result) {
        status |= result.status;
        progress.done(result.bytes);
        return writeline(result.line);
      },
      flushlines);
  const auto submit = [&pool](InputFile&& input) {
    // Standard input is read here, in the order of the run.
    if (input.standardinput) input.error = readwholefile("-", input.data);
    return pool.submit(std::move(input));
  };
  bool goon = true;
  for (; next < argc && goon; ++next) goon = walkcollection(argv[next], submit);
  if (options.list && goon) {
    FileList list(options.list, options.separator);
    std::string name;
    while (goon && list.next(name)) {
      // Every name of a list is a path: "-" there is a file of that name.
      if (name == "-") name = "./-";
      goon = walkcollection(name, submit);
    }
    if (list.error()) {
      pool.finish();
      std::fprintf(stderr, "quavlist: %s: %s\n", options.list, std::strerror(list.error()));
      status |= UNOPENED;
    }
  }
  pool.finish();
  progress.finish();
  return status;
}

// The value of an option that takes one: the rest of "--name=value", or the
// next argument; null when there is none.
const char* optionvalue(const char* option, const char* name, int argc, char** argv, int& next) {
  const size_t n = std::strlen(name);
  if (std::strncmp(option, name, n) == 0 && option[n] == '=') return option + n + 1;
  if (next < argc) return argv[next++];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int16_t verbose = 0;
  bool json = false;
  JsonOptions jsonoptions;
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
    } else if (std::strcmp(option, "--jobs") == 0 || std::strncmp(option, "--jobs=", 7) == 0 ||
               std::strcmp(option, "-j") == 0) {
      const char* value = optionvalue(option, "--jobs", argc, argv, next);
      char* end = nullptr;
      const long jobs = value ? std::strtol(value, &end, 10) : 0;
      if (!value || *value == '\0' || *end != '\0' || jobs < 1 || jobs > 1024) {
        std::fprintf(stderr, "quavlist: %s needs a number of jobs from 1 to 1024\n", option);
        return finish(1);
      }
      jsonoptions.jobs = static_cast<unsigned>(jobs);
    } else if (std::strcmp(option, "--files-from") == 0 ||
               std::strncmp(option, "--files-from=", 13) == 0) {
      jsonoptions.list = optionvalue(option, "--files-from", argc, argv, next);
      if (!jsonoptions.list) {
        std::fprintf(stderr, "quavlist: %s needs the name of a list\n", option);
        return finish(1);
      }
    } else if (std::strcmp(option, "--null") == 0) {
      jsonoptions.separator = '\0';
    } else if (std::strcmp(option, "--progress") == 0) {
      jsonoptions.progress = 1;
    } else if (std::strcmp(option, "--no-progress") == 0) {
      jsonoptions.progress = 0;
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
  const bool listed = json && jsonoptions.list;
  if (next >= argc && !listed) {
    std::fputs(USAGE, stdout);
    return finish(1);
  }
  if (listed && std::strcmp(jsonoptions.list, "-") == 0) {
    for (int k = next; k < argc; ++k) {
      if (std::strcmp(argv[k], "-") != 0) continue;
      std::fprintf(stderr, "quavlist: standard input holds the list of names; - cannot name a file\n");
      return finish(1);
    }
  }
  if (json) return finish(listjson(argc, argv, next, jsonoptions));
  // Whatever follows the file name is not looked at.
  if (std::strcmp(argv[next], "-") == 0) return finish(liststdin(verbose));
  return finish(listfile(argv[next], verbose));
}
