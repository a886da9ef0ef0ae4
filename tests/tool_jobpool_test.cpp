// The job pool on its own: lines in the order of the inputs whatever the
// order in which threads finish, the inputs in flight bounded by the window,
// and the end of the run after a failed write.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "input/jobpool.h"
#include "input/linedrain.h"
#include "json/jsonwriter.h"

#include <dirent.h>

namespace {

InputFile named(int n, int64_t size = -1) {
  InputFile input;
  input.name = std::to_string(n);
  input.size = size;
  return input;
}

// The threads of this process now, as the system lists them.
int threadsnow() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

// The threads of this process once those that have ended are gone: a
// thread joined may still be listed for a moment (longer on a busy
// machine), so the count is read until it comes down to expected (at most
// two seconds), or with no expected count until it stays put.
int threadsonceended(int expected = -1) {
  int count = threadsnow();
  for (int k = 0; k < 2000 && count != expected; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int now = threadsnow();
    if (expected < 0 && now == count && k >= 20) break;
    count = now;
  }
  return count;
}

// A pool starts no thread before it has work for two, and never more
// threads than inputs handed in: a run of one input is worked on by the
// calling thread, as with one job.
TEST(ToolJobPool, NoMoreThreadsThanInputs) {
  // A sanitizer's own thread, started with the first thread, is counted
  // in before.
  std::thread([] {}).join();
  const int before = threadsonceended();
  ASSERT_GT(before, 0) << "no /proc/self/task";
  for (int inputs : {1, 2, 3, 20}) {
    SCOPED_TRACE(inputs);
    std::mutex mutex;
    int most = 0;  // threads of the process seen during the work, beyond before
    std::vector<std::thread::id> workers;
    std::vector<std::string> written;
    {
      JobPool pool(
          16,
          [&](InputFile& input, LineResult& result) {
            std::lock_guard<std::mutex> lock(mutex);
            most = std::max(most, threadsnow() - before);
            workers.push_back(std::this_thread::get_id());
            result.line = input.name;
          },
          [&](const LineResult* lines, size_t count) {
            for (size_t k = 0; k < count; ++k) written.push_back(lines[k].line);
            return true;
          });
      EXPECT_EQ(threadsonceended(before), before);
      for (int n = 0; n < inputs; ++n) ASSERT_TRUE(pool.submit(named(n)));
      EXPECT_LE(threadsnow() - before, inputs == 1 ? 0 : inputs);
      pool.finish();
      EXPECT_EQ(threadsonceended(before), before);
    }
    EXPECT_LE(most, inputs == 1 ? 0 : std::min(inputs, 16));
    ASSERT_EQ(written.size(), static_cast<size_t>(inputs));
    for (int n = 0; n < inputs; ++n) EXPECT_EQ(written[static_cast<size_t>(n)], std::to_string(n));
    if (inputs == 1) {
      EXPECT_EQ(workers.front(), std::this_thread::get_id());
    }
  }
}

TEST(ToolJobPool, LinesInTheOrderOfTheInputs) {
  for (unsigned jobs : {1u, 2u, 5u, 16u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> written;
    std::vector<int> status;
    int writes = 0;
    {
      JobPool pool(
          jobs,
          [](InputFile& input, LineResult& result) {
            // What an earlier input left must not show through.
            EXPECT_TRUE(result.line.empty());
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.bytes, 0);
            // Work of uneven length, so that later inputs finish first.
            const int n = std::stoi(input.name);
            std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 2000));
            // Lines long enough now and then that their storage is reused.
            result.line = "line " + input.name + std::string(n % 7 == 0 ? 100000 : 0, '.');
            result.status = n % 3 == 0 ? 2 : 0;
            result.bytes = n;
          },
          [&](const LineResult* lines, size_t count) {
            EXPECT_GE(count, 1u);
            for (size_t k = 0; k < count; ++k) {
              written.push_back(lines[k].line);
              status.push_back(lines[k].status);
            }
            ++writes;
            return true;
          });
      // Now and then a large file, taken ahead of those before it.
      for (int n = 0; n < 300; ++n) {
        ASSERT_TRUE(pool.submit(named(n, n % 11 == 5 ? 1 << 20 : n)));
      }
      pool.finish();
    }
    ASSERT_EQ(written.size(), 300u);
    for (int n = 0; n < 300; ++n) {
      const size_t k = static_cast<size_t>(n);
      EXPECT_EQ(written[k], "line " + std::to_string(n) + std::string(n % 7 == 0 ? 100000 : 0, '.'));
      EXPECT_EQ(status[k], n % 3 == 0 ? 2 : 0);
    }
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 300);
  }
}

// Inputs are handed to the threads by whole groups; a group not yet full
// goes to them before the producer takes a long step (a folder's listing)
// once a thread waits for work, so that its lines come while the producer
// is away, and without it not before the group fills or the run ends.
TEST(ToolJobPool, GroupNotYetFullGoesOutBeforeALongStep) {
  std::mutex mutex;
  std::vector<std::string> written;
  const auto count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return written.size();
  };
  JobPool pool(
      4, [](InputFile& input, LineResult& result) { result.line = input.name; },
      [&](const LineResult* lines, size_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t k = 0; k < n; ++k) written.push_back(lines[k].line);
        return true;
      });
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(pool.submit(named(n)));
  // The threads have started and wait: without the call nothing is worked on.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(count(), 0u);
  // The threads may not all wait yet when it is first called.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (count() < 3 && std::chrono::steady_clock::now() < until) {
    pool.waitsnext();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(count(), 3u) << "the inputs held were not worked on before the long step";
  ASSERT_TRUE(pool.submit(named(3)));
  pool.finish();
  EXPECT_EQ(written, (std::vector<std::string>{"0", "1", "2", "3"}));
}

// While the inputs are held up, no more than the window of them is taken
// in: the producer waits, however long the list. Once they may go on, the
// run goes past one that stays held up, up to the lines that may wait.
TEST(ToolJobPool, InputsInFlightAreBounded) {
  const unsigned jobs = 3;
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  int stage = 0;  // 1: all but the first may go on
  std::atomic<int> submitted{0};
  std::vector<std::string> written;
  JobPool pool(
      jobs,
      [&](InputFile& input, LineResult& result) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return go || (input.name != "0" && stage > 0); });
        result.line = input.name;
      },
      [&](const LineResult* lines, size_t count) {
        for (size_t k = 0; k < count; ++k) written.push_back(lines[k].line);
        return true;
      });
  std::thread producer([&] {
    for (int n = 0; n < 3000; ++n) {
      pool.submit(named(n));
      ++submitted;
    }
  });
  // Long enough for an unbounded producer to get far past the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int held = submitted.load();
  EXPECT_LE(held, static_cast<int>(256 * jobs));
  EXPECT_GE(held, static_cast<int>(jobs));
  {
    std::lock_guard<std::mutex> lock(mutex);
    stage = 1;
  }
  released.notify_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Past the first, up to the lines that may wait behind it.
  const int past = submitted.load();
  EXPECT_GT(past, static_cast<int>(256 * jobs));
  EXPECT_LE(past, static_cast<int>(256 * jobs + 256 * jobs));
  EXPECT_TRUE(written.empty());
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  released.notify_all();
  producer.join();
  pool.finish();
  ASSERT_EQ(written.size(), 3000u);
  EXPECT_EQ(written.front(), "0");
  EXPECT_EQ(written.back(), "2999");
}

// A large file named after others is worked on before them once a thread
// is free, so that it does not run alone at the end; its line still comes
// in its place.
TEST(ToolJobPool, LargeFileStartedEarly) {
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  std::vector<std::string> started;
  std::vector<std::string> written;
  {
    JobPool pool(
        2,
        [&](InputFile& input, LineResult& result) {
          std::unique_lock<std::mutex> lock(mutex);
          started.push_back(input.name);
          released.wait(lock, [&] { return go; });
          result.line = input.name;
        },
        [&](const LineResult* lines, size_t count) {
          for (size_t k = 0; k < count; ++k) written.push_back(lines[k].line);
          return true;
        });
    // Until all are handed in, the two threads hold the first two. The
    // others are too large to be taken in batches, so that each thread
    // takes one file at a time, in order but for the large one.
    for (int n = 0; n < 100; ++n) {
      ASSERT_TRUE(
          pool.submit(named(n, n == 60 ? 256 << 10 : n == 40 ? (256 << 10) - 1 : 200 << 10)));
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      go = true;
    }
    released.notify_all();
    pool.finish();
  }
  const auto at = [&](const std::string& name) {
    return std::find(started.begin(), started.end(), name) - started.begin();
  };
  ASSERT_EQ(started.size(), 100u);
  EXPECT_LT(at("60"), at("20"));
  // One byte less is not large: in its place, but for the file that the
  // other thread took just before it and may not have started yet.
  EXPECT_GT(at("40"), at("38"));
  ASSERT_EQ(written.size(), 100u);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(written[static_cast<size_t>(n)], std::to_string(n));
}

// A line of count numbers, as the JSON writer makes it; calls halfway()
// when half of them are written.
void numbers(std::string& line, int count, const std::function<void()>& halfway = {}) {
  JsonWriter out(line);
  out.beginarray();
  for (int n = 0; n < count; ++n) {
    if (n == count / 2 && halfway) halfway();
    out.number(int64_t{1000000} + n);
  }
  out.endarray();
}

std::string numbers(int count) {
  std::string line;
  numbers(line, count);
  return line;
}

// What the pool wrote: the bytes as they arrive, lines with their ends.
struct Output {
  std::mutex mutex;
  std::string bytes;
  int parts = 0;
  int lines = 0;
  int status = 0;

  bool write(const LineResult* results, size_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t k = 0; k < count; ++k) {
      bytes += results[k].line;
      if (results[k].part) {
        ++parts;
        EXPECT_EQ(results[k].status, 0);
      } else {
        bytes += '\n';
        ++lines;
        status |= results[k].status;
      }
    }
    return true;
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex);
    return bytes.size();
  }
};

// A long line that is the next one due goes out in pieces while it is made,
// so that no more than a piece of it stands in memory; the bytes are those
// of the whole line.
TEST(ToolJobPool, LongLineDueIsWrittenWhileItIsMade) {
  const int count = 40000;  // 320,000 bytes of line
  const std::string whole = numbers(count);
  for (unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    Output output;
    size_t outhalfway = 0;  // bytes written when the long line was half made
    size_t leftinline = 0;  // bytes the long line held at its end
    {
      JobPool pool(
          jobs,
          [&](InputFile& input, LineResult& result) {
            if (input.name == "long") {
              numbers(result.line, count, [&] { outhalfway = output.size(); });
              leftinline = result.line.size();
              result.status = 2;
            } else {
              result.line = input.name;
            }
          },
          [&](const LineResult* lines, size_t n) { return output.write(lines, n); });
      ASSERT_TRUE(pool.submit(named(0)));
      ASSERT_TRUE(pool.submit(named(1)));
      // The first two are written by the time the long one is half made
      // but for a thread that has not got to them yet: handed on before
      // the producer waits, as a run does before it waits for a name.
      pool.release();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      InputFile input = named(0);
      input.name = "long";
      ASSERT_TRUE(pool.submit(std::move(input)));
      ASSERT_TRUE(pool.submit(named(3)));
      pool.finish();
    }
    EXPECT_EQ(output.bytes, "0\n1\n" + whole + "\n3\n");
    EXPECT_EQ(output.lines, 4);
    EXPECT_EQ(output.status, 2);
    EXPECT_GE(output.parts, 2);
    EXPECT_GE(outhalfway, 4 + whole.size() / 2 - LineDrain::PIECE - 4096);
    EXPECT_LT(leftinline, LineDrain::PIECE + 4096);
  }
}

// A long line behind one not yet done grows whole, as every line there
// does; once the one before it is written, it goes out in pieces from what
// it holds then. The lines written stay in their order.
TEST(ToolJobPool, LongLineGoesOutOnceItIsDue) {
  const int count = 40000;
  const std::string whole = numbers(count);
  std::mutex mutex;
  std::condition_variable changed;
  bool halfway = false;
  Output output;
  size_t outhalfway = 0;
  {
    JobPool pool(
        2,
        [&](InputFile& input, LineResult& result) {
          if (input.name == "0") {
            // Held until the long line after it is half made.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return halfway; });
            result.line = "0";
            return;
          }
          numbers(result.line, count, [&] {
            outhalfway = output.size();
            {
              std::lock_guard<std::mutex> lock(mutex);
              halfway = true;
            }
            changed.notify_all();
            // Made on once the line before it is written.
            while (output.size() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          });
        },
        [&](const LineResult* lines, size_t n) { return output.write(lines, n); });
    ASSERT_TRUE(pool.submit(named(0)));
    ASSERT_TRUE(pool.submit(named(1)));
    pool.finish();
  }
  EXPECT_EQ(outhalfway, 0u);
  EXPECT_EQ(output.bytes, "0\n" + whole + "\n");
  EXPECT_GE(output.parts, 1);
}

// A failed write ends the run: nothing is written after it and the
// producer is told to stop. So does a failed write of a part of a long
// line: the rest of that line and nothing after it is written.
TEST(ToolJobPool, FailedWriteEndsTheRun) {
  struct Case {
    const char* what;
    JobPool::Work work;
    int failing;  // the write that fails, from 1
    bool part;    // that write is of a part
  };
  const Case cases[] = {
      {"a whole line", [](InputFile& input, LineResult& result) { result.line = input.name; }, 5,
       false},
      {"a part", [](InputFile&, LineResult& result) { numbers(result.line, 40000); }, 1, true},
  };
  for (const Case& c : cases) {
    for (unsigned jobs : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      int writes = 0;
      bool refused = false;
      {
        JobPool pool(jobs, c.work, [&](const LineResult* lines, size_t) {
          ++writes;
          if (c.part) {
            EXPECT_TRUE(lines[0].part);
          }
          return writes < c.failing;
        });
        for (int n = 0; n < 100000 && !refused; ++n) refused = !pool.submit(named(n));
      }
      EXPECT_TRUE(refused);
      EXPECT_EQ(writes, c.failing);
    }
  }
}

}  // namespace
