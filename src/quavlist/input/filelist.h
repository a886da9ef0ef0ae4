// A list of file names, one a line or separated by NUL bytes, read one name
// at a time, so that a list of any length costs no more memory than its
// longest name.
#ifndef QUAVLIST_FILELIST_H
#define QUAVLIST_FILELIST_H

#include <cstdio>
#include <string>

class FileList {
 public:
  // Opens the list called path, "-" for standard input; separator is '\n'
  // or '\0'.
  FileList(const std::string& path, char separator);
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // The next name, as it stands between two separators (empty names are
  // passed over); false at the end of the list or when it cannot be read.
  bool next(std::string& name);
  // 0, or the errno of the failed open or read.
  int error() const { return error_; }
  // The list is no regular file (a pipe, a terminal): the next name may
  // take a while to come.
  bool maywait() const { return maywait_; }

 private:
  std::FILE* file_ = nullptr;
  bool own_ = false;  // the list was opened here and is closed at the end
  char separator_;
  int error_ = 0;
  bool maywait_ = false;
};

#endif
