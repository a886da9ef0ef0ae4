// The corpus of real files for robustness tests.
#ifndef TONVIA_TEST_CORPUS_H
#define TONVIA_TEST_CORPUS_H

#include <string>
#include <vector>

namespace testing_tonvia {

// Every regular file below folder, recursively, in path order (empty when
// the folder is missing).
std::vector<std::string> filesbelow(const std::string& folder);

// Every file of the corpus (TONVIA_CORPUS_DIR).
std::vector<std::string> corpusfiles();

// True when text holds what a sanitizer, a failed assertion or an abort
// prints on standard error.
bool looksliketrouble(const std::string& text);

}  // namespace testing_tonvia

#endif
