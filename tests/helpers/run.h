// Runs a program as a child process and captures what it prints.
#ifndef TONVIA_TEST_RUN_H
#define TONVIA_TEST_RUN_H

#include <string>
#include <vector>

namespace testing_tonvia {

struct RunResult {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  // The exit status; 128 + n when killed by signal n, -1 when the program
  // could not be started or did not end within the time limit.
  int status;
};

// Runs program with the arguments (not including the program's own name),
// standard input from /dev/null; gives up after timeoutseconds.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              int timeoutseconds = 60);

// Runs the built quavlist tool.
RunResult runquavlist(const std::vector<std::string>& args);

}  // namespace testing_tonvia

#endif
