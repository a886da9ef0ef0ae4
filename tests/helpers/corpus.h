// The corpus of real files for robustness tests.
#ifndef TONVIA_TEST_CORPUS_H
#define TONVIA_TEST_CORPUS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_tonvia {

// The corpus folder the build was configured with (TONVIA_CORPUS_DIR), and
// whether it holds any file.
std::string corpusdir();
bool havecorpus();

// One line that says the corpus is missing and which variable names it.
std::string nocorpusreason();

// Every regular file below folder, recursively, in path order (empty when
// the folder is missing).
std::vector<std::string> filesbelow(const std::string& folder);

// Every file of the corpus (TONVIA_CORPUS_DIR).
std::vector<std::string> corpusfiles();

}  // namespace testing_tonvia

// First statement of a test that reads the corpus: without it the test is
// skipped, or fails where the build requires the corpus
// (TONVIA_REQUIRE_CORPUS).
#define TONVIA_NEED_CORPUS()                                                    \
  do {                                                                          \
    if (!::testing_tonvia::havecorpus()) {                                      \
      if (TONVIA_CORPUS_REQUIRED) FAIL() << ::testing_tonvia::nocorpusreason(); \
      GTEST_SKIP() << ::testing_tonvia::nocorpusreason();                       \
    }                                                                           \
  } while (0)

namespace testing_tonvia {

// True when text holds what a sanitizer, a failed assertion or an abort
// prints on standard error.
bool looksliketrouble(const std::string& text);

}  // namespace testing_tonvia

#endif
