// Every file of the corpus copied with the identity map: reading the copy
// gives the events of the original at the same absolute times, apart from
// what the copy normalises (see copyequal.h). Events after long pauses are
// copied like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bytes.h"
#include "copyequal.h"
#include "corpus.h"

namespace testing_tonvia {
namespace {

// The corpus is taken folder by folder (each folder's own files, not those
// of its subfolders), each folder its own test, so that the parts run side
// by side. "" stands for the files at the top.
std::vector<std::string> corpusfolders() {
  std::vector<std::string> folders = {""};
  std::error_code failed;
  if (!havecorpus()) return folders;
  const std::filesystem::path root(corpusdir());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, failed)) {
    if (entry.is_directory()) {
      folders.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::vector<std::string> corpusfiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code failed;
  const std::filesystem::path root = std::filesystem::path(corpusdir()) / folder;
  for (const auto& entry : std::filesystem::directory_iterator(root, failed)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CopierCorpus, CorpusIsThere) {
  TONVIA_NEED_CORPUS();
  size_t files = 0;
  for (const std::string& folder : corpusfolders()) files += corpusfiles(folder).size();
  EXPECT_GT(files, 1000u);
}

class CopierCorpusFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(CopierCorpusFolder, IdentityCopyReadsAsTheOriginal) {
  TONVIA_NEED_CORPUS();
  // A folder may hold only subfolders.
  const std::vector<std::string> files = corpusfiles(GetParam());
  const std::string out = temppath();
  for (const std::string& path : files) checkidentitycopy(path, out);
}

std::string foldername(const ::testing::TestParamInfo<std::string>& info) {
  if (info.param.empty()) return "top";
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CopierCorpusFolder, ::testing::ValuesIn(corpusfolders()),
                         foldername);

}  // namespace
}  // namespace testing_tonvia
