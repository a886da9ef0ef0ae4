// The count of files and bytes done, shown on standard error during a long
// --json run; standard output carries the lines alone.
#ifndef QUAVLIST_PROGRESS_H
#define QUAVLIST_PROGRESS_H

#include <chrono>
#include <cstdint>

class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown) {}
  // One file more, with its bytes; the count is shown again at most ten
  // times a second.
  void done(int64_t bytes);
  // The final count, and the end of its line.
  void finish();

 private:
  void show();

  bool shown_;
  int64_t files_ = 0;
  int64_t bytes_ = 0;
  bool drawn_ = false;  // a count stands on the line
  std::chrono::steady_clock::time_point last_{};
};

#endif
