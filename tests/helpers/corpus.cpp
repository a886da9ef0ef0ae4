/*
 * Lists the files below the configured corpus folder and works out whether there are any, so that
 * a test can skip or fail with a reason; a separate search looks for crash marks in text.
 */
#include "corpus.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace testing_tonvia {

std::vector<std::string> filesbelow(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  // Errors go to ec instead of being thrown: a missing folder gives an empty list, and a failed
  // step ends the walk with the files found so far.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string corpusdir() { return TONVIA_CORPUS_DIR; }

bool havecorpus() {
  // Worked out once per process, since corpusfiles() walks the whole tree.
  static const bool present = !corpusdir().empty() && !corpusfiles().empty();
  return present;
}

std::string nocorpusreason() {
  const std::string where =
      corpusdir().empty() ? "TONVIA_CORPUS_DIR is not set" : "nothing at \"" + corpusdir() + "\"";
  return "no corpus of real files (" + where +
         "); configure with -DTONVIA_CORPUS_DIR=<folder> to run this test";
}

std::vector<std::string> corpusfiles() {
  if (corpusdir().empty()) return {};
  return filesbelow(corpusdir());
}

bool looksliketrouble(const std::string& text) {
  static const char* const marks[] = {
      "AddressSanitizer", "LeakSanitizer",    "UndefinedBehaviorSanitizer", "MemorySanitizer",
      "runtime error:",   "Assertion failed", "Segmentation fault",         "Aborted",
  };
  for (const char* mark : marks)
    if (text.find(mark) != std::string::npos) return true;
  return false;
}

}  // namespace testing_tonvia
