// --json on several threads: the output of every --jobs count is that of
// one job, byte for byte; lines arrive as their files are done; names from
// a list; shards of a list run by GNU parallel give the lines of one run.
// These tests also run under ThreadSanitizer in CI.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "run.h"

namespace {

using namespace testing_tonvia;

// A format 0 file of count notes, each a tick apart, and a name.
Bytes notes(int count, const std::string& name) {
  Bytes events = cat({hex("00 FF 03"), var(static_cast<uint32_t>(name.size())),
                      Bytes(name.begin(), name.end()), hex("00 C0 05")});
  for (int n = 0; n < count; ++n) {
    const Bytes note = hex("00 90 3C 40  01 80 3C 40");
    events.insert(events.end(), note.begin(), note.end());
  }
  const Bytes end = hex("00 FF 2F 00");
  events.insert(events.end(), end.begin(), end.end());
  return cat({mthd(0, 1, 96), mtrk(events)});
}

// The line ends the file at path holds, once it holds more than lines of
// them or 20 seconds have passed.
long linesafter(const std::string& path, long lines) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const Bytes out = readfile(path);
    const long count = static_cast<long>(std::count(out.begin(), out.end(), '\n'));
    if (count > lines || std::chrono::steady_clock::now() > deadline) return count;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void writefile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A folder of files of very different sizes, damaged ones among them, so
// that threads finish out of order: the largest comes first.
std::string collection() {
  const std::string folder = temppath("");
  std::filesystem::create_directories(folder + "/sub");
  writefile(folder + "/a big.mid", notes(300000, "big"));
  for (int k = 0; k < 40; ++k) {
    const std::string name = folder + (k % 3 ? "/f" : "/sub/g") + std::to_string(k) + ".mid";
    Bytes bytes = notes(k * 50, "song " + std::to_string(k));
    if (k % 7 == 3) bytes.resize(bytes.size() / 2);  // cut: an error
    if (k % 11 == 5) bytes = hex("'no midi at all' 0A");
    writefile(name, bytes);
  }
  return folder;
}

// A format 0 file of count tempo changes, a tick apart: its line holds a
// tempo map of count entries, about 115 bytes each.
Bytes tempos(int count) {
  Bytes events;
  for (int n = 0; n < count; ++n) {
    const uint32_t us = 400000 + static_cast<uint32_t>(n % 1000);
    const Bytes tempo = cat({hex("01 FF 51 03"), Bytes{static_cast<uint8_t>(us >> 16),
                                                      static_cast<uint8_t>(us >> 8),
                                                      static_cast<uint8_t>(us)}});
    events.insert(events.end(), tempo.begin(), tempo.end());
  }
  const Bytes end = hex("00 FF 2F 00");
  events.insert(events.end(), end.begin(), end.end());
  return cat({mthd(0, 1, 96), mtrk(events)});
}

std::vector<std::string> jobcounts() { return {"1", "2", "3", "8", "64"}; }

TEST(ToolJobs, EveryJobCountGivesTheOutputOfOne) {
  const std::string folder = collection();
  const std::string single = tempfile(notes(10, "single"));
  const std::string missing = temppath(".mid");
  RunStreams piped;
  piped.pipeinput = true;
  const Bytes stdinsong = notes(2000, "piped");
  piped.input.assign(stdinsong.begin(), stdinsong.end());
  const std::vector<std::string> names = {folder, missing, "-", single, folder + "/sub", "-"};
  RunResult one;
  for (const std::string& jobs : jobcounts()) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = {"--json", "--jobs", jobs};
    args.insert(args.end(), names.begin(), names.end());
    const RunResult r = runquavlist(args, piped);
    EXPECT_EQ(r.err, "");
    if (jobs == "1") {
      one = r;
      // Every file has its line: the folder's 41, the missing one, standard
      // input twice (the second time empty), the single file, the subfolder's.
      size_t lines = 0;
      for (char c : r.out) lines += c == '\n';
      EXPECT_EQ(lines, 41u + 1 + 2 + 1 + 14);
      EXPECT_EQ(r.status, 6);
      EXPECT_NE(r.out.find("\"file\":\"-\",\"opened\":true,\"open_error\":null,\"bytes\":" +
                           std::to_string(stdinsong.size())),
                std::string::npos);
      continue;
    }
    EXPECT_EQ(r.out, one.out);
    EXPECT_EQ(r.status, one.status);
  }
}

// Lines of megabytes, which go out in pieces while they are made, come out
// whole and in their place for every job count, each line as a run of its
// file alone gives it; a failed write of such a piece ends the run with
// the one message.
TEST(ToolJobs, LongLinesComeOutWhole) {
  const std::string small = tempfile(notes(10, "small"));
  const std::string longer = tempfile(tempos(20000));
  const std::string longest = tempfile(tempos(60000));
  const RunResult alone = runquavlist({"--json", longest});
  EXPECT_GT(alone.out.size(), 4000000u);
  std::string expected;
  for (const std::string& name : {small, longest, small, longer, small, longest}) {
    const RunResult r = runquavlist({"--json", "--jobs", "1", name});
    expected += r.out;
  }
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const RunResult r =
        runquavlist({"--json", "--jobs", jobs, small, longest, small, longer, small, longest});
    EXPECT_TRUE(r.out == expected);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    if (access("/dev/full", W_OK) != 0) continue;
    RunStreams full;
    full.outpath = "/dev/full";
    const RunResult failed = runquavlist({"--json", "--jobs", jobs, longest, small, longest}, full);
    EXPECT_EQ(failed.err, "quavlist: write error: No space left on device\n");
    EXPECT_EQ(failed.status, 1);
  }
}

TEST(ToolJobs, CorpusGivesTheOutputOfOneJob) {
  TONVIA_NEED_CORPUS();
  const RunResult one = runquavlist({"--json", "--jobs", "1", corpusdir()});
  const RunResult many = runquavlist({"--json", "--jobs", "6", corpusdir()});
  EXPECT_GT(one.out.size(), 100000u);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.status, one.status);
  EXPECT_EQ(many.err, "");
}

// A FIFO named on the command line is read as always: the run waits for its
// writer. The line of the file before it must be out by then.
TEST(ToolJobs, EachLineIsWrittenWhenItsFileIsDone) {
  const std::string good = tempfile(notes(5, "first"));
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const std::string fifo = temppath(".mid");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunStreams streams;
    streams.outpath = tempfile({}, ".out");
    RunResult r;
    std::thread runner([&] {
      r = runquavlist({"--json", "--jobs", jobs, good, fifo, good}, streams);
    });
    const bool arrived = linesafter(streams.outpath, 0) > 0;
    // Whatever came, the FIFO gets its writer, so that the run ends.
    writefile(fifo, notes(3, "fifo"));
    runner.join();
    EXPECT_TRUE(arrived) << "the first line was not written before the run waited";
    EXPECT_EQ(r.status, 0);
    const Bytes out = readfile(streams.outpath);
    const std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("\"file\":\"" + fifo + "\",\"opened\":true"), std::string::npos) << text;
    std::remove(fifo.c_str());
  }
}

// Names that come one by one through a FIFO: the line of each name is out
// before the next name comes, the first one too (which a run of one input
// works on alone).
TEST(ToolJobs, LineOfANameFromAListComesBeforeTheNextName) {
  const std::string first = tempfile(notes(5, "first"));
  const std::string second = tempfile(notes(5, "second"));
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const std::string fifo = temppath(".list");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunStreams streams;
    streams.outpath = tempfile({}, ".out");
    RunResult r;
    std::thread runner(
        [&] { r = runquavlist({"--json", "--jobs", jobs, "--files-from", fifo}, streams); });
    // Opened once the run opens the list; held open while lines are awaited.
    std::FILE* list = std::fopen(fifo.c_str(), "w");
    ASSERT_NE(list, nullptr);
    long arrived = 0;
    for (const std::string& name : {first, second}) {
      std::fprintf(list, "%s\n", name.c_str());
      std::fflush(list);
      EXPECT_EQ(linesafter(streams.outpath, arrived), arrived + 1)
          << "the line of " << name << " did not come before the next name";
      ++arrived;
    }
    std::fclose(list);
    runner.join();
    EXPECT_EQ(r.status, 0);
    const Bytes out = readfile(streams.outpath);
    const std::string text(out.begin(), out.end());
    EXPECT_LT(text.find("\"file\":\"" + first + "\""), text.find("\"file\":\"" + second + "\""));
    std::remove(fifo.c_str());
  }
}

// A FIFO first holds up the run while the threads go on with the files
// after it, up to the lines that may wait: once it has its writer, those
// lines go out in one run of many, and come out as with one job.
TEST(ToolJobs, LinesHeldUpBehindASlowFileComeOutWhole) {
  const std::string folder = temppath("");
  std::filesystem::create_directories(folder);
  for (int k = 0; k < 1500; ++k) {
    writefile(folder + "/m" + std::to_string(k) + ".mid", notes(k % 5, std::to_string(k)));
  }
  const std::string fifo = temppath(".mid");
  std::string out[2];
  const char* jobs[2] = {"1", "4"};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(jobs[run]);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunResult r;
    std::thread runner([&] { r = runquavlist({"--json", "--jobs", jobs[run], fifo, folder}); });
    // Time for the threads to get through the files they may take.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writefile(fifo, notes(3, "fifo"));
    runner.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 1501u);
    out[run] = r.out;
    std::remove(fifo.c_str());
  }
  EXPECT_TRUE(out[1] == out[0]) << "the lines of four jobs differ from those of one";
}

TEST(ToolJobs, NamesFromAList) {
  const std::string a = tempfile(notes(1, "a"));
  const std::string b = tempfile(notes(2, "b"));
  const std::string folder = temppath("");
  std::filesystem::create_directories(folder);
  const std::string odd = folder + "/line\nbreak and blank.mid";
  writefile(odd, notes(3, "odd"));
  const std::string missing = temppath(".mid");
  struct Case {
    const char* name;
    bool nul;
    bool fromstdin;
    std::string list;
    std::vector<std::string> names;     // on the command line
    std::vector<std::string> expected;  // the names of one run with the same output
  };
  const std::string zero(1, '\0');
  const Case cases[] = {
      {"one a line, empty lines passed over, no last line end",
       false,
       false,
       a + "\n\n" + b + "\n" + missing + "\n" + folder,
       {},
       {a, b, missing, folder}},
      {"NUL-separated from standard input",
       true,
       true,
       a + zero + odd + zero + missing + zero + folder + zero,
       {},
       {a, odd, missing, folder}},
      {"NUL-separated from a file", true, false, odd + zero + b + zero, {}, {odd, b}},
      {"the command line's names first", false, false, a + "\n", {b, folder}, {b, folder, a}},
      {"an empty list", false, true, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--json"};
    if (c.nul) args.push_back("--null");
    args.push_back("--files-from");
    RunStreams streams;
    if (c.fromstdin) {
      streams.pipeinput = true;
      streams.input = c.list;
      args.push_back("-");
    } else {
      args.push_back(tempfile(Bytes(c.list.begin(), c.list.end()), ".list"));
    }
    args.insert(args.end(), c.names.begin(), c.names.end());
    const RunResult r = runquavlist(args, streams);
    std::vector<std::string> expectedargs = {"--json"};
    expectedargs.insert(expectedargs.end(), c.expected.begin(), c.expected.end());
    const RunResult expected =
        c.expected.empty() ? RunResult{"", "", 0} : runquavlist(expectedargs);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.status, expected.status);
  }
}

TEST(ToolJobs, OptionErrors) {
  const std::string good = tempfile(notes(1, "a"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"no job count",
       {"--json", "--jobs"},
       "quavlist: --jobs needs a number of jobs from 1 to 1024\n",
       2},
      {"zero jobs",
       {"--json", "-j", "0", good},
       "quavlist: -j needs a number of jobs from 1 to 1024\n",
       2},
      {"not a number",
       {"--json", "--jobs=2x", good},
       "quavlist: --jobs=2x needs a number of jobs from 1 to 1024\n",
       2},
      {"no list",
       {"--json", "--files-from"},
       "quavlist: --files-from needs the name of a list\n",
       2},
      {"missing list",
       {"--json", "--files-from", "/no/such/list"},
       "quavlist: /no/such/list: No such file or directory\n",
       4},
      {"standard input twice",
       {"--json", "--files-from", "-", "-"},
       "quavlist: standard input holds the list of names; - cannot name a file\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = runquavlist(c.args);
    // A usage error (status 2) is followed by the usage.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    if (c.status != 2) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
  }
  const RunResult ok = runquavlist({"--json", "--jobs=3", good});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, runquavlist({"--json", good}).out);
}

// The count goes to standard error, never among the lines.
TEST(ToolJobs, Progress) {
  const std::string folder = collection();
  const RunResult plain = runquavlist({"--json", folder});
  const RunResult shown = runquavlist({"--json", "--progress", folder});
  const RunResult hidden = runquavlist({"--json", "--no-progress", folder});
  EXPECT_EQ(shown.out, plain.out);
  EXPECT_EQ(hidden.out, plain.out);
  EXPECT_EQ(plain.err, "");  // standard error is no terminal here
  EXPECT_EQ(hidden.err, "");
  const std::string last = "\rquavlist: 41 files, ";
  const size_t at = shown.err.rfind(last);
  ASSERT_NE(at, std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.back(), '\n');
}

// Shards of a list run by GNU parallel (here as local jobs; across machines
// with --sshlogin): their lines together, kept in order, are those of one run.
TEST(ToolJobs, ShardsWithParallel) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) {
    if (std::getenv("TONVIA_CI")) FAIL() << "GNU parallel is missing; .ci/run installs it";
    GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  }
  const std::string folder = collection();
  std::string list;
  for (const std::string& path : filesbelow(folder)) list += path + '\0';
  const std::string listfile = tempfile(Bytes(list.begin(), list.end()), ".list");
  const RunResult one = runquavlist({"--json", "--null", "--files-from", listfile});
  const std::string home = temppath("");
  std::filesystem::create_directories(home);
  const std::string command = "HOME='" + home +
                              "' parallel --will-cite --pipe --recend '\\0' -N 5 -j 4 -k "
                              "'" QUAVLIST_EXE "' --json --null --files-from - < '" +
                              listfile + "'";
  const RunResult sharded = run("/bin/sh", {"-c", command}, 120);
  EXPECT_EQ(sharded.err, "");
  // parallel's status counts the shards that failed.
  EXPECT_NE(one.status, 0);
  EXPECT_EQ(sharded.status == 0, one.status == 0);
  size_t lines = 0;
  for (char c : one.out) lines += c == '\n';
  EXPECT_EQ(lines, 41u);
  EXPECT_EQ(sharded.out, one.out);
}

}  // namespace
