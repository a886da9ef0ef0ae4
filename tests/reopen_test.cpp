// Opening again through init(): every class lets go of the file and buffer
// it holds before it opens the next one, and then reads or writes that one.
// The files it opened are counted as open descriptors of the process; the
// buffers are seen by the leak check of the sanitizer build.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "mergerecorder.h"
#include "recorder.h"
#include "tonvia/copier.h"
#include "tonvia/mergereader.h"
#include "tonvia/stream.h"
#include "tonvia/writer.h"

namespace testing_tonvia {
namespace {

// Open file descriptors of this process, or -1 where the system does not tell.
int openfiles() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int count = 0;
  while (readdir(dir)) ++count;
  closedir(dir);
  return count;
}

const Bytes FIRST = cat({mthd(0, 1, 96), mtrk(hex("00 90 3C 40  60 80 3C 40  00 FF 2F 00"))});
const Bytes SECOND = cat(
    {mthd(1, 2, 480), mtrk(hex("00 FF 2F 00")), mtrk(hex("00 C3 05  00 93 40 50  00 FF 2F 00"))});

TEST(Reopen, EveryClassClosesWhatItHoldsFirst) {
  const int before = openfiles();
  if (before < 0) GTEST_SKIP() << "no /proc/self/fd";
  const std::string first = tempfile(FIRST);
  const std::string second = tempfile(SECOND);
  const std::string out = temppath();
  const std::string secondlog = readpath(second, 0, tonvia::READWINDOW, false).text();
  {
    tonvia::MidiStream stream(first.c_str(), nullptr, tonvia::READWINDOW);
    Recorder reader(first.c_str());
    tonvia::MidiCopier copier(first.c_str());
    MergeRecorder merged(first.c_str());
    tonvia::MidiWriter writer(out.c_str());
    const int opened = openfiles();
    EXPECT_EQ(opened, before + 5);
    for (int round = 0; round < 3; ++round) {
      for (uint8_t mode : {tonvia::READWINDOW, tonvia::READWHOLE}) {
        EXPECT_EQ(stream.init(second.c_str(), nullptr, mode), 1);
        EXPECT_EQ(reader.init(second.c_str(), nullptr, mode), 1);
        EXPECT_EQ(copier.init(second.c_str(), nullptr, mode), 1);
        EXPECT_EQ(merged.init(second.c_str(), nullptr, mode), 1);
        EXPECT_EQ(writer.init(out.c_str(), nullptr, 0), 1);
        EXPECT_EQ(openfiles(), opened);
      }
    }
    // What was opened last is what they read.
    EXPECT_EQ(stream.midilength(), static_cast<int32_t>(SECOND.size()));
    reader.logprogress = false;
    EXPECT_EQ(reader.read(), 1);
    EXPECT_EQ(reader.text(), secondlog);
    merged.log.clear();
    EXPECT_EQ(merged.read(), 1);
    EXPECT_EQ(merged.log.front(), "header 1 2 480");
  }
  EXPECT_EQ(openfiles(), before);
}

TEST(Reopen, HandedInFileIsLeftOpen) {
  const std::string first = tempfile(FIRST);
  const std::string second = tempfile(SECOND);
  FILE* file = std::fopen(first.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  {
    Recorder reader(nullptr, file, tonvia::READWINDOW);
    EXPECT_EQ(reader.init(second.c_str(), nullptr, tonvia::READWINDOW), 1);
    EXPECT_EQ(reader.init(nullptr, file, tonvia::READWINDOW), 1);
    EXPECT_EQ(reader.file(), file);
    reader.logprogress = false;
    EXPECT_EQ(reader.read(), 1);
    EXPECT_EQ(reader.text(), readpath(first, 0, tonvia::READWINDOW, false).text());
  }
  EXPECT_EQ(std::fclose(file), 0);  // still open, and ours to close
}

}  // namespace
}  // namespace testing_tonvia
