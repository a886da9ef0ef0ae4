// Inputs that once broke the library or the tool (found by the fuzz targets
// in fuzz/), kept in tests/regressions/. Each goes through the reader under
// every option set the fuzzer uses, the merged reader, the tool's analyser
// and report, the built tool, and the copier with the copy read back and
// compared with the original.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "copycheck.h"
#include "copyequal.h"
#include "corpus.h"
#include "counting.h"
#include "report/trackinforeader.h"
#include "run.h"
#include "tonvia/mergereader.h"
#include "tonvia/reader.h"

using namespace testing_tonvia;

namespace {

std::vector<std::string> regressionfiles() {
  return filesbelow(std::string(TONVIA_SOURCE_DIR) + "/tests/regressions");
}

struct ReadSetup {
  uint16_t options;
  uint8_t mode;
};

const ReadSetup SETUPS[] = {
    {0, tonvia::READWINDOW},
    {0, tonvia::READWHOLE},
    {tonvia::ALLCONTROLLERS, tonvia::READWINDOW},
    {tonvia::SKIPEVENTS, tonvia::READWINDOW},
    {0x07FC, tonvia::READWINDOW},  // every raw bit
    {0x07FC | tonvia::ALLCONTROLLERS, tonvia::READWHOLE},
};

TEST(Regressions, AreThere) { EXPECT_FALSE(regressionfiles().empty()); }

TEST(Regressions, ReaderEndsAndSaysWhyItFailed) {
  for (const std::string& file : regressionfiles()) {
    for (const ReadSetup& setup : SETUPS) {
      SCOPED_TRACE(file + " options " + std::to_string(setup.options) + " mode " +
                   std::to_string(setup.mode));
      Counting<tonvia::MidiReader> reader(file.c_str(), nullptr, setup.mode);
      ASSERT_NE(reader.file(), nullptr);
      reader.setoptions(setup.options);
      int16_t ok = reader.read();
      EXPECT_TRUE(ok == 1 || reader.errors > 0);
      reader.seektrack(1);
      reader.seektrack(2);
    }
  }
}

TEST(Regressions, MergedReaderEndsAndSaysWhyItFailed) {
  for (const std::string& file : regressionfiles()) {
    for (const ReadSetup& setup : SETUPS) {
      SCOPED_TRACE(file + " options " + std::to_string(setup.options));
      Counting<tonvia::MidiMergeReader> reader(file.c_str(), nullptr, setup.mode);
      reader.setoptions(setup.options);
      const int16_t ok = reader.read();
      // A failed read has said why, through the class's own error().
      EXPECT_TRUE(ok == 1 || reader.errors > 0);
    }
  }
}

TEST(Regressions, AnalyserAndReportInBothForms) {
  FILE* devnull = std::fopen("/dev/null", "w");
  ASSERT_NE(devnull, nullptr);
  for (const std::string& file : regressionfiles()) {
    SCOPED_TRACE(file);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      TrackInfoReader info(file.c_str());
      EXPECT_NE(info.file(), nullptr);
      info.printinfo(devnull, 0);
      info.printinfo(devnull, 1);
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
  std::fclose(devnull);
}

TEST(Regressions, ToolEndsNormally) {
  for (const std::string& file : regressionfiles()) {
    for (bool verbose : {false, true}) {
      SCOPED_TRACE(file + (verbose ? " -verbose" : ""));
      RunResult r = verbose ? runquavlist({"-verbose", file}) : runquavlist({file});
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(looksliketrouble(r.err)) << r.err;
      EXPECT_NE(r.out.find("File " + file + ":\n"), std::string::npos);
    }
  }
}

TEST(Regressions, CopyReadsBackWithoutError) {
  for (const std::string& file : regressionfiles()) {
    // Events decoded, and every event raw (copied byte for byte).
    for (uint16_t options : {uint16_t{0}, uint16_t{0x07FC}}) {
      SCOPED_TRACE(file + " options " + std::to_string(options));
      std::string out = temppath();
      CopyCheck check = copyandreadback(file, out, options);
      if (!check.copied) continue;
      EXPECT_TRUE(check.errors.empty()) << check.errors[0];
      EXPECT_EQ(check.readback, 1);
    }
  }
}

// The copy with the identity map reads as the original, as for the corpus.
TEST(Regressions, IdentityCopyReadsAsTheOriginal) {
  const std::string out = temppath();
  for (const std::string& file : regressionfiles()) checkidentitycopy(file, out);
}

}  // namespace
