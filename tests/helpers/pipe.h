// A pipe fed from a thread of its own, so that more than the pipe's own
// capacity can come through: the read end is a file that cannot be measured
// or sought, as standard input from another program is.
#ifndef TONVIA_TEST_PIPE_H
#define TONVIA_TEST_PIPE_H

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <thread>
#include <utility>

#include "bytes.h"

namespace testing_tonvia {

class Pipe {
 public:
  explicit Pipe(Bytes data) : data_(std::move(data)) {
    int fds[2];
    if (pipe(fds) != 0) return;
    in_ = fdopen(fds[0], "rb");
    const int out = fds[1];
    writer_ = std::thread([this, out] {
      size_t done = 0;
      while (done < data_.size()) {
        const ssize_t n = write(out, data_.data() + done, data_.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(out);
    });
  }
  ~Pipe() {
    if (writer_.joinable()) writer_.join();
    if (in_) std::fclose(in_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  // The read end; null when no pipe could be made.
  FILE* in() const { return in_; }

 private:
  Bytes data_;
  FILE* in_ = nullptr;
  std::thread writer_;
};

}  // namespace testing_tonvia

#endif
