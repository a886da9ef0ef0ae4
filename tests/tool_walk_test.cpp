// What --json reads: in a folder walk only regular files, whatever their
// names, and every file however deep; a file too large for memory is one
// unopened file; input that cannot be measured is read past its first
// 8192 bytes only when they hold the header tag.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "input/collection.h"
#include "run.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED 1
#endif
#endif
#ifndef SANITIZED
#define SANITIZED 0
#endif

namespace {

using namespace testing_tonvia;

Bytes song() {
  return cat(
      {mthd(0, 1, 96), mtrk(hex("00 FF 03 04 'Song'  00 90 3C 40  60 80 3C 40  00 FF 2F 00"))});
}


// The start of the line of a file read, and of one not opened.
std::string opened(const std::string& name) {
  return "{\"schema\":2,\"file\":\"" + name + "\",\"opened\":true,";
}

std::string unopened(const std::string& name, const std::string& why) {
  return "{\"schema\":2,\"file\":\"" + name + "\",\"opened\":false,\"open_error\":\"" + why + "\",";
}

// Entries with MIDI names that are no regular files: none is opened (a FIFO
// would block the run, /dev/zero feed it without end); each has its line.
// Links to regular files are read.
TEST(ToolWalk, OnlyRegularFilesAreRead) {
  const std::string folder = temppath("");
  std::filesystem::create_directories(folder + "/sub");
  const std::string good = folder + "/a.mid";
  std::FILE* f = std::fopen(good.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const Bytes bytes = song();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(mkfifo((folder + "/fifo.mid").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (folder + "/zero.mid").c_str()), 0);
  ASSERT_EQ(symlink("sub", (folder + "/folder.mid").c_str()), 0);
  ASSERT_EQ(symlink("a.mid", (folder + "/link.mid").c_str()), 0);
  ASSERT_EQ(symlink("gone", (folder + "/dangling.mid").c_str()), 0);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const RunResult r = run(QUAVLIST_EXE, {"--json", "--jobs", jobs, folder}, 20);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 6u) << r.out;
    EXPECT_EQ(got[0].rfind(opened(good), 0), 0u);
    EXPECT_EQ(got[1].rfind(unopened(folder + "/dangling.mid", "No such file or directory"), 0), 0u);
    EXPECT_EQ(got[2].rfind(unopened(folder + "/fifo.mid", "Not a regular file (FIFO)"), 0), 0u);
    EXPECT_EQ(got[3].rfind(unopened(folder + "/folder.mid", "Is a directory"), 0), 0u);
    EXPECT_EQ(got[4].rfind(opened(folder + "/link.mid"), 0), 0u);
    EXPECT_EQ(
        got[5].rfind(unopened(folder + "/zero.mid", "Not a regular file (character device)"), 0),
        0u);
  }
}

// A file named has its size (the job pool starts large ones early); a
// folder's entries have one where the hooks ask for it, regular files
// only. The hooks are told before each folder is listed, after the inputs
// found before it.
TEST(ToolWalk, SizesAndListings) {
  const std::string folder = temppath("");
  std::filesystem::create_directories(folder + "/sub");
  const Bytes bytes = song();
  for (const char* name : {"/a.mid", "/sub/b.mid"}) {
    std::FILE* f = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (name[1] == 's') std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(mkfifo((folder + "/fifo.mid").c_str(), 0600), 0);
  ASSERT_EQ(symlink("a.mid", (folder + "/link.mid").c_str()), 0);
  using Seen = std::vector<std::pair<std::string, int64_t>>;
  class Hooks final : public WalkHooks {
   public:
    Hooks(Seen& seen, bool measure) : seen_(seen), measure_(measure) {}
    void listing() override { seen_.emplace_back("listing", 0); }
    bool measuring() override { return measure_; }

   private:
    Seen& seen_;
    bool measure_;
  };
  const int64_t size = static_cast<int64_t>(bytes.size());
  for (const bool measured : {false, true}) {
    SCOPED_TRACE(measured);
    Seen got;
    const auto visit = [&got](InputFile&& input) {
      got.emplace_back(input.name, input.size);
      return true;
    };
    Hooks hooks(got, measured);
    EXPECT_TRUE(walkcollection(folder, visit, &hooks));
    EXPECT_TRUE(walkcollection(folder + "/a.mid", visit, &hooks));
    EXPECT_TRUE(walkcollection(folder + "/sub", visit));
    const int64_t found = measured ? size : -1;
    const Seen expected = {{"listing", 0},
                           {folder + "/a.mid", found},
                           {folder + "/fifo.mid", -1},
                           {folder + "/link.mid", -1},
                           {"listing", 0},
                           {folder + "/sub/b.mid", measured ? 2 * size : -1},
                           {folder + "/a.mid", size},
                           {folder + "/sub/b.mid", -1}};
    EXPECT_EQ(got, expected);
  }
}

// A file the process cannot hold in memory is that file's open error; the
// run goes on with the next one.
TEST(ToolWalk, FileTooLargeForMemory) {
  if (SANITIZED) GTEST_SKIP() << "a sanitizer's shadow memory does not fit a small address space";
  const std::string folder = temppath("");
  std::filesystem::create_directories(folder);
  const std::string big = folder + "/big.mid";
  const std::string good = tempfile(song());
  {
    std::FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A header tag, without which no more than its start would be read.
    std::fputs("MThd", f);
    std::fclose(f);
  }
  // 1 GiB without a block on the disk but the first.
  ASSERT_EQ(truncate(big.c_str(), 1L << 30), 0);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string command = "ulimit -v 600000 && exec '" QUAVLIST_EXE "' --json --jobs " +
                                std::string(jobs) + " '" + folder + "' '" + good + "'";
    const RunResult r = run("/bin/sh", {"-c", command}, 60);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 2u) << r.out;
    EXPECT_EQ(got[0].rfind(unopened(big, "Cannot allocate memory"), 0), 0u);
    EXPECT_EQ(got[1].rfind(opened(good), 0), 0u);
  }
}

constexpr int DEPTH = 2400;

// A chain of folders "dd" DEPTH deep below root: files at its bottom and
// halfway down, made relative to open folders (the paths are longer than
// the system takes).
void makechain(const std::string& root, const Bytes& file) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < DEPTH; ++level) {
    ASSERT_EQ(mkdirat(fd, "dd", 0700), 0) << level;
    const int next = openat(fd, "dd", O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0) << level;
    fd = next;
    if (level == DEPTH / 2 || level == DEPTH - 1) {
      const int out = openat(fd, level == DEPTH - 1 ? "deep.mid" : "half.mid",
                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(out, 0);
      ASSERT_EQ(write(out, file.data(), file.size()), static_cast<ssize_t>(file.size()));
      close(out);
    }
  }
  close(fd);
}

// Removes the chain again, from the bottom up through "..".
void removechain(const std::string& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  int depth = 0;
  for (;;) {
    const int next = openat(fd, "dd", O_RDONLY | O_DIRECTORY);
    if (next < 0) break;
    close(fd);
    fd = next;
    ++depth;
  }
  for (; depth > 0; --depth) {
    unlinkat(fd, "deep.mid", 0);
    unlinkat(fd, "half.mid", 0);
    const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY);
    close(fd);
    if (up < 0) return;
    fd = up;
    unlinkat(fd, "dd", AT_REMOVEDIR);
  }
  close(fd);
}

TEST(ToolWalk, PathsLongerThanTheSystemTakes) {
  const std::string root = temppath("");
  std::filesystem::create_directories(root);
  makechain(root, song());
  for (const char* name : {"/top.mid", "/z.mid"}) {
    std::FILE* f = std::fopen((root + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const Bytes bytes = song();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string half = root, deep = root;
  for (int level = 0; level < DEPTH; ++level) {
    deep += "/dd";
    if (level <= DEPTH / 2) half += "/dd";
  }
  ASSERT_GT(deep.size(), 4096u);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const RunResult r = run(QUAVLIST_EXE, {"--json", "--jobs", jobs, root}, 60);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 4u);
    // Down the chain, back up to the file halfway, then the root's others.
    EXPECT_EQ(got[0].rfind(opened(deep + "/deep.mid"), 0), 0u);
    EXPECT_EQ(got[1].rfind(opened(half + "/half.mid"), 0), 0u);
    EXPECT_EQ(got[2].rfind(opened(root + "/top.mid"), 0), 0u);
    EXPECT_EQ(got[3].rfind(opened(root + "/z.mid"), 0), 0u);
    EXPECT_NE(got[0].find("\"errors\":[]"), std::string::npos);
  }
  removechain(root);
  std::filesystem::remove_all(root);
}

// Input read whole because it cannot be measured: the header tag must
// begin in the first 8192 bytes, as in a file, where the reader looks for
// it; without it reading stops there. Piped, the report and the errors are
// those of the same bytes in a file.
TEST(ToolWalk, UnmeasurableInputWithoutHeader) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    size_t garbage;  // bytes before the file
    size_t noise;    // bytes of noise and no file at all, else 0
    bool found;
  };
  const Case cases[] = {
      {"header at the start", 0, 0, true},
      {"header ending at the span's end", 8188, 0, true},
      {"header across the span's end", 8189, 0, false},
      {"noise only", 0, 4000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes;
    for (size_t k = 0; k < c.garbage + c.noise; ++k) bytes.push_back(random() % 255);
    if (c.noise == 0) {
      const Bytes s = song();
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    const std::string path = tempfile(bytes);
    RunStreams piped;
    piped.pipeinput = true;
    piped.input.assign(bytes.begin(), bytes.end());
    const RunResult fromfile = runquavlist({"-verbose", path});
    const RunResult frompipe = runquavlist({"-verbose", "-"}, piped);
    std::string expected = fromfile.out;
    const size_t heading = expected.find("File " + path + ":\n");
    ASSERT_NE(heading, std::string::npos);
    expected.replace(heading, path.size() + 7, "File -:\n");
    EXPECT_EQ(frompipe.out, expected);
    EXPECT_EQ(frompipe.out.find("missing midi header MThd") == std::string::npos, c.found);
    const RunResult json = runquavlist({"--json", "-"}, piped);
    const std::string kept = c.found ? std::to_string(bytes.size()) : "8192";
    EXPECT_EQ(json.out.rfind(
                  "{\"schema\":2,\"file\":\"-\",\"opened\":true,\"open_error\":null,\"bytes\":" +
                      kept + ",",
                  0),
              0u)
        << json.out.substr(0, 80);
  }
  // Endless input: a device named, and standard input from it, in a small
  // address space where that can be set.
  const std::string limit = SANITIZED ? "" : "ulimit -v 300000 && ";
  const std::string q = "'" QUAVLIST_EXE "'";
  const std::string report = "error: missing midi header MThd\nFile /dev/zero:\n";
  struct Endless {
    std::string command;
    std::string out;
  };
  const Endless endless[] = {
      {q + " /dev/zero", report},
      {q + " - < /dev/zero", "error: missing midi header MThd\nFile -:\n"},
      {q + " --json /dev/zero",
       "{\"schema\":2,\"file\":\"/dev/zero\",\"opened\":true,\"open_error\":null,\"bytes\":8192,"},
      {q + " --json - < /dev/zero",
       "{\"schema\":2,\"file\":\"-\",\"opened\":true,\"open_error\":null,\"bytes\":8192,"},
  };
  for (const Endless& e : endless) {
    SCOPED_TRACE(e.command);
    const RunResult r = run("/bin/sh", {"-c", limit + "exec " + e.command}, 20);
    EXPECT_EQ(r.out.substr(0, e.out.size()), e.out);
    EXPECT_NE(r.out.find("missing midi header MThd"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
