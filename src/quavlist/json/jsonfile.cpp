#include "json/jsonfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>
#include <vector>

#include "input/wholefile.h"
#include "json/jsonreport.h"

namespace {

// Why a file of this kind is not read; null for a regular file.
const char* notregular(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISFIFO(mode)) return "Not a regular file (FIFO)";
  if (S_ISCHR(mode)) return "Not a regular file (character device)";
  if (S_ISBLK(mode)) return "Not a regular file (block device)";
  if (S_ISSOCK(mode)) return "Not a regular file (socket)";
  return "Not a regular file";
}

LineResult unopened(const std::string& name, int error) {
  LineResult result{std::string(), UNOPENED, 0};
  unopenedline(result.line, name, error);
  return result;
}

LineResult unopened(const std::string& name, const char* reason) {
  LineResult result{std::string(), UNOPENED, 0};
  unopenedline(result.line, name, std::string(reason));
  return result;
}

// An entry of a walked folder: read when it is a regular file (also through
// a link). Nothing else is opened, so that a FIFO cannot block the run nor a
// device feed it without end; the kind is looked at again once it is open,
// without waiting, in case the entry changed in between.
bool readentry(const InputFile& input, std::vector<uint8_t>& data, LineResult& result) {
  const int folder = input.folder->fd();
  struct stat info;
  if (::fstatat(folder, input.entry.c_str(), &info, 0) != 0) {
    result = unopened(input.name, errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    result = unopened(input.name, EISDIR);
    return false;
  }
  if (const char* reason = notregular(info.st_mode)) {
    result = unopened(input.name, reason);
    return false;
  }
  const int fd =
      ::openat(folder, input.entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result = unopened(input.name, errno);
    return false;
  }
  const char* reason = ::fstat(fd, &info) == 0 ? notregular(info.st_mode) : nullptr;
  const int failed = reason ? 0 : readwholefd(fd, data);
  ::close(fd);
  if (reason) {
    result = unopened(input.name, reason);
    return false;
  }
  if (failed) {
    result = unopened(input.name, failed);
    return false;
  }
  return true;
}

LineResult readandreport(InputFile& input) {
  if (input.error) return unopened(input.name, input.error);
  // Held in memory for the read, and for the merged read that the length
  // in time takes where the first does not give it.
  std::vector<uint8_t> data;
  if (input.standardinput) {
    data = std::move(input.data);
  } else if (input.folder) {
    LineResult result;
    if (!readentry(input, data, result)) return result;
  } else if (const int failed = readwholefile(input.name, data)) {
    return unopened(input.name, failed);
  }
  const int32_t length = static_cast<int32_t>(data.size());
  LineResult result;
  result.status = fileline(result.line, input.name, data.data(), length) ? 0 : FILEERROR;
  result.bytes = length;
  return result;
}

}  // namespace

LineResult jsonresult(InputFile& input) {
  try {
    return readandreport(input);
  } catch (const std::bad_alloc&) {
    // What was allocated for this file is freed by now; the run goes on.
    return unopened(input.name, ENOMEM);
  }
}
