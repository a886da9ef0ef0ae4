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

void unopened(LineResult& result, const std::string& name, int error) {
  result.status = UNOPENED;
  result.bytes = 0;
  unopenedline(result.line, name, error);
}

void unopened(LineResult& result, const std::string& name, const char* reason) {
  result.status = UNOPENED;
  result.bytes = 0;
  unopenedline(result.line, name, std::string(reason));
}

// The data of the file being read, one buffer per thread kept from file to
// file: a buffer of a few hundred KiB or more is had from the system fresh
// each time and touched page by page, which costs more than reading into
// it. A buffer grown beyond this is let go after its file.
constexpr size_t KEPTDATA = 16u << 20;  // [bytes]
thread_local FileBytes filedata;

// An entry of a walked folder: read when it is a regular file (also through
// a link). Nothing else is opened, so that a FIFO cannot block the run nor a
// device feed it without end: the kind is looked at before the open where
// the listing did not give it as a regular file, and again once it is open
// (without waiting), in case the entry changed in between.
bool readentry(const InputFile& input, FileBytes& data, LineResult& result) {
  const int folder = input.folder->fd();
  struct stat info;
  if (!input.listedregular) {
    if (::fstatat(folder, input.entry.c_str(), &info, 0) != 0) {
      unopened(result, input.name, errno);
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      unopened(result, input.name, EISDIR);
      return false;
    }
    if (const char* reason = notregular(info.st_mode)) {
      unopened(result, input.name, reason);
      return false;
    }
  }
  const int fd =
      ::openat(folder, input.entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    unopened(result, input.name, errno);
    return false;
  }
  int failed = ::fstat(fd, &info) == 0 ? 0 : errno;
  const char* reason = nullptr;
  if (!failed && S_ISDIR(info.st_mode)) failed = EISDIR;
  if (!failed) reason = notregular(info.st_mode);
  if (!failed && !reason) failed = readwholefd(fd, info, data);
  ::close(fd);
  if (reason) {
    unopened(result, input.name, reason);
    return false;
  }
  if (failed) {
    unopened(result, input.name, failed);
    return false;
  }
  return true;
}

// Reads the input into data, held in memory for the read and for the merged
// read that the length in time takes where the first does not give it, and
// makes its line.
void readandreport(InputFile& input, FileBytes& data, LineResult& result) {
  if (input.error) {
    unopened(result, input.name, input.error);
    return;
  }
  const uint8_t* bytes;
  size_t size;
  int64_t filebytes;
  if (input.standardinput) {
    // Read ahead already.
    bytes = input.data.data();
    size = input.data.size();
    filebytes = static_cast<int64_t>(size);
  } else {
    if (input.folder) {
      if (!readentry(input, data, result)) return;
    } else if (const int failed = readwholefile(input.name, data)) {
      unopened(result, input.name, failed);
      return;
    }
    bytes = data.data();
    size = data.size();
    // A large file without a header is held only as far as the reader
    // looks for it.
    filebytes = data.inputsize();
  }
  const int32_t length = static_cast<int32_t>(size);
  result.status = fileline(result.line, input.name, bytes, length, filebytes) ? 0 : FILEERROR;
  result.bytes = filebytes;
}

}  // namespace

void jsonresult(InputFile& input, LineResult& result) {
  FileBytes& data = filedata;
  try {
    readandreport(input, data, result);
  } catch (const std::bad_alloc&) {
    // The run goes on; the buffer of a file too large is let go below.
    unopened(result, input.name, ENOMEM);
  }
  data.clear();
  if (data.capacity() > KEPTDATA) data.release();
  // Standard input's data are had once.
  if (input.standardinput) std::vector<uint8_t>().swap(input.data);
}
