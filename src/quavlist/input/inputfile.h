// One input of a --json run: a name, and how its data are to be had.
#ifndef QUAVLIST_INPUTFILE_H
#define QUAVLIST_INPUTFILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A folder held open while files found in it wait to be read, so that they
// are opened relative to it: their paths may be longer than the system
// takes. The descriptor is closed with the last holder.
class OpenFolder {
 public:
  explicit OpenFolder(int fd) : fd_(fd) {}
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct InputFile {
  std::string name;  // as given or found: the name in the output
  // Found in a folder walk: the folder and the entry's name in it. Only a
  // regular file is read then.
  std::shared_ptr<const OpenFolder> folder;
  std::string entry;
  bool listedregular = false;  // the folder's listing gave the entry as a regular file
  int error = 0;               // errno of a failure known before the read (a folder not listed)
  int64_t size = -1;           // of a regular file, when the walk learnt it [bytes]; else -1
  bool standardinput = false;  // "-": read ahead in the order of the run, into data (error
                               // holds the errno of a failed read)
  std::vector<uint8_t> data;
};

#endif
