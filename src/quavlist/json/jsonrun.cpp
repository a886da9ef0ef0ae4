#include "json/jsonrun.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "input/collection.h"
#include "input/filelist.h"
#include "input/jobpool.h"
#include "input/progress.h"
#include "input/wholefile.h"
#include "json/jsonfile.h"

namespace {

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

}  // namespace

int listjson(int argc, char** argv, int next, const JsonOptions& options) {
  int status = 0;
  Progress progress(options.progress < 0 ? isatty(STDERR_FILENO) != 0 : options.progress != 0);
  JobPool pool(
      options.jobs > 0 ? options.jobs : processorcount(), jsonresult,
      [&status, &progress](const LineResult& result) {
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

int jsonwriteerrno() { return writeerrno; }
