// Benchmark workloads written with the library's own writer: one large dense
// file of a chosen size and many small files of varied shape. Every file is
// deterministic: the same arguments give the same bytes on every machine.
#ifndef TONVIA_BENCH_WORKLOAD_H
#define TONVIA_BENCH_WORKLOAD_H

#include <cstdint>

namespace tonviabench {

// xorshift64*: small, fast and the same everywhere (the distributions of
// <random> are not).
class Random {
 public:
  explicit Random(uint64_t seed);
  uint32_t next();
  // 0 to n - 1; n > 0.
  uint32_t below(uint32_t n);
  // lo to hi inclusive.
  int16_t range(int16_t lo, int16_t hi);
  bool chance(uint32_t percent);

 private:
  uint64_t state_;
};

// Format 1, 16 tracks (a tempo map and 15 channel tracks), division 480,
// about megabytes MiB of notes with running status, controllers, program
// changes, pitch bends, text and occasional system exclusive. 1 on success.
int16_t writebigfile(const char* path, int32_t megabytes);

// Format 1, 16 tracks (a tempo map and 15 single-channel tracks), division
// 480, about megabytes MiB of notes with running status throughout, about 3
// bytes an event. 1 on success.
int16_t writedensefile(const char* path, int32_t megabytes);

// Small file number seed: format 0, 1 or 2, 1 to 12 tracks, from a few
// hundred bytes to about 100 KB, now and then a system exclusive message
// larger than the reader's window. 1 on success.
int16_t writesmallfile(const char* path, uint32_t seed);

// What the library's reader makes of a file.
struct ReadCheck {
  int16_t result;    // read()'s result
  int32_t errors;    // error() calls
  int32_t warnings;  // warning() calls (a large pause warns too)
  int64_t events;    // deltatime() calls
  int16_t percent;   // last progress reported
};
ReadCheck checkfile(const char* path);

}  // namespace tonviabench

#endif
