// The read window under many requests: every answer holds the file's bytes,
// and the window moves exactly as the refill rule says, whichever way the
// request is served.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bytes.h"
#include "tonvia/reader.h"
#include "tonvia/stream.h"

namespace testing_tonvia {
namespace {

class Window : public tonvia::MidiStream {
 public:
  using MidiStream::MidiStream;
  int32_t start() const { return bufstart_; }
  int32_t fill() const { return buffill_; }
};

Bytes pattern(size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((i * 13 + i / 199) & 0xFF);
  return out;
}

TEST(StreamWindow, ManyRequestsGiveTheFileAndTheRefillRule) {
  const Bytes file = pattern(50000);
  const std::string path = tempfile(file);
  Window s(path.c_str(), nullptr, tonvia::READWINDOW);
  ASSERT_NE(s.file(), nullptr);
  const int64_t length = static_cast<int64_t>(file.size());
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int n = 0; n < 20000; ++n) {
    // Mostly near the window, as readers ask; now and then anywhere, past
    // the end, before the start, or longer than the window.
    const int32_t start = s.start();
    const int32_t fill = s.fill();
    int32_t pos;
    switch (next(8)) {
      case 0: pos = static_cast<int32_t>(next(52000)); break;
      case 1: pos = -static_cast<int32_t>(next(3)) - 1; break;
      default:
        pos = start - 50 + static_cast<int32_t>(next(static_cast<uint32_t>(fill) + 100));
        break;
    }
    const uint16_t count = static_cast<uint16_t>(next(16) == 0 ? next(9000) : next(20));
    const int64_t end = static_cast<int64_t>(pos) + count;
    const bool inside = pos >= start && end <= static_cast<int64_t>(start) + fill;
    const bool refused = pos < 0 || count > s.bufsize() || end > length;

    const uint8_t* p = s.access(pos, count);
    if (refused) {
      EXPECT_EQ(p, nullptr) << pos << " " << count;
      EXPECT_EQ(s.start(), start);
      EXPECT_EQ(s.fill(), fill);
      continue;
    }
    ASSERT_NE(p, nullptr) << pos << " " << count;
    EXPECT_EQ(0, std::memcmp(p, file.data() + pos, count)) << pos << " " << count;
    if (inside) {
      EXPECT_EQ(s.start(), start) << pos << " " << count;
      EXPECT_EQ(s.fill(), fill);
    } else {
      EXPECT_EQ(s.start(), pos) << pos << " " << count;
      EXPECT_EQ(s.fill(), s.available(pos));
      EXPECT_EQ(p, s.access(pos, 0));
      // The file stands just after the new window, as after one block read.
      EXPECT_EQ(std::ftell(s.file()), static_cast<long>(pos) + s.fill());
    }
  }
}

TEST(StreamWindow, MemoryBlockOfNegativeLengthGivesNothing) {
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // An empty block: its length is 0, and no byte can be had.
  Window s(block, -5, 0);
  Window empty(block, 0, 0);
  EXPECT_EQ(s.midilength(), 0);
  EXPECT_EQ(s.access(0, 0), empty.access(0, 0));
  EXPECT_EQ(s.access(0, 1), nullptr);
  Window t(block, 8, 0);
  EXPECT_EQ(t.access(7, 1), block + 7);
  EXPECT_EQ(t.access(7, 2), nullptr);
  t.close();
  EXPECT_EQ(t.access(0, 1), nullptr);  // no buffer after close()
}

// Bytes this process has read from files so far, or -1 where the system
// does not tell.
long long bytesread() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST(StreamWindow, LookingAheadReadsEveryByteOnce) {
  // Each system exclusive message makes the reader look at up to a window's
  // worth of bytes ahead; the window keeps what it holds of them.
  Bytes events;
  for (int n = 0; n < 3000; ++n) {
    Bytes event = hex("00 F0 05 7D 01 02 03 F7  00 90 3C 40  10 3E 40  10 80 3C 40");
    events.insert(events.end(), event.begin(), event.end());
  }
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  const Bytes file = cat({mthd(0, 1, 96), mtrk(events)});
  const std::string path = tempfile(file);
  const long long before = bytesread();
  if (before < 0) GTEST_SKIP() << "no /proc/self/io";
  {
    tonvia::MidiReader reader(path.c_str());
    ASSERT_EQ(reader.read(), 1);
  }
  const long long read = bytesread() - before;
  EXPECT_GE(read, static_cast<long long>(file.size()));
  EXPECT_LE(read, static_cast<long long>(file.size()) + 4096);
}

}  // namespace
}  // namespace testing_tonvia
