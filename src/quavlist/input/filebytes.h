// The bytes of a file read whole, in storage that grows without writing the
// bytes it adds: each of them is read into before it is looked at, so that
// zeroing them first (as a vector does when it grows) would write every
// byte of the file once more for nothing. Kept from file to file, the
// storage is had once for the largest file.
#ifndef QUAVLIST_FILEBYTES_H
#define QUAVLIST_FILEBYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "input/largepages.h"
#include "tonvia/check.h"

class FileBytes {
 public:
  const uint8_t* data() const { return bytes_.get(); }
  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // The size of the input whose bytes these are: size(), unless only its
  // start was read (see readwholefd()).
  int64_t inputsize() const { return inputsize_; }

  // Room for n bytes in all or more, the size() held kept; the bytes beyond them
  // are undefined until written. Throws std::bad_alloc when the storage
  // cannot be had.
  void reserve(size_t n) {
    if (n <= capacity_) return;
    // At least twice as large, so that files of rising sizes take few.
    if (n < 2 * capacity_) n = 2 * capacity_;
    std::unique_ptr<uint8_t[]> grown(new uint8_t[n]);
    uselargepages(grown.get(), n);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = n;
  }
  // The first n bytes (n at most capacity()) are the data, of an input of
  // that size.
  void setsize(size_t n) {
    TONVIA_CHECK_IN("QUAVLIST", n <= capacity_);
    size_ = n;
    inputsize_ = static_cast<int64_t>(n);
  }
  // The data are the start of an input of size bytes (at least size()).
  void setinputsize(int64_t size) {
    TONVIA_CHECK_IN("QUAVLIST", size >= static_cast<int64_t>(size_));
    inputsize_ = size;
  }
  // No data; the storage is kept.
  void clear() { size_ = 0; inputsize_ = 0; }
  // No data and no storage.
  void release() {
    bytes_.reset();
    size_ = capacity_ = 0;
    inputsize_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  int64_t inputsize_ = 0;
};

#endif
