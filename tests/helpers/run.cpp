/*
 * Starts a child program with its standard streams redirected, polls until it ends or its time is
 * up, and returns its output and status. The short overloads all end in the one that takes
 * RunStreams. Output goes to files that are read once the child has ended, so a child that prints
 * much never blocks on a full pipe. Piped input is written by a second thread, which has to be
 * joined before each return: it refers to the caller's streams, and destroying a joinable
 * std::thread ends the program.
 */
#include "run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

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
  return run(program, args, RunStreams(), timeoutseconds);
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunStreams& streams, int timeoutseconds) {
  RunResult result{"", "", -1};
  const bool captureout = streams.outpath.empty();
  std::string outpath = captureout ? temppath(".out") : streams.outpath;
  std::string errpath = temppath(".err");

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeends[2] = {-1, -1};
  if (streams.pipeinput) {
    // Close-on-exec keeps the write end out of the child, which would otherwise never see the end
    // of its input; the copy that dup2 makes as descriptor 0 stays open.
    if (pipe2(pipeends, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_adddup2(&actions, pipeends[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // A file named by the caller is opened without O_CREAT and O_TRUNC, so it has to exist already.
  posix_spawn_file_actions_addopen(&actions, 1, outpath.c_str(),
                                   captureout ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The child gets the default action for a broken pipe, whatever this
  // program does with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  std::thread feeder;
  if (streams.pipeinput) {
    // With this copy of the read end open, writing would not fail once the child is gone, and the
    // join could wait forever.
    close(pipeends[0]);
    // Written while the child runs, so that input beyond what the pipe holds
    // cannot stall either side; a child that stops reading ends the writing.
    const int writeend = pipeends[1];
    feeder = std::thread([writeend, &streams]() {
      // Otherwise a write to a closed pipe would kill the whole test program instead of failing
      // with EPIPE. The setting holds for the process, not just this thread.
      std::signal(SIGPIPE, SIG_IGN);
      size_t done = 0;
      while (done < streams.input.size()) {
        const ssize_t n = write(writeend, streams.input.data() + done, streams.input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      // Gives the child its end of file.
      close(writeend);
    });
  }
  if (spawned != 0) {
    if (feeder.joinable()) feeder.join();
    return result;
  }

  // Poll, so that a program that hangs fails the test instead of stalling it.
  int wstatus = 0;
  // Whole seconds compared with >, so a limit of 60 runs out after 60 to 61 seconds.
  std::time_t deadline = std::time(nullptr) + timeoutseconds;
  for (;;) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 || std::time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child. Its signal is not decoded, so status stays -1, while the output so
      // far is still returned.
      waitpid(pid, &wstatus, 0);
      if (feeder.joinable()) feeder.join();
      if (captureout) result.out = readtext(outpath);
      result.err = readtext(errpath);
      return result;
    }
    usleep(2000);
  }
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // SIGKILL, signal 9, gives 137.
    result.status = 128 + WTERMSIG(wstatus);
  }
  if (captureout) {
    result.out = readtext(outpath);
    std::remove(outpath.c_str());
  }
  result.err = readtext(errpath);
  std::remove(errpath.c_str());
  return result;
}

RunResult runquavlist(const std::vector<std::string>& args) { return run(QUAVLIST_EXE, args); }

RunResult runquavlist(const std::vector<std::string>& args, const RunStreams& streams) {
  return run(QUAVLIST_EXE, args, streams);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // A final line end adds no empty line, but an empty line inside counts: "a\n\nb\n" gives "a", ""
  // and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace testing_tonvia
