// The buffered stream: open modes, read and write window rules, ownership,
// reporting.
#include "tonvia/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bytes.h"
#include "pipe.h"
#include "tonvia/version.h"
#include "wholeinput.h"

using namespace testing_tonvia;
using tonvia::MidiStream;

namespace {

// Exposes the window for checks of its rules.
class Probe : public MidiStream {
 public:
  using MidiStream::MidiStream;
  int32_t start() const { return bufstart_; }
  int32_t fill() const { return buffill_; }
  bool local() const { return buffer_ == localbuf_; }
  bool writing() const { return writing_ != 0; }
  void setlength(int32_t length) { length_ = length; }
  // Pushes what stdio holds to the file, so the test sees what the stream wrote.
  void sync() { std::fflush(file_); }
};

// Records reports instead of printing them.
class Recorder : public MidiStream {
 public:
  using MidiStream::MidiStream;
  ~Recorder() override { close(); }
  void error(const char* message) override { errors.push_back(message); }
  std::vector<std::string> errors;
};

// A file whose byte i is a recognisable function of i.
Bytes pattern(size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return out;
}

Bytes take(const uint8_t* p, size_t count) { return Bytes(p, p + count); }

// The pattern with a header tag at its start: input that cannot be measured
// is read whole only when its first 8192 bytes hold one.
Bytes headed(size_t size) {
  Bytes out = pattern(size);
  const char tag[] = "MThd";
  for (size_t i = 0; i < 4 && i < size; ++i) out[i] = static_cast<uint8_t>(tag[i]);
  return out;
}

TEST(StreamOpen, ModeChoosesBuffer) {
  struct Case {
    const char* name;
    size_t size;
    uint8_t mode;
    uint16_t bufsize;  // after open
    uint16_t fill;     // bytes loaded at open
  };
  const Case cases[] = {
      {"whole 32767", 32767, tonvia::READWHOLE, 32767, 32767},
      {"whole 32768 falls back", 32768, tonvia::READWHOLE, 8192, 0},
      {"whole 1", 1, tonvia::READWHOLE, 1, 1},
      {"whole empty falls back", 0, tonvia::READWHOLE, 8192, 0},
      {"window 100", 100, tonvia::READWINDOW, 8192, 0},
      {"window 32767 never whole", 32767, tonvia::READWINDOW, 8192, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = pattern(c.size);
    std::string path = tempfile(data);
    Probe s(path.c_str(), nullptr, c.mode);
    ASSERT_NE(s.file(), nullptr);
    EXPECT_EQ(s.filename(), path.c_str());
    EXPECT_EQ(s.midilength(), static_cast<int32_t>(c.size));
    EXPECT_EQ(s.bufsize(), c.bufsize);
    EXPECT_EQ(s.fill(), c.fill);
    EXPECT_FALSE(s.local());
    EXPECT_FALSE(s.writing());
    if (c.size == 0) {
      EXPECT_EQ(s.access(0, 1), nullptr);
    } else {
      const uint8_t* last = s.access(static_cast<int32_t>(c.size - 1), 1);
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(*last, data.back());
    }
  }
}

TEST(StreamOpen, WholeFileIsHeldAfterOpen) {
  // Once loaded whole, the stream no longer needs the file's contents; the
  // window mode reads them on demand.
  Bytes data = pattern(5000);
  std::string whole = tempfile(data);
  std::string window = tempfile(data);
  Probe a(whole.c_str(), nullptr, tonvia::READWHOLE);
  Probe b(window.c_str(), nullptr, tonvia::READWINDOW);
  ASSERT_EQ(truncate(whole.c_str(), 0), 0);
  ASSERT_EQ(truncate(window.c_str(), 0), 0);
  const uint8_t* p = a.access(4000, 1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(take(p, 1000), Bytes(data.begin() + 4000, data.end()));
  EXPECT_EQ(b.access(4000, 1000), nullptr);
  EXPECT_EQ(b.fill(), 0);
}

TEST(StreamOpen, WithoutFile) {
  struct Case {
    const char* name;
    std::string path;  // empty: no name at all
    uint8_t mode;
    int err;  // errno after open, 0 when not checked
    bool writing;
  };
  char dir[] = "/tmp/tonviastreamdir.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const Case cases[] = {
      {"no name", "", tonvia::READWINDOW, 0, false},
      {"no name whole", "", tonvia::READWHOLE, 0, false},
      {"missing file", std::string(dir) + "/missing.mid", tonvia::READWINDOW, ENOENT, false},
      {"directory", dir, tonvia::READWINDOW, EISDIR, false},
      {"directory whole", dir, tonvia::READWHOLE, EISDIR, false},
      {"write into missing folder", std::string(dir) + "/no/such.mid", tonvia::WRITEFILE, ENOENT,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    Probe s(c.path.empty() ? nullptr : c.path.c_str(), nullptr, c.mode);
    if (c.err) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(s.file(), nullptr);
    EXPECT_EQ(s.midilength(), 0);
    EXPECT_EQ(s.bufsize(), 16);
    EXPECT_TRUE(s.local());
    EXPECT_EQ(s.writing(), c.writing);
    if (!c.writing) {
      EXPECT_EQ(s.access(0, 1), nullptr);
    }
  }
  rmdir(dir);
}

TEST(StreamOpen, ReturnValueAndReopenThroughInit) {
  // A derived class constructs the base empty and opens later via slot 1.
  Bytes data = pattern(300);
  std::string path = tempfile(data);
  Probe s(nullptr, nullptr, tonvia::READWINDOW);
  EXPECT_TRUE(s.local());
  MidiStream& base = s;
  EXPECT_EQ(base.init(path.c_str(), nullptr, tonvia::READWINDOW), 1);
  EXPECT_EQ(s.midilength(), 300);
  const uint8_t* p = s.access(299, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, data[299]);

  Probe t(nullptr, nullptr, tonvia::READWINDOW);
  EXPECT_EQ(t.open(nullptr, nullptr, tonvia::READWINDOW), 0);
}

TEST(StreamOpen, FileBeyond32BitPositionsIsRefused) {
  // Sparse files: nothing is really stored.
  std::string big = tempfile({});
  std::string largest = tempfile({});
  if (truncate(big.c_str(), int64_t{1} << 31) != 0 ||
      truncate(largest.c_str(), (int64_t{1} << 31) - 1) != 0) {
    GTEST_SKIP() << "no sparse files here";
  }
  errno = 0;
  Probe s(big.c_str(), nullptr, tonvia::READWINDOW);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(s.file(), nullptr);
  EXPECT_EQ(s.midilength(), 0);
  EXPECT_TRUE(s.local());

  FILE* handed = std::fopen(big.c_str(), "rb");
  ASSERT_NE(handed, nullptr);
  {
    Probe h(nullptr, handed, tonvia::READWINDOW);
    EXPECT_EQ(h.file(), nullptr);
  }
  EXPECT_EQ(std::fgetc(handed), 0);  // not closed by the stream
  std::fclose(handed);

  // The largest addressable file opens; runs near its end do not overflow.
  Probe t(largest.c_str(), nullptr, tonvia::READWINDOW);
  ASSERT_NE(t.file(), nullptr);
  EXPECT_EQ(t.midilength(), INT32_MAX);
  const uint8_t* p = t.access(INT32_MAX - 4, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(take(p, 4), hex("00 00 00 00"));
  EXPECT_EQ(t.access(INT32_MAX - 4, 5), nullptr);
  EXPECT_EQ(t.access(INT32_MAX, 1), nullptr);
  EXPECT_EQ(t.available(INT32_MAX - 4), 4);
  EXPECT_EQ(t.available(INT32_MAX), 0);
}

TEST(StreamOpen, UnmeasurableFileIsReadWhole) {
  // Sizes around the pipe's own capacity and the 16-bit counts.
  for (size_t size : {size_t{4}, size_t{65535}, size_t{65536}, size_t{200000}}) {
    SCOPED_TRACE(size);
    const Bytes data = headed(size);
    for (uint8_t mode : {tonvia::READWINDOW, tonvia::READWHOLE}) {
      Pipe pipe(data);
      ASSERT_NE(pipe.in(), nullptr);
      Probe s(nullptr, pipe.in(), mode);
      EXPECT_EQ(s.file(), pipe.in());
      EXPECT_EQ(s.inmemory(), 1);
      ASSERT_EQ(s.midilength(), static_cast<int32_t>(size));
      const uint16_t most = size > 65535 ? 65535 : static_cast<uint16_t>(size);
      EXPECT_EQ(s.bufsize(), most);
      const uint8_t* p = s.access(0, most);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(take(p, most), Bytes(data.begin(), data.begin() + most));
      const int32_t last = static_cast<int32_t>(size) - 1;
      p = s.access(last, 1);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(*p, data[size - 1]);
      EXPECT_EQ(s.access(last, 2), nullptr);
    }
  }
}

TEST(StreamOpen, EmptyPipeIsAnEmptyFile) {
  Pipe pipe({});
  ASSERT_NE(pipe.in(), nullptr);
  Probe s(nullptr, pipe.in(), tonvia::READWINDOW);
  EXPECT_EQ(s.file(), pipe.in());
  EXPECT_EQ(s.midilength(), 0);
  EXPECT_EQ(s.access(0, 1), nullptr);
}

TEST(StreamOpen, PipeByNameIsReadWholeAndClosed) {
  const Bytes data = headed(70000);
  const std::string path = temppath(".fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
  });
  {
    Probe s(path.c_str(), nullptr, tonvia::READWINDOW);
    ASSERT_NE(s.file(), nullptr);
    ASSERT_EQ(s.midilength(), 70000);
    const uint8_t* p = s.access(69990, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(take(p, 10), Bytes(data.end() - 10, data.end()));
  }  // the stream closes the FIFO it opened and frees the data (leak check)
  writer.join();
  std::remove(path.c_str());
}

// Input that cannot be measured is read past its first 8192 bytes only when
// they hold the header tag, where the reader's search finds it; else those
// bytes are all that is kept, so that an endless input ends.
TEST(StreamOpen, UnmeasurableInputWithoutHeaderEndsAfterTheHeaderSpan) {
  struct Case {
    const char* name;
    size_t size;
    long tag;  // offset of "MThd", or -1
    int32_t kept;
  };
  const Case cases[] = {
      {"short, no tag", 5000, -1, 5000},
      {"exactly the span, no tag", 8192, -1, 8192},
      {"long, no tag", 200000, -1, 8192},
      {"tag at the start", 200000, 0, 200000},
      {"tag ending at the span's end", 200000, 8188, 200000},
      {"tag across the span's end", 200000, 8189, 8192},
      {"tag after the span", 200000, 9000, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.size, 0);
    if (c.tag >= 0) {
      const Bytes tag = hex("'MThd'");
      std::copy(tag.begin(), tag.end(), data.begin() + c.tag);
    }
    Pipe pipe(data);
    ASSERT_NE(pipe.in(), nullptr);
    {
      Probe s(nullptr, pipe.in(), tonvia::READWINDOW);
      EXPECT_EQ(s.file(), pipe.in());
      EXPECT_EQ(s.midilength(), c.kept);
    }
    // What the stream left in the pipe is drained, so the writer ends.
    while (std::fgetc(pipe.in()) != EOF) {
    }
  }
}

TEST(StreamOpen, DataOfAnUnmeasurableFileAreBoundedByTheLimit) {
  // The limit of a stream is INT32_MAX; the same reading with a small one.
  for (size_t size : {size_t{0}, size_t{100}, size_t{101}, size_t{70000}}) {
    SCOPED_TRACE(size);
    const Bytes data = pattern(size);
    Pipe pipe(data);
    ASSERT_NE(pipe.in(), nullptr);
    uint8_t* block = nullptr;
    int32_t length = -1;
    const int failure = tonvia::readwhole(pipe.in(), 100, 0, &block, &length);
    if (size <= 100) {
      EXPECT_EQ(failure, 0);
      EXPECT_EQ(length, static_cast<int32_t>(size));
      EXPECT_EQ(block == nullptr, size == 0);
      if (block) {
        EXPECT_EQ(take(block, size), data);
      }
    } else {
      EXPECT_EQ(failure, EFBIG);
      EXPECT_EQ(block, nullptr);
      EXPECT_EQ(length, 0);
    }
    std::free(block);
    // Whatever is left in the pipe is drained, so the writer ends.
    while (std::fgetc(pipe.in()) != EOF) {
    }
  }
}

TEST(StreamRead, RefillStartsAtRequestedPosition) {
  Bytes data = pattern(9000);
  std::string path = tempfile(data);
  Probe s(path.c_str(), nullptr, tonvia::READWINDOW);

  // The last 100 bytes: the window holds only those.
  const uint8_t* p = s.access(8900, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.start(), 8900);
  EXPECT_EQ(s.fill(), 100);
  EXPECT_EQ(take(p, 100), Bytes(data.begin() + 8900, data.end()));
  EXPECT_EQ(s.access(8900, 101), nullptr);

  // From the start: a full window, and requests inside it are served from it.
  p = s.access(0, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.start(), 0);
  EXPECT_EQ(s.fill(), 8192);
  const uint8_t* q = s.access(100, 50);
  EXPECT_EQ(q, p + 100);
  EXPECT_EQ(take(q, 50), Bytes(data.begin() + 100, data.begin() + 150));
  EXPECT_EQ(s.start(), 0);

  // Crossing the window's end refills exactly at the request, no alignment.
  p = s.access(8190, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.start(), 8190);
  EXPECT_EQ(s.fill(), 810);
  EXPECT_EQ(take(p, 4), Bytes(data.begin() + 8190, data.begin() + 8194));
  // Before the window start refills too.
  p = s.access(8189, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.start(), 8189);
  EXPECT_EQ(*p, data[8189]);
}

TEST(StreamRead, Available) {
  std::string path = tempfile(pattern(9000));
  Probe s(path.c_str(), nullptr, tonvia::READWINDOW);
  struct Case {
    int32_t pos;
    uint16_t expected;
  };
  const Case cases[] = {{-1, 0},   {0, 8192}, {808, 8192},    {809, 8191},
                        {8999, 1}, {9000, 0}, {INT32_MAX, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) EXPECT_EQ(s.available(c.pos), c.expected) << c.pos;
}

TEST(StreamRead, RefusedRequestsLeaveWindowAndFileAlone) {
  std::string path = tempfile(pattern(9000));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Probe s(nullptr, f, tonvia::READWINDOW);
  ASSERT_NE(s.access(50, 10), nullptr);
  long where = std::ftell(f);
  EXPECT_EQ(s.access(0, 8193), nullptr);  // longer than the buffer
  EXPECT_EQ(s.access(-1, 1), nullptr);
  EXPECT_EQ(s.access(INT32_MIN, 0), nullptr);
  EXPECT_EQ(s.access(8995, 6), nullptr);  // beyond the data
  EXPECT_EQ(std::ftell(f), where);
  EXPECT_EQ(s.start(), 50);
  EXPECT_EQ(s.fill(), 8192);
  s.close();
  std::fclose(f);
}

TEST(StreamRead, FileShorterThanMeasuredFailsCleanly) {
  Bytes data = pattern(9000);
  std::string path = tempfile(data);
  Probe s(path.c_str(), nullptr, tonvia::READWINDOW);
  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  EXPECT_EQ(s.access(0, 200), nullptr);
  EXPECT_EQ(s.fill(), 0);
  EXPECT_EQ(s.access(0, 1), nullptr);  // a full window cannot be read either
}

TEST(StreamClose, HandedInFileStaysOpen) {
  Bytes data = hex("4D 54 68 64");
  std::string path = tempfile(data);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Probe s("name only", f, tonvia::READWINDOW);
  EXPECT_STREQ(s.filename(), "name only");
  ASSERT_NE(s.access(0, 4), nullptr);
  s.close();
  EXPECT_EQ(s.file(), f);
  EXPECT_EQ(s.access(0, 1), nullptr);  // no buffer after close
  EXPECT_EQ(s.midilength(), 4);
  EXPECT_EQ(std::fseek(f, 1, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), 0x54);
  std::fclose(f);
}

TEST(StreamClose, OwnedFileIsClosed) {
  std::string path = tempfile(hex("00"));
  Probe s(path.c_str(), nullptr, tonvia::READWINDOW);
  s.close();
  EXPECT_EQ(s.file(), nullptr);
  s.close();  // a second close (the destructor's) finds nothing to do
}

TEST(StreamMemory, BlockIsTheWindow) {
  const Bytes data = hex("4D 54 68 64 00");
  auto* block = static_cast<uint8_t*>(std::malloc(data.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, data.data(), data.size());
  {
    Probe s(block, 5, 1);  // owned: freed by close() (the leak check sees it)
    EXPECT_EQ(s.file(), nullptr);
    EXPECT_EQ(s.filename(), nullptr);
    EXPECT_EQ(s.midilength(), 5);
    EXPECT_EQ(s.bufsize(), 5);
    EXPECT_EQ(s.fill(), 5);
    EXPECT_EQ(s.access(0, 5), block);
    EXPECT_EQ(s.access(1, 2), block + 1);
    EXPECT_EQ(s.access(3, 3), nullptr);
    EXPECT_EQ(s.access(5, 0), block + 5);
    EXPECT_EQ(s.available(2), 3);
  }

  uint8_t local[3] = {1, 2, 3};
  {
    Probe s(local, 3, 0);
    EXPECT_EQ(s.access(2, 1), local + 2);
  }
  EXPECT_EQ(local[2], 3);  // not freed, not touched

  Probe none(nullptr, 100, 0);
  EXPECT_EQ(none.midilength(), 0);
  EXPECT_EQ(none.access(0, 1), nullptr);
}

TEST(StreamMemory, BlocksOf64KiBAndMoreAreWholeWindows) {
  for (size_t size : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    const Bytes data = pattern(size);
    Probe s(const_cast<uint8_t*>(data.data()), static_cast<int32_t>(size), 0);
    const int32_t length = static_cast<int32_t>(size);
    ASSERT_EQ(s.midilength(), length);
    EXPECT_EQ(s.inmemory(), 1);
    // One access covers at most 65535 bytes, anywhere in the block.
    EXPECT_EQ(s.bufsize(), 65535);
    EXPECT_EQ(s.available(0), 65535);
    EXPECT_EQ(s.available(length - 3), 3);
    EXPECT_EQ(s.access(0, 65535), data.data());
    EXPECT_EQ(s.access(length - 65535, 65535), data.data() + size - 65535);
    EXPECT_EQ(s.access(length / 2, 4), data.data() + size / 2);
    EXPECT_EQ(s.access(length - 1, 1), data.data() + size - 1);
    EXPECT_EQ(s.access(length - 1, 2), nullptr);
    EXPECT_EQ(s.access(length, 0), data.data() + size);
  }
}

TEST(StreamWrite, AppendOnlyAtTheEnd) {
  std::string path = temppath();
  {
    Probe s(path.c_str(), nullptr, tonvia::WRITEFILE);
    ASSERT_NE(s.file(), nullptr);
    EXPECT_TRUE(s.writing());
    EXPECT_EQ(s.midilength(), 0);
    EXPECT_EQ(s.bufsize(), 8192);
    EXPECT_EQ(s.access(1, 1), nullptr);
    uint8_t* p = s.access(0, 3);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "\x01\x02\x03", 3);
    EXPECT_EQ(s.midilength(), 3);
    EXPECT_EQ(s.available(3), 8192);
    EXPECT_EQ(s.available(4), 0);
    p = s.access(3, 2);  // at length_: appends
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "\x04\x05", 2);
    EXPECT_EQ(s.midilength(), 5);
    EXPECT_EQ(s.access(6, 1), nullptr);  // length_ + 1: a gap
    EXPECT_EQ(s.midilength(), 5);
    EXPECT_EQ(s.fill(), 5);
  }
  EXPECT_EQ(tohex(readfile(path)), "01 02 03 04 05");
}

TEST(StreamWrite, OverlappingRequestsAreWrittenOnce) {
  std::string path = temppath();
  Probe s(path.c_str(), nullptr, tonvia::WRITEFILE);
  uint8_t* p = s.access(0, 10);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) p[i] = static_cast<uint8_t>(i);
  p = s.access(3, 5);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAA, 5);
  EXPECT_EQ(s.fill(), 10);
  EXPECT_EQ(s.midilength(), 10);
  s.flush();
  EXPECT_EQ(s.fill(), 0);
  s.sync();
  EXPECT_EQ(tohex(readfile(path)), "00 01 02 AA AA AA AA AA 08 09");
  s.flush();  // nothing collected: writes nothing
  s.close();
  EXPECT_EQ(tohex(readfile(path)), "00 01 02 AA AA AA AA AA 08 09");
}

TEST(StreamWrite, RequestOutsideWindowFlushesFirst) {
  std::string path = temppath();
  Bytes data = pattern(8000);
  Probe s(path.c_str(), nullptr, tonvia::WRITEFILE);
  uint8_t* p = s.access(0, 8000);
  ASSERT_NE(p, nullptr);
  std::memcpy(p, data.data(), 8000);

  // 8000 + 500 passes the window's end: the 8000 bytes go out first.
  p = s.access(8000, 500);
  ASSERT_NE(p, nullptr);
  s.sync();
  EXPECT_EQ(readfile(path), data);
  EXPECT_EQ(s.start(), 8000);
  EXPECT_EQ(s.fill(), 500);
  std::memset(p, 0x11, 500);

  // Back before the window: flush again, then a window of just these bytes.
  p = s.access(2, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.start(), 2);
  EXPECT_EQ(s.fill(), 2);
  std::memcpy(p, "\xEE\xEE", 2);
  EXPECT_EQ(s.midilength(), 8500);

  // A window that starts inside earlier data never reads it back: only the
  // two new bytes are written over the file.
  s.close();
  Bytes expected = data;
  expected.insert(expected.end(), 500, 0x11);
  expected[2] = expected[3] = 0xEE;
  EXPECT_EQ(readfile(path), expected);
}

TEST(StreamWrite, JoinRules) {
  // Window [100, 110) collected; each request joins or restarts it.
  struct Case {
    const char* name;
    int32_t pos;
    uint16_t count;
    int32_t start;  // window afterwards
    uint16_t fill;
  };
  const Case cases[] = {
      {"inside", 102, 4, 100, 10},
      {"at the fill end", 110, 4, 100, 14},
      {"to the window end", 110, 8192 - 10, 100, 8192},
      {"past the window end", 110, 8192 - 9, 110, 8192 - 9},
      {"before the start", 99, 1, 99, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temppath();
    Probe s(path.c_str(), nullptr, tonvia::WRITEFILE);
    ASSERT_NE(s.access(0, 100), nullptr);
    s.flush();
    ASSERT_NE(s.access(100, 10), nullptr);  // the empty window restarts here
    ASSERT_EQ(s.start(), 100);
    ASSERT_NE(s.access(c.pos, c.count), nullptr);
    EXPECT_EQ(s.start(), c.start);
    EXPECT_EQ(s.fill(), c.fill);
  }
}

TEST(StreamWrite, LengthStays32Bit) {
  // No file: the stream collects and drops, which is enough to reach the top
  // of the position range.
  char dir[] = "/tmp/tonviastreamw.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/no/such.mid";
  Probe s(path.c_str(), nullptr, tonvia::WRITEFILE);
  ASSERT_EQ(s.file(), nullptr);
  s.setlength(INT32_MAX - 5);
  EXPECT_EQ(s.access(INT32_MAX - 5, 6), nullptr);
  EXPECT_EQ(s.midilength(), INT32_MAX - 5);
  EXPECT_NE(s.access(INT32_MAX - 5, 5), nullptr);
  EXPECT_EQ(s.midilength(), INT32_MAX);
  EXPECT_EQ(s.access(INT32_MAX, 1), nullptr);
  EXPECT_EQ(s.available(INT32_MAX), 16);
  s.flush();
  EXPECT_EQ(s.fill(), 0);
  rmdir(dir);
}

TEST(StreamWrite, HandedInFileWithWriteMode) {
  // Chosen behaviour: a handed-in handle with mode 2 is written from data
  // position 0 and left open.
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Probe s("out.mid", f, tonvia::WRITEFILE);
    EXPECT_TRUE(s.writing());
    EXPECT_EQ(s.midilength(), 0);
    uint8_t* p = s.access(0, 4);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "MThd", 4);
    s.close();
    EXPECT_EQ(s.file(), f);
  }
  std::rewind(f);
  char got[5] = {};
  EXPECT_EQ(std::fread(got, 1, 4, f), 4u);
  EXPECT_STREQ(got, "MThd");
  std::fclose(f);
}

TEST(StreamWrite, WriteErrorIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  {
    // A window larger than stdio's buffer fails in the block write itself.
    Recorder s("/dev/full", nullptr, tonvia::WRITEFILE);
    ASSERT_NE(s.file(), nullptr);
    ASSERT_NE(s.access(0, 8192), nullptr);
    ASSERT_NE(s.access(8192, 1), nullptr);
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0], "write error (maybe disk full)");
  }
  {
    // A small window reaches the disk only when the file is closed.
    Recorder s("/dev/full", nullptr, tonvia::WRITEFILE);
    ASSERT_NE(s.access(0, 10), nullptr);
    s.close();
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0], "write error (maybe disk full)");
  }
  // From the destructor the stream's own error() prints.
  testing::internal::CaptureStderr();
  {
    MidiStream s("/dev/full", nullptr, tonvia::WRITEFILE);
    s.access(0, 10);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: write error (maybe disk full)\n");
}

TEST(StreamReport, ErrorAndWarningTexts) {
  MidiStream s(nullptr, nullptr, tonvia::READWINDOW);
  testing::internal::CaptureStderr();
  s.error("unexpected end of file");
  s.warning("Unrealistic large pause found");
  s.error("100%d");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: unexpected end of file\n"
            "warning: Unrealistic large pause found\n"
            "error: 100%d\n");
}

// The banner is one line that begins with the library's name and the version
// the installed header declares, as its numbers, ended by a blank (so that
// 1.15 does not pass for 1.1 or 1.150).
TEST(StreamReport, VersionBanner) {
  const std::string banner = MidiStream::version();
  EXPECT_EQ(banner.find_first_of("\r\n"), std::string::npos) << banner;
  int major = -1;
  int minor = -1;
  int end = 0;
  ASSERT_EQ(std::sscanf(banner.c_str(), "tonvia v%d.%d%n", &major, &minor, &end), 2) << banner;
  EXPECT_EQ(major, TONVIA_VERSION_MAJOR);
  EXPECT_EQ(minor, TONVIA_VERSION_MINOR);
  EXPECT_EQ(banner.substr(static_cast<size_t>(end), 1), " ") << banner;
  EXPECT_EQ(banner.compare(0, static_cast<size_t>(end), "tonvia v" TONVIA_VERSION), 0) << banner;
}

}  // namespace
