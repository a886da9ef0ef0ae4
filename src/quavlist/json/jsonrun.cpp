#include "json/jsonrun.h"

#include <sys/uio.h>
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

// Lines written by one system call at most, each with its line end.
constexpr size_t LINESPERWRITE = 512;

// Writes all of the pieces to standard output, again after a partial write;
// false with errno set when a write fails.
bool writeall(iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t wrote = ::writev(STDOUT_FILENO, pieces, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // Nothing written of what is left: no later try would do better.
      if (wrote == 0) errno = EIO;
      return false;
    }
    size_t left = static_cast<size_t>(wrote);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

// Writes the lines, each with its line end (a part of a line without),
// straight to standard output (nothing else is written there during the
// run), so that each arrives when its file and those before it are done;
// false once the output has failed.
bool writelines(const LineResult* lines, size_t count) {
  if (writeerrno) return false;
  static char lineend = '\n';
  iovec pieces[2 * LINESPERWRITE];
  while (count > 0) {
    const size_t n = count < LINESPERWRITE ? count : LINESPERWRITE;
    for (size_t k = 0; k < n; ++k) {
      pieces[2 * k].iov_base = const_cast<char*>(lines[k].line.data());
      pieces[2 * k].iov_len = lines[k].line.size();
      pieces[2 * k + 1].iov_base = &lineend;
      pieces[2 * k + 1].iov_len = lines[k].part ? 0 : 1;
    }
    errno = 0;
    if (!writeall(pieces, static_cast<int>(2 * n))) {
      writeerrno = errno ? errno : EIO;
      return false;
    }
    lines += n;
    count -= n;
  }
  return true;
}

// A folder walk feeding the pool: the threads do not wait for the inputs
// found before a folder's listing, and sizes are learnt while the threads
// keep up with the walk.
class PoolHooks final : public WalkHooks {
 public:
  explicit PoolHooks(JobPool& pool) : pool_(pool) {}
  void listing() override { pool_.waitsnext(); }
  bool measuring() override { return pool_.threadsbusy(); }

 private:
  JobPool& pool_;
};

}  // namespace

int listjson(int argc, char** argv, int next, const JsonOptions& options) {
  int status = 0;
  Progress progress(options.progress < 0 ? isatty(STDERR_FILENO) != 0 : options.progress != 0);
  // What came before on standard output goes before the lines.
  if (std::fflush(stdout) != 0) writeerrno = errno ? errno : EIO;
  const unsigned jobs = options.jobs > 0 ? options.jobs : processorcount();
  JobPool pool(jobs, jsonresult,
               [&status, &progress](const LineResult* lines, size_t count) {
                 for (size_t k = 0; k < count; ++k) {
                   if (lines[k].part) continue;
                   status |= lines[k].status;
                   progress.done(lines[k].bytes);
                 }
                 return writelines(lines, count);
               });
  const auto submit = [&pool](InputFile&& input) {
    // Standard input is read here, in the order of the run.
    if (input.standardinput) {
      // The lines before it do not wait for its writer.
      pool.release();
      input.error = readwholefile("-", input.data);
    }
    return pool.submit(std::move(input));
  };
  PoolHooks hooks(pool);
  bool goon = true;
  for (; next < argc && goon; ++next) goon = walkcollection(argv[next], submit, &hooks);
  if (options.list && goon) {
    FileList list(options.list, options.separator);
    std::string name;
    for (;;) {
      // The lines of the names had do not wait for the next name.
      if (list.maywait()) pool.release();
      if (!goon || !list.next(name)) break;
      // Every name of a list is a path: "-" there is a file of that name.
      if (name == "-") name = "./-";
      goon = walkcollection(name, submit, &hooks);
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
