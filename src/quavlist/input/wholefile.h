// A whole file read into memory: standard input, which cannot be read
// twice or looked at out of order, and each file of a collection, which the
// tool reads track by track and, when that read does not give its length in
// time, merged in time order as well.
#ifndef QUAVLIST_WHOLEFILE_H
#define QUAVLIST_WHOLEFILE_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/filebytes.h"

// Reads all of the file called name ("-" for standard input) into data;
// 0, or the errno of the failure (EISDIR for a folder, EFBIG beyond what
// 32-bit data positions reach, ENOMEM when the data do not fit in memory).
// Input that cannot be measured (a pipe, a device) whose first 8192 bytes
// hold no "MThd" tag is read no further: the reader looks for the header in
// that span alone, so the rest could not change what it finds.
int readwholefile(const std::string& name, std::vector<uint8_t>& data);
// The same into storage kept from file to file (its bytes are not zeroed
// before the read), where a large regular file without a header is read
// only as far as readwholefd() below reads it.
int readwholefile(const std::string& name, FileBytes& data);

// The same for a file already open as descriptor fd, which is not closed.
int readwholefd(int fd, std::vector<uint8_t>& data);
// The same into kept storage, when fstat() of fd has given info already.
// Into kept storage (the reads of a --json run), a regular file of more
// than 64 KiB whose first 8192 bytes hold no "MThd" tag is read no further
// either: data then hold those bytes, and data.inputsize() is the file's
// size.
int readwholefd(int fd, const struct stat& info, FileBytes& data);

#endif
