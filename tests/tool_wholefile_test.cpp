// Files read whole into storage kept from file to file: each read holds
// exactly its file's bytes, whatever the files before it left in the
// storage, and input that cannot be measured, or a large file, stops after
// the header span when that holds no header tag.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "input/filebytes.h"
#include "input/wholefile.h"
#include "pipe.h"

namespace testing_tonvia {
namespace {

// length bytes that differ from file to file (seed) and from place to place.
Bytes pattern(size_t length, uint8_t seed) {
  Bytes data(length);
  for (size_t k = 0; k < length; ++k) data[k] = static_cast<uint8_t>(seed + k * 7 + k / 251);
  return data;
}

// length bytes of the pattern with the high bit set, so that they never
// hold the header tag by chance, and the tag at tag (nowhere for -1).
Bytes tagat(size_t length, uint8_t seed, long tag) {
  Bytes data = pattern(length, seed);
  for (uint8_t& b : data) b = static_cast<uint8_t>(b | 0x80);
  if (tag >= 0) {
    const Bytes name = {'M', 'T', 'h', 'd'};
    std::copy(name.begin(), name.end(), data.begin() + tag);
  }
  return data;
}

// The same, beginning with the header tag where it is long enough, as a
// large file must to be read past its header span.
Bytes tagged(size_t length, uint8_t seed) {
  Bytes data = pattern(length, seed);
  const Bytes tag = {'M', 'T', 'h', 'd'};
  if (length >= tag.size()) std::copy(tag.begin(), tag.end(), data.begin());
  return data;
}

Bytes held(const FileBytes& data) { return Bytes(data.data(), data.data() + data.size()); }

TEST(ToolWholeFile, KeptStorageHoldsEachFileExactly) {
  // Growing, shrinking and growing again past what the storage had, with
  // an empty file between: stale bytes of a longer file must not show.
  const size_t sizes[] = {100, 0, 70000, 10, 200001, 5, 69999, 1};
  FileBytes kept;
  uint8_t seed = 1;
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    const Bytes contents = tagged(size, seed++);
    const std::string name = tempfile(contents);
    ASSERT_EQ(readwholefile(name, kept), 0);
    EXPECT_EQ(held(kept), contents);
    EXPECT_GE(kept.capacity(), size + 1);  // the byte more that shows the file did not grow
    std::vector<uint8_t> vector;
    ASSERT_EQ(readwholefile(name, vector), 0);
    EXPECT_EQ(vector, contents);
  }
  kept.release();
  EXPECT_EQ(kept.size(), 0u);
  EXPECT_EQ(kept.capacity(), 0u);
}

TEST(ToolWholeFile, UnmeasuredInputAroundTheHeaderSpan) {
  struct Case {
    const char* name;
    size_t length;
    long tag;  // where "MThd" stands, -1 for nowhere
    size_t expected;
  };
  const Case cases[] = {
      {"tag at the start, long input", 300000, 0, 300000},
      {"last place the span holds", 20000, 8188, 20000},
      {"one past it", 20000, 8189, 8192},
      {"no tag", 20000, -1, 8192},
      {"shorter than the span, no tag", 5000, -1, 5000},
      {"exactly the span, no tag", 8192, -1, 8192},
      {"empty", 0, -1, 0},
  };
  FileBytes kept;
  uint8_t seed = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes contents = tagat(c.length, seed++, c.tag);
    Pipe pipe(contents);
    ASSERT_NE(pipe.in(), nullptr);
    const int fd = fileno(pipe.in());
    struct stat info;
    ASSERT_EQ(fstat(fd, &info), 0);
    ASSERT_EQ(readwholefd(fd, info, kept), 0);
    EXPECT_EQ(held(kept), Bytes(contents.begin(), contents.begin() + c.expected));
    // Let the writer finish when the read stopped early.
    std::vector<char> rest(4096);
    while (fread(rest.data(), 1, rest.size(), pipe.in()) > 0) {
    }
  }
}

TEST(ToolWholeFile, LargeFileWithoutHeaderIsReadAsFarAsTheHeaderSpan) {
  // Into kept storage a regular file of more than 64 KiB is read past its
  // first 8192 bytes only when they hold the tag; its size is kept. A
  // smaller one, and any file read into a vector, is read whole.
  struct Case {
    const char* name;
    size_t length;
    long tag;  // where "MThd" stands, -1 for nowhere
    size_t kept;
  };
  const Case cases[] = {
      {"large, no tag", 300000, -1, 8192},
      {"large, tag at the last place the span holds", 70000, 8188, 70000},
      {"large, tag one past it", 70000, 8189, 8192},
      {"large, tag at the start", 65537, 0, 65537},
      {"just over the bound, no tag", 65537, -1, 8192},
      {"at the bound, no tag", 65536, -1, 65536},
  };
  FileBytes kept;
  uint8_t seed = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes contents = tagat(c.length, seed++, c.tag);
    const std::string name = tempfile(contents);
    ASSERT_EQ(readwholefile(name, kept), 0);
    EXPECT_EQ(held(kept), Bytes(contents.begin(), contents.begin() + c.kept));
    EXPECT_EQ(kept.inputsize(), static_cast<int64_t>(c.length));
    std::vector<uint8_t> vector;
    ASSERT_EQ(readwholefile(name, vector), 0);
    EXPECT_EQ(vector, contents);
    // The next file read into the storage is held whole again.
    const Bytes small = pattern(100, seed);
    ASSERT_EQ(readwholefile(tempfile(small), kept), 0);
    EXPECT_EQ(held(kept), small);
    EXPECT_EQ(kept.inputsize(), 100);
  }
}

TEST(ToolWholeFile, FileChangedAfterItWasMeasuredIsReadAsItIs) {
  // A regular file is read in one block of its measured size and a byte
  // more; a read that ends at the measured size ends the file. One that
  // grew or shrank between the measuring and the reading is read whole as
  // it then is.
  struct Case {
    size_t measured;
    size_t now;
  };
  const Case cases[] = {{100, 101}, {100, 5000}, {70000, 70001}, {100, 99}, {100, 0}, {0, 3}};
  FileBytes kept;
  uint8_t seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.measured) + " -> " + std::to_string(c.now));
    const std::string name = tempfile(tagged(c.measured, seed));
    struct stat info;
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    const Bytes contents = tagged(c.now, ++seed);
    std::FILE* rewrite = std::fopen(name.c_str(), "wb");
    ASSERT_NE(rewrite, nullptr);
    if (!contents.empty()) {
      ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), rewrite), contents.size());
    }
    ASSERT_EQ(std::fclose(rewrite), 0);
    const int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readwholefd(fd, info, kept), 0);
    ::close(fd);
    EXPECT_EQ(held(kept), contents);
  }
}

TEST(ToolWholeFile, FolderAndMissingFileAreErrors) {
  FileBytes kept;
  const std::string name = tempfile(pattern(10, 3));
  const std::string folder = name.substr(0, name.rfind('/'));
  EXPECT_EQ(readwholefile(folder, kept), EISDIR);
  EXPECT_EQ(kept.size(), 0u);
  EXPECT_EQ(readwholefile(folder + "/no such file.mid", kept), ENOENT);
  std::vector<uint8_t> vector = {1, 2, 3};
  EXPECT_EQ(readwholefile(folder, vector), EISDIR);
  EXPECT_TRUE(vector.empty());
}

}  // namespace
}  // namespace testing_tonvia
