#include "run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "bytes.h"

extern char** environ;

namespace testing_tonvia {

namespace {

std::string readtext(const std::string& path) {
  Bytes bytes = readfile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args,
              int timeoutseconds) {
  RunResult result{"", "", -1};
  std::string outpath = temppath(".out");
  std::string errpath = temppath(".err");

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;

  // Poll, so that a program that hangs fails the test instead of stalling it.
  int wstatus = 0;
  std::time_t deadline = std::time(nullptr) + timeoutseconds;
  for (;;) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 || std::time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      result.out = readtext(outpath);
      result.err = readtext(errpath);
      return result;
    }
    usleep(2000);
  }
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.status = 128 + WTERMSIG(wstatus);
  }
  result.out = readtext(outpath);
  result.err = readtext(errpath);
  std::remove(outpath.c_str());
  std::remove(errpath.c_str());
  return result;
}

RunResult runquavlist(const std::vector<std::string>& args) { return run(QUAVLIST_EXE, args); }

}  // namespace testing_tonvia
