#include "input/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t LIMIT = 0x7FFFFFFF;  // data positions are 32-bit
// The reader's header search covers one window of this size from the start.
constexpr size_t HEADERSPAN = 8192;  // [bytes]
// A regular file larger than this is read in two steps, the header span
// first: a file that holds no header there (a song of another format named
// .mid, a damaged copy) is read no further, since nothing past the span can
// change what the reader finds, while the read more costs little beside
// the rest of such a file.
constexpr size_t SPANFIRST = 64u << 10;  // [bytes]

// Reads until data holds want bytes or the input ends; false on a failed
// read, with errno set (data then holds what was read before). A read that
// stops short at exactly size bytes, the size the file was measured at,
// counts as its end: the file did not grow past it (a grown file fills the
// byte more that want asks for), and the read of nothing that would
// confirm the end is one system call per file saved.
bool fill(int fd, FileBytes& data, size_t want, size_t size = SIZE_MAX) {
  data.reserve(want);
  size_t had = data.size();
  while (had < want) {
    const ssize_t got = ::read(fd, data.data() + had, want - had);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (got == 0 || had + static_cast<size_t>(got) == size) {
      had += static_cast<size_t>(got);
      data.setsize(had);
      return true;
    }
    had += static_cast<size_t>(got);
  }
  data.setsize(had);
  return had == want;
}

bool hasheadertag(const FileBytes& data) {
  for (size_t k = 0; k + 4 <= data.size(); ++k) {
    if (std::memcmp(data.data() + k, "MThd", 4) == 0) return true;
  }
  return false;
}

// A regular file is read in one block of its size and a byte more (to see
// that it did not grow), with spanfirst a large one after its header span;
// anything else in blocks until its end, after a first block of the header
// span.
int readall(int fd, FileBytes& data, size_t expected, bool measured, bool spanfirst) {
  data.clear();
  bool first = !measured || (spanfirst && expected > SPANFIRST);  // the header span first
  size_t want = first ? HEADERSPAN : expected + 1;
  for (;;) {
    if (!fill(fd, data, want, measured ? expected : SIZE_MAX)) return errno ? errno : EIO;
    if (data.size() > LIMIT) return EFBIG;
    if (data.size() < want) return 0;
    if (first && !hasheadertag(data)) {
      if (measured) data.setinputsize(static_cast<int64_t>(expected));
      return 0;
    }
    if (first && measured) {
      // The rest of a regular file in one block, and the byte more.
      want = expected + 1;
    } else {
      // Geometric growth for long input.
      want = data.size() + 65536 + data.size() / 2;
      if (want > LIMIT + 1) want = LIMIT + 1;
    }
    first = false;
  }
}

// The data into a vector: 0, or ENOMEM.
int copied(const FileBytes& bytes, std::vector<uint8_t>& data) {
  try {
    data.assign(bytes.data(), bytes.data() + bytes.size());
    return 0;
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(data);
    return ENOMEM;
  }
}

// The file open as fd, of which fstat() gave info, into data.
int readwhole(int fd, const struct stat& info, FileBytes& data, bool spanfirst) {
  data.clear();
  if (S_ISDIR(info.st_mode)) return EISDIR;
  const bool measured = S_ISREG(info.st_mode);
  if (measured && static_cast<std::uintmax_t>(info.st_size) > LIMIT) return EFBIG;
  try {
    errno = 0;
    return readall(fd, data, measured ? static_cast<size_t>(info.st_size) : 0, measured,
                   spanfirst);
  } catch (const std::bad_alloc&) {
    data.release();
    return ENOMEM;
  }
}

// The file called name into data.
int readwhole(const std::string& name, FileBytes& data, bool spanfirst) {
  data.clear();
  // A pipe named here waits for its writer, as it always did.
  const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  const int result = ::fstat(fd, &info) == 0 ? readwhole(fd, info, data, spanfirst) : errno;
  if (fd != STDIN_FILENO) ::close(fd);
  return result;
}

}  // namespace

int readwholefd(int fd, const struct stat& info, FileBytes& data) {
  return readwhole(fd, info, data, true);
}

int readwholefd(int fd, std::vector<uint8_t>& data) {
  data.clear();
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  FileBytes bytes;
  const int failed = readwhole(fd, info, bytes, false);
  return failed ? failed : copied(bytes, data);
}

int readwholefile(const std::string& name, FileBytes& data) { return readwhole(name, data, true); }

int readwholefile(const std::string& name, std::vector<uint8_t>& data) {
  data.clear();
  FileBytes bytes;
  const int failed = readwhole(name, bytes, false);
  return failed ? failed : copied(bytes, data);
}
