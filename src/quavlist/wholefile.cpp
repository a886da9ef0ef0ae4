#include "wholefile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr size_t LIMIT = 0x7FFFFFFF;  // data positions are 32-bit

int readall(std::FILE* file, std::vector<uint8_t>& data, size_t expected) {
  data.clear();
  // A regular file is read in one block of its size; anything else (a pipe)
  // in blocks until its end.
  size_t block = expected > 0 ? expected + 1 : 65536;
  for (;;) {
    if (data.size() > LIMIT) return EFBIG;
    const size_t had = data.size();
    data.resize(had + block);
    const size_t got = std::fread(data.data() + had, 1, block, file);
    data.resize(had + got);
    if (got < block) break;
    block = 65536 + data.size() / 2;  // geometric growth for long input
  }
  if (std::ferror(file)) return errno ? errno : EIO;
  if (data.size() > LIMIT) return EFBIG;
  return 0;
}

}  // namespace

int readwholefile(const std::string& name, std::vector<uint8_t>& data) {
  data.clear();
  if (name == "-") {
    errno = 0;
    return readall(stdin, data, 0);
  }
  std::error_code failed;
  if (std::filesystem::is_directory(name, failed)) return EISDIR;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return errno;
  const std::uintmax_t size = std::filesystem::file_size(name, failed);
  const size_t expected = failed || size > LIMIT ? 0 : static_cast<size_t>(size);
  if (!failed && size > LIMIT) {
    std::fclose(file);
    return EFBIG;
  }
  errno = 0;
  const int result = readall(file, data, expected);
  std::fclose(file);
  return result;
}
