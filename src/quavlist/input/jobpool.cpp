#include "input/jobpool.h"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace {

// Inputs taken in and not yet done, per thread: of these only those being
// read hold their data (one per thread); the others are names, enough that
// no thread waits for the walk or the list.
constexpr size_t SLOTSPERTHREAD = 16;
// Lines done that wait for a slower file before them: enough that the
// threads go on past a large file (one of 65535 tracks takes a tenth of a
// second, while each other thread makes about 100 MB of lines a second), few
// enough to stay small.
constexpr size_t WAITINGPERTHREAD = 256;            // [lines]
constexpr size_t WAITINGBYTESPERTHREAD = 8u << 20;  // [bytes of lines]
constexpr size_t WAITINGBYTESLEAST = 64u << 20;     // [bytes of lines]
// Each line is made in storage that its thread keeps from file to file: a
// line grows by doubling, and storage of a few hundred KiB or more is had
// from the system fresh and touched page by page each time, which costs
// more than making the line (a page fault costs about as much as making
// 4 KiB of line). Storage grown beyond this is let go after its line.
constexpr size_t KEPTLINE = 16u << 20;  // [bytes]

void trim(std::string& line) {
  if (line.capacity() > KEPTLINE) std::string().swap(line);
}

void clear(LineResult& result) {
  result.line.clear();
  result.status = 0;
  result.bytes = 0;
}

}  // namespace

unsigned processorcount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

JobPool::JobPool(unsigned jobs, Work work, Write write)
    : work_(std::move(work)),
      write_(std::move(write)),
      window_(SLOTSPERTHREAD * (jobs > 0 ? jobs : 1)),
      waiting_(WAITINGPERTHREAD * (jobs > 0 ? jobs : 1)),
      waitingbytes_(std::max(WAITINGBYTESLEAST, WAITINGBYTESPERTHREAD * (jobs > 0 ? jobs : 1))) {
  if (jobs <= 1) return;
  threads_.reserve(jobs);
  for (unsigned k = 0; k < jobs; ++k) threads_.emplace_back([this] { runworker(); });
}

JobPool::~JobPool() { finish(); }

bool JobPool::submit(InputFile&& input) {
  if (threads_.empty()) {
    if (failed_) return false;
    clear(single_);
    work_(input, single_);
    input = InputFile();
    failed_ = !write_(&single_, 1);
    trim(single_.line);
    return !failed_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!failed_ && !hasroom(false)) {
    // Woken once there is room for a run of inputs, not for each one.
    producerwaits_ = true;
    room_.wait(lock, [this] { return failed_ || hasroom(true); });
    producerwaits_ = false;
  }
  if (failed_) return false;
  ++unfinished_;
  slots_.emplace_back();
  slots_.back().input = std::move(input);
  takeable_.notify_one();
  return true;
}

void JobPool::finish() {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  takeable_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void JobPool::runworker() {
  LineResult made;  // the storage in which this thread makes its lines
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    takeable_.wait(lock, [this] { return taken_ < first_ + slots_.size() || ending_; });
    if (taken_ == first_ + slots_.size()) return;  // ending, and nothing left to take
    const size_t index = taken_++;
    InputFile input = std::move(slots_[index - first_].input);
    LineResult result;
    if (!failed_) {
      lock.unlock();
      clear(made);
      work_(input, made);
      // The data and the folder are let go before the line waits its turn,
      // and the line waits in storage of its own size.
      input = InputFile();
      result = made;
      trim(made.line);
      lock.lock();
    }
    complete(lock, index, std::move(result));
  }
}

bool JobPool::hasroom(bool run) const {
  const size_t inputs = run ? window_ / 4 : 0;
  const size_t bytes = run ? waitingbytes_ / 4 : 0;
  return unfinished_ + inputs < window_ && slots_.size() + inputs < waiting_ + window_ &&
         bytesdone_ + bytes < waitingbytes_;
}

void JobPool::complete(std::unique_lock<std::mutex>& lock, size_t index, LineResult&& result) {
  Slot& slot = slots_[index - first_];
  slot.result = std::move(result);
  slot.done = true;
  --unfinished_;
  bytesdone_ += slot.result.line.size();
  if (producerwaits_ && hasroom(true)) room_.notify_one();
  if (writing_) return;  // the thread that writes takes this line along
  writing_ = true;
  std::vector<LineResult> ready;
  while (!slots_.empty() && slots_.front().done) {
    while (!slots_.empty() && slots_.front().done) {
      bytesdone_ -= slots_.front().result.line.size();
      ready.push_back(std::move(slots_.front().result));
      slots_.pop_front();
      ++first_;
    }
    if (producerwaits_ && hasroom(true)) room_.notify_one();
    const bool skip = failed_;
    lock.unlock();
    const bool written = skip || write_(ready.data(), ready.size());
    ready.clear();
    lock.lock();
    if (!written) {
      failed_ = true;
      room_.notify_all();
    }
  }
  writing_ = false;
}
