/*
 * Reads names byte by byte from a stdio stream; the first failure, at open or read, stays in
 * error_ and makes every later next() return false.
 */
#include "input/filelist.h"

#include <sys/stat.h>

#include <cerrno>

FileList::FileList(const std::string& path, char separator) : separator_(separator) {
  if (path == "-") {
    file_ = stdin;
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    own_ = file_ != nullptr;
    if (!file_) error_ = errno ? errno : ENOENT;
  }
  struct stat info;
  maywait_ = file_ && (::fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode));
}

FileList::~FileList() {
  if (own_) std::fclose(file_);
}

bool FileList::next(std::string& name) {
  name.clear();
  if (!file_ || error_) return false;
  for (;;) {
    // Cleared so that error_ never takes a stale errno from before this read.
    errno = 0;
    const int c = getc_unlocked(file_);  // only this thread reads the list
    if (c == EOF) {
      if (std::ferror(file_)) {
        error_ = errno ? errno : EIO;
        return false;
      }
      // A last name without a separator after it still counts.
      return !name.empty();
    }
    if (c != static_cast<unsigned char>(separator_)) {
      name += static_cast<char>(c);
    } else if (!name.empty()) {
      // With '\n' as separator, "a\n\nb" gives "a", then "b", then false.
      return true;
    }
  }
}
