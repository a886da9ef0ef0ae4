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

// Shapes that once cost more than their bytes. Format 1, division 480:
// tracks tracks after a tempo track, each of 16 short notes, every event at
// a tick of its own, and a tempo event in the first of them (about 140
// bytes a track; 16000 tracks make 2.2 MB).
int16_t writemanytracksfile(const char* path, int16_t tracks);
// Format 1, division 480: a first track of changes tempo changes 10 ticks
// apart, then tracks later tracks of two notes each, one at the start and
// one past the last change (100000 changes and 7999 tracks make 0.8 MB).
int16_t writetempomapfile(const char* path, int32_t changes, int16_t tracks);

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
