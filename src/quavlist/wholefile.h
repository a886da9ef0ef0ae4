// A whole file read into memory: standard input, which cannot be read
// twice or looked at out of order, and each file of a collection, which the
// tool reads track by track and, when that read does not give its length in
// time, merged in time order as well.
#ifndef QUAVLIST_WHOLEFILE_H
#define QUAVLIST_WHOLEFILE_H

#include <cstdint>
#include <string>
#include <vector>

// Reads all of the file called name ("-" for standard input) into data;
// 0, or the errno of the failure (EISDIR for a folder, EFBIG beyond what
// 32-bit data positions reach).
int readwholefile(const std::string& name, std::vector<uint8_t>& data);

#endif
