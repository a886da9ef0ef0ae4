// quavlist: prints a short account of Standard MIDI Files, or one JSON
// line for each file of a collection.
//
//   quavlist [-verbose] filename.mid...
//   quavlist --json file-or-folder...
//
// Options come before the file names; -version prints the banner. The exit
// status of the report is 0 when every file could be opened, 1 when one
// could not or no file name was given, 2 for an invalid option; with --json
// it tells whether every file opened and read without an error. A failed
// write of the output gives 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/freedmemory.h"
#include "json/jsonrun.h"
#include "report/reportrun.h"
#include "tonvia/version.h"

namespace {

const char* const BANNER = "quavlist v1.8 (Jan 04 2000)";
// The tool is released with its library, under the project's one version.
const char* const VERSION = "quavlist " TONVIA_VERSION " (tonvia " TONVIA_VERSION ")";
const char* const USAGE = "usage: quavlist [-verbose] filename.mid\n";
const char* const SYNOPSIS =
    "usage: quavlist [-verbose] filename.mid...\n"
    "       quavlist --json [--jobs N] [--files-from FILE [--null]] [--progress]\n"
    "                [--] file-or-folder...\n"
    "       quavlist --help | -h | --version\n";
const char* const HELP =
    "\n"
    "Prints an account of each Standard MIDI File named: format, tempo, time\n"
    "signature, resolution, and per track its name, channels and instruments.\n"
    "\n"
    "options:\n"
    "  -verbose, --verbose\n"
    "             full report (-verbose: any option that begins with -v but\n"
    "             not -vers)\n"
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
    "  --version  print the version of quavlist and of its library and end\n"
    "  --         end of the options: the arguments after it are file names\n"
    "  -          as a file name: read standard input\n"
    "\n"
    "With more than one file, each message begins with the name of its file\n"
    "(\"song.mid: warning: ...\").\n"
    "\n"
    "exit status: 0 every file opened (the report) or every file opened and\n"
    "read without an error (--json; warnings allowed); 1 no file name, a file\n"
    "could not be opened (the report), or the output could not be written;\n"
    "2 a usage error (an invalid option), nothing is read;\n"
    "with --json: 2 a file had an error, 4 a file could not be opened, 6 both.\n";

// The exit status, or 1 with the message when the output could not be
// written in full.
int finish(int status) {
  errno = 0;
  const int failed = jsonwriteerrno();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || failed) {
    int code = failed ? failed : errno;
    if (code == 0) code = EIO;
    std::fprintf(stderr, "quavlist: write error: %s\n", std::strerror(code));
    return 1;
  }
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

// What the command line asks for.
struct Options {
  int16_t verbose = 0;  // the full report
  bool json = false;    // one JSON line per file
  JsonOptions jsonoptions;
  int firstname = 0;  // argv index of the first file name (argc: none)
  int exitnow = -1;   // 0 or more: the run ends with this status
};

// Takes the options, up to the first file name, "--" or "-" (standard
// input), and prints what they ask for. --help, --version and a final
// -version end the run; so does an invalid option, with its message and the
// usage on standard error, before anything is printed on standard output.
Options parseoptions(int argc, char** argv) {
  Options options;
  int banners = 0;  // -version given so many times: its banner is printed
                    // once the options before it are known to be valid
  const auto printbanners = [&banners] {
    for (; banners > 0; --banners) std::printf("%s\n", BANNER);
  };
  const auto endrun = [&options](int status) {
    options.exitnow = status;
    return options;
  };
  int next = 1;
  while (next < argc && argv[next][0] == '-' && std::strcmp(argv[next], "-") != 0) {
    const char* option = argv[next++];
    if (std::strcmp(option, "--") == 0) break;
    if (std::strcmp(option, "--json") == 0) {
      options.json = true;
    } else if (std::strcmp(option, "--verbose") == 0) {
      options.verbose = 1;
    } else if (std::strcmp(option, "--jobs") == 0 || std::strncmp(option, "--jobs=", 7) == 0 ||
               std::strcmp(option, "-j") == 0) {
      const char* value = optionvalue(option, "--jobs", argc, argv, next);
      char* end = nullptr;
      const long jobs = value ? std::strtol(value, &end, 10) : 0;
      if (!value || *value == '\0' || *end != '\0' || jobs < 1 || jobs > 1024) {
        std::fprintf(stderr, "quavlist: %s needs a number of jobs from 1 to 1024\n", option);
        std::fputs(SYNOPSIS, stderr);
        return endrun(2);
      }
      options.jsonoptions.jobs = static_cast<unsigned>(jobs);
    } else if (std::strcmp(option, "--files-from") == 0 ||
               std::strncmp(option, "--files-from=", 13) == 0) {
      options.jsonoptions.list = optionvalue(option, "--files-from", argc, argv, next);
      if (!options.jsonoptions.list) {
        std::fprintf(stderr, "quavlist: %s needs the name of a list\n", option);
        std::fputs(SYNOPSIS, stderr);
        return endrun(2);
      }
    } else if (std::strcmp(option, "--null") == 0) {
      options.jsonoptions.separator = '\0';
    } else if (std::strcmp(option, "--progress") == 0) {
      options.jsonoptions.progress = 1;
    } else if (std::strcmp(option, "--no-progress") == 0) {
      options.jsonoptions.progress = 0;
    } else if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
      printbanners();
      std::fputs(SYNOPSIS, stdout);
      std::fputs(HELP, stdout);
      return endrun(0);
    } else if (std::strcmp(option, "--version") == 0) {
      printbanners();
      std::printf("%s\n", VERSION);
      return endrun(0);
    } else if (std::strncmp(option, "-version", 5) == 0) {
      // Prefix comparisons: "-vers..." is -version, any other "-v..." -verbose.
      ++banners;
      if (next >= argc) {
        printbanners();
        return endrun(0);
      }
    } else if (std::strncmp(option, "-verbose", 2) == 0) {
      options.verbose = 1;
    } else {
      std::fprintf(stderr, "quavlist: invalid option '%s'\n", option);
      std::fputs(SYNOPSIS, stderr);
      return endrun(2);
    }
  }
  printbanners();
  options.firstname = next;
  const char* list = options.jsonoptions.list;
  if (options.json && list && std::strcmp(list, "-") == 0) {
    for (int k = next; k < argc; ++k) {
      if (std::strcmp(argv[k], "-") != 0) continue;
      std::fprintf(stderr,
                   "quavlist: standard input holds the list of names; - cannot name a file\n");
      return endrun(2);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseoptions(argc, argv);
  if (options.exitnow >= 0) return finish(options.exitnow);
  const bool listed = options.json && options.jsonoptions.list;
  if (options.firstname >= argc && !listed) {
    std::fputs(USAGE, stdout);
    return finish(1);
  }
  // --json reads each file whole and builds its line in memory, file after
  // file: what one file freed serves the next. The report streams its files
  // through a small window and has nothing to keep.
  if (options.json) {
    keepfreedmemory();
    return finish(listjson(argc, argv, options.firstname, options.jsonoptions));
  }
  return finish(listreport(argc, argv, options.firstname, options.verbose));
}
