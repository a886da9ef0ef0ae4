// Work that grows with the bytes: files of shapes that once took seconds for
// a megabyte, read at one size and at eight times that size, must take
// about eight times as long (a little more, as the data outgrow the caches),
// not sixty-four. The best of several runs is compared, so
// that other work on the machine does not count.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <functional>

#include "bytes.h"
#include "tonvia/mergereader.h"
#include "tonvia/reader.h"

namespace {

using namespace testing_tonvia;

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Format 1 at 480: a tempo track, then tracks tracks of 16 notes, track t
// at the ticks t + k * tracks, so that no two tracks play at one tick.
Bytes manytracks(int16_t tracks) {
  Bytes file = cat({mthd(1, static_cast<uint16_t>(tracks + 1), 480),
                    mtrk(hex("00 FF 51 03 07 A1 20  00 FF 2F 00"))});
  for (int16_t t = 0; t < tracks; ++t) {
    Bytes events;
    for (int n = 0; n < 16; ++n) {
      append(events, var(n == 0 ? static_cast<uint32_t>(t) : static_cast<uint32_t>(tracks)));
      append(events, hex(n == 0 ? "90 3C 40" : "3C 40"));
      append(events, var(static_cast<uint32_t>(tracks)));
      append(events, hex("3C 00"));
    }
    append(events, hex("00 FF 2F 00"));
    append(file, mtrk(events));
  }
  return file;
}

// Format 1 at 480: a first track of changes tempo changes 10 ticks apart,
// then changes / 12 later tracks of two notes, at the start and past the
// last change.
Bytes manytempos(int32_t changes) {
  const int16_t tracks = static_cast<int16_t>(changes / 12);
  Bytes first;
  for (int32_t k = 0; k < changes; ++k) {
    append(first, var(k == 0 ? 0 : 10));
    const uint32_t tempo = 400000 + static_cast<uint32_t>(k % 7) * 25000;
    append(first, hex("FF 51 03"));
    first.push_back(static_cast<uint8_t>(tempo >> 16));
    first.push_back(static_cast<uint8_t>(tempo >> 8));
    first.push_back(static_cast<uint8_t>(tempo));
  }
  append(first, hex("00 FF 2F 00"));
  Bytes file = cat({mthd(1, static_cast<uint16_t>(tracks + 1), 480), mtrk(first)});
  const Bytes later =
      mtrk(cat({hex("00 90 3C 40  83 60 3C 00"), var(10u * static_cast<uint32_t>(changes)),
                hex("90 40 40  83 60 40 00  00 FF 2F 00")}));
  for (int16_t t = 0; t < tracks; ++t) append(file, later);
  return file;
}

// Every event of the file, through the reader's or the merged reader's
// callbacks, counted.
template <class Base>
class NoteCount : public Base {
 public:
  explicit NoteCount(const Bytes& file) : Base(file.data(), static_cast<int32_t>(file.size())) {}
  void noteon(int16_t, int16_t, int16_t) override { ++notes; }
  int64_t notes = 0;
};
using Counting = NoteCount<tonvia::MidiReader>;
using MergedCounting = NoteCount<tonvia::MidiMergeReader>;

// The best of five runs [s].
double best(const std::function<void()>& run) {
  double least = 1e9;
  for (int k = 0; k < 5; ++k) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    least = std::min(least, took.count());
  }
  return least;
}

// Seconds per byte at the larger size over those at the smaller one: about
// 1 for work in proportion to the bytes, about 8 when it grows with their
// square.
template <class Reader>
double growth(const Bytes& small, const Bytes& large, int64_t smallnotes, int64_t largenotes) {
  auto read = [](const Bytes& file, int64_t notes) {
    return best([&file, notes] {
      Reader reader(file);
      EXPECT_EQ(reader.read(), 1);
      EXPECT_EQ(reader.notes, notes);
    });
  };
  const double a = read(small, smallnotes) / static_cast<double>(small.size());
  const double b = read(large, largenotes) / static_cast<double>(large.size());
  std::printf("%.0f and %.0f ns a byte\n", a * 1e9, b * 1e9);
  return b / a;
}

TEST(ReaderScaling, ManyTracksMergedInTimeOrder) {
  const Bytes small = manytracks(1000);
  const Bytes large = manytracks(8000);
  EXPECT_LT((growth<MergedCounting>(small, large, 1000 * 16, 8000 * 16)), 4.0);
}

TEST(ReaderScaling, LaterTracksFollowingAManyChangesTempoMap) {
  const Bytes small = manytempos(12000);
  const Bytes large = manytempos(96000);
  EXPECT_LT((growth<Counting>(small, large, 1000 * 2, 8000 * 2)), 4.0);
  EXPECT_LT((growth<MergedCounting>(small, large, 1000 * 2, 8000 * 2)), 4.0);
}

}  // namespace
