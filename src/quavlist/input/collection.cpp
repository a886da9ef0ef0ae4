#include "input/collection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

bool endswith(const std::string& name, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  if (name.size() < n) return false;
  for (size_t k = 0; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(name[name.size() - n + k]);
    if (std::tolower(c) != suffix[k]) return false;
  }
  return true;
}

struct Entry {
  std::string name;
  unsigned char type;  // DT_DIR, DT_REG, ..., DT_UNKNOWN when the listing does not say
};

// The entries of the folder open as fd, sorted by name; 0 or the errno of
// the failure.
int listfolder(int fd, std::vector<Entry>& entries) {
  // A descriptor of its own: the listing moves its position.
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return errno;
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    const int failed = errno;
    ::close(own);
    return failed;
  }
  int failed = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      failed = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      entries.push_back({entry->d_name, entry->d_type});
    }
  }
  ::closedir(dir);
  if (failed) return failed;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return 0;
}

InputFile failure(const std::string& path, int error) {
  InputFile input;
  input.name = path;
  input.error = error;
  return input;
}

class Walk {
 public:
  Walk(const std::string& path, const std::function<bool(InputFile&&)>& visit, WalkHooks& hooks)
      : path_(path), visit_(visit), hooks_(hooks) {}

  // Walks the folder that folder holds open, whose path is path_; false when
  // visit ended the walk. Afterwards folder holds it open again, or is null
  // when it could not be had again (that is visited as a failure).
  bool walk(std::shared_ptr<OpenFolder>& folder);

 private:
  std::string path_;  // of the folder walked; an entry's name is appended while it is visited
  const std::function<bool(InputFile&&)>& visit_;
  WalkHooks& hooks_;
};

// The folder above child, opened through "..", when it is the folder that
// self describes; else null with errno set.
std::shared_ptr<OpenFolder> parentof(const std::shared_ptr<OpenFolder>& child,
                                     const struct stat& self) {
  if (!child) return nullptr;
  const int fd = ::openat(child->fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto parent = std::make_shared<OpenFolder>(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) return nullptr;
  if (info.st_dev != self.st_dev || info.st_ino != self.st_ino) {
    // The subfolder was moved away during its walk.
    errno = ESTALE;
    return nullptr;
  }
  return parent;
}

bool Walk::walk(std::shared_ptr<OpenFolder>& folder) {
  std::vector<Entry> entries;
  struct stat self;
  if (::fstat(folder->fd(), &self) != 0) return visit_(failure(path_, errno));
  hooks_.listing();
  if (const int failed = listfolder(folder->fd(), entries)) return visit_(failure(path_, failed));
  const size_t base = path_.size();
  const bool slash = !path_.empty() && path_.back() == '/';
  for (Entry& entry : entries) {
    path_.resize(base);
    if (!slash) path_ += '/';
    path_ += entry.name;
    bool isfolder = entry.type == DT_DIR;
    int64_t size = -1;
    if (entry.type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(folder->fd(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry gone since the listing is no longer part of the folder.
        if (errno != ENOENT && !visit_(failure(path_, errno))) return false;
        continue;
      }
      isfolder = S_ISDIR(info.st_mode);
      if (S_ISREG(info.st_mode)) size = static_cast<int64_t>(info.st_size);
    }
    if (!isfolder) {
      if (!ismidiname(entry.name)) continue;
      struct stat info;
      // Only a size: a failure here is left to the read to find.
      if (size < 0 && entry.type == DT_REG && hooks_.measuring() &&
          ::fstatat(folder->fd(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode)) {
        size = static_cast<int64_t>(info.st_size);
      }
      InputFile input;
      input.name = path_;
      input.folder = folder;
      input.entry = std::move(entry.name);  // not needed here any more
      input.listedregular = entry.type == DT_REG;
      input.size = size;
      if (!visit_(std::move(input))) return false;
      continue;
    }
    const int fd =
        ::openat(folder->fd(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (!visit_(failure(path_, errno))) return false;
      continue;
    }
    auto child = std::make_shared<OpenFolder>(fd);
    // During the walk below, only the inputs found here and still waiting
    // keep this folder open: a deep tree holds no chain of open folders.
    // It is opened again from below when they are done with it.
    std::weak_ptr<OpenFolder> held = folder;
    folder.reset();
    const bool goon = walk(child);
    folder = held.lock();
    if (!folder) folder = parentof(child, self);
    if (!goon) return false;
    if (!folder) {
      path_.resize(base);
      return visit_(failure(path_, errno ? errno : ESTALE));
    }
  }
  path_.resize(base);
  return true;
}

}  // namespace

bool ismidiname(const std::string& name) {
  return endswith(name, ".mid") || endswith(name, ".midi") || endswith(name, ".kar") ||
         endswith(name, ".rmi") || endswith(name, ".smf");
}

bool walkcollection(const std::string& name, const std::function<bool(InputFile&&)>& visit,
                    WalkHooks* hooks) {
  struct stat info;
  const bool known = name != "-" && ::stat(name.c_str(), &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return visit(failure(name, errno));
    auto folder = std::make_shared<OpenFolder>(fd);
    WalkHooks none;
    Walk walk(name, visit, hooks ? *hooks : none);
    return walk.walk(folder);
  }
  InputFile input;
  input.name = name;
  input.standardinput = name == "-";
  if (known && S_ISREG(info.st_mode)) input.size = static_cast<int64_t>(info.st_size);
  return visit(std::move(input));
}
