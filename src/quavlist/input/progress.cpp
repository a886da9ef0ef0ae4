#include "input/progress.h"

#include <cstdio>

void Progress::done(int64_t bytes) {
  ++files_;
  bytes_ += bytes;
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  show();
}

void Progress::finish() {
  if (!shown_) return;
  show();
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void Progress::show() {
  // Written over itself: carriage return, the count, and blanks over what a
  // longer count left.
  std::fprintf(stderr, "\rquavlist: %lld files, %.1f MB   ", static_cast<long long>(files_),
               static_cast<double>(bytes_) / 1e6);
  std::fflush(stderr);
  drawn_ = true;
}
