// Every file of the corpus of real files, valid or damaged, copied with the
// identity map, with the events decoded and with every event raw (copied byte
// for byte): whatever the reader made of the input, the copy the writer
// completes is a file that reads back without a single error. (The built
// tool on the same files: tool_corpus_test.cpp.) The files are split into
// shards that ctest runs in parallel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "bytes.h"
#include "copycheck.h"
#include "corpus.h"

using namespace testing_tonvia;

namespace {

constexpr int SHARDS = 4;

// Shard, reader option bits of the copy.
class CopyReadback : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST(CopyReadback, CorpusIsThere) {
  TONVIA_NEED_CORPUS();
  EXPECT_GT(corpusfiles().size(), 1000u);
}

TEST_P(CopyReadback, EveryCopyReadsBackWithoutError) {
  TONVIA_NEED_CORPUS();
  const std::vector<std::string> files = corpusfiles();
  const std::string out = temppath();
  int copies = 0;
  int notcopied = 0;
  const uint16_t options = static_cast<uint16_t>(std::get<1>(GetParam()));
  for (size_t k = static_cast<size_t>(std::get<0>(GetParam())); k < files.size(); k += SHARDS) {
    CopyCheck check = copyandreadback(files[k], out, options);
    if (!check.copied) {
      ++notcopied;  // the input's header never arrived: nothing was written
      continue;
    }
    ++copies;
    EXPECT_TRUE(check.errors.empty()) << files[k] << ": " << check.errors[0];
    EXPECT_EQ(check.readback, 1) << files[k];
  }
  std::remove(out.c_str());
  std::printf("%d copies read back, %d inputs without a header\n", copies, notcopied);
}

INSTANTIATE_TEST_SUITE_P(Shards, CopyReadback,
                         ::testing::Combine(::testing::Range(0, SHARDS),
                                            ::testing::Values(0, 0x07FC)));  // every raw bit

}  // namespace
