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

// Where a run's standard input comes from and its standard output goes.
struct RunStreams {
  bool pipeinput = false;  // input through a pipe, else from /dev/null
  std::string input;       // what is written into the pipe
  std::string outpath;     // standard output to this file (RunResult::out
                           // stays empty), else captured
};

// Runs program with the arguments (not including the program's own name),
// standard input from /dev/null; gives up after timeoutseconds.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              int timeoutseconds = 60);
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunStreams& streams, int timeoutseconds = 60);

// Runs the built quavlist tool.
RunResult runquavlist(const std::vector<std::string>& args);
RunResult runquavlist(const std::vector<std::string>& args, const RunStreams& streams);

// The lines of a program's output, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace testing_tonvia

#endif
