#include "input/jobpool.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "input/linedrain.h"

namespace {

// Inputs taken in and not yet done, per thread: of these only those being
// read hold their data (one per thread); the others are names. Enough that
// no thread waits for the walk or the list, and that a large file named
// this far ahead is started while the other threads have work for as long
// as it takes (a file of 65535 tracks takes tens of milliseconds, a
// thread's share of these names about as long), instead of at the end of
// the run with one thread at work.
constexpr size_t SLOTSPERTHREAD = 256;  // [inputs], whole chunks of slots
// A file of this size or more is large: the first one not yet taken is
// taken before the inputs named before it.
constexpr int64_t LARGEFILE = 256 << 10;  // [bytes]
// Lines done that wait for a slower file before them: enough that the
// threads go on past a large file (one of 65535 tracks takes a tenth of a
// second, while each other thread makes about 100 MB of lines a second), few
// enough to stay small.
constexpr size_t WAITINGPERTHREAD = 256;            // [lines], whole chunks of slots
constexpr size_t WAITINGBYTESPERTHREAD = 8u << 20;  // [bytes of lines]
constexpr size_t WAITINGBYTESLEAST = 64u << 20;     // [bytes of lines]
// Each line is made in storage that its thread keeps from file to file: a
// line grows by doubling, and storage of a few hundred KiB or more is had
// from the system fresh and touched page by page each time, which costs
// more than making the line (a page fault costs about as much as making
// 4 KiB of line), and on many threads each such mapping and unmapping holds
// up the page faults of the others. Storage grown beyond this is let go
// after its line.
constexpr size_t KEPTLINE = 16u << 20;  // [bytes]
// A line of this length or more is handed to the writer in the storage it
// was made in, not copied: the thread's next line is made in storage had
// at once in the size it needs (the line reserves room for what its file
// holds), which costs less than copying a long line. A shorter line is
// copied into storage of its own size, and the thread keeps its storage.
constexpr size_t LONGLINE = 64u << 10;  // [bytes]

void trim(std::string& line) {
  if (line.capacity() > KEPTLINE) std::string().swap(line);
}

void clear(LineResult& result) {
  result.line.clear();
  result.status = 0;
  result.bytes = 0;
}

}  // namespace

// Set on a thread while it makes lines: hands the pieces of a long line to
// the pool.
class JobPool::Drain final : public LineDrain {
 public:
  Drain(JobPool& pool, const std::string& line) : LineDrain(line), pool_(pool) {
    part_.part = true;
  }
  // The line made next is that of the input at index.
  void begin(size_t index) {
    index_ = index;
    least_ = PIECE;
  }
  void drain(std::string& line) override { pool_.drainpart(index_, line, least_, part_); }

 private:
  JobPool& pool_;
  size_t index_ = SIZE_MAX;
  LineResult part_;  // a part being written
};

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
    : jobs_(jobs > 0 ? jobs : 1),
      work_(std::move(work)),
      write_(std::move(write)),
      window_(SLOTSPERTHREAD * jobs_),
      waiting_(WAITINGPERTHREAD * jobs_),
      waitingbytes_(std::max(WAITINGBYTESLEAST, WAITINGBYTESPERTHREAD * jobs_)) {
  if (jobs_ <= 1) return;
  static_assert(SLOTSPERTHREAD % CHUNK == 0 && WAITINGPERTHREAD % CHUNK == 0,
                "the ring is whole chunks");
  chunks_.resize((window_ + waiting_) / CHUNK);
}

JobPool::~JobPool() { finish(); }

bool JobPool::runhere(InputFile& input) {
  if (failed_) return false;
  clear(single_);
  {
    Drain drain(*this, single_.line);
    drain.begin(SIZE_MAX);
    work_(input, single_);
  }
  input = InputFile();
  // After a failed write of a part, the rest is not written either.
  if (!failed_) failed_ = !write_(&single_, 1);
  trim(single_.line);
  return !failed_;
}

void JobPool::startthreads(size_t count) {
  if (count > jobs_) count = jobs_;
  if (threads_.capacity() < jobs_) threads_.reserve(jobs_);
  while (threads_.size() < count) threads_.emplace_back([this] { runworker(); });
}

bool JobPool::submit(InputFile&& input) {
  if (jobs_ <= 1) return runhere(input);
  if (handed_ == 0) {
    // Perhaps the only one: worked on here unless another comes.
    held_ = std::move(input);
    handed_ = 1;
    return true;
  }
  ++handed_;
  startthreads(handed_);
  if (handed_ == 2 && !enqueue(std::move(held_))) return false;
  return enqueue(std::move(input));
}

bool JobPool::enqueue(InputFile&& input) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!failed_ && !hasroom(false)) {
    // Woken once there is room for a run of inputs, not for each one.
    producerwaits_ = true;
    room_.wait(lock, [this] { return failed_ || hasroom(true); });
    producerwaits_ = false;
  }
  if (failed_) return false;
  std::unique_ptr<Slot[]>& chunk = chunks_[end_ % (chunks_.size() * CHUNK) / CHUNK];
  if (!chunk) chunk = std::make_unique<Slot[]>(CHUNK);
  Slot& added = slot(end_);
  added.input = std::move(input);
  added.taken = false;
  added.done = false;
  if (added.input.size >= LARGEFILE) large_.push_back(end_);
  ++end_;
  ++unfinished_;
  takeable_.notify_one();
  return true;
}

void JobPool::finish() {
  if (threads_.empty()) {
    if (handed_ == 1) {
      // The one input of the run.
      runhere(held_);
      held_ = InputFile();
      handed_ = 0;
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  takeable_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

size_t JobPool::next() {
  while (taken_ < end_ && slot(taken_).taken) ++taken_;
  // Every input before taken_ is taken; those from it on are in the ring.
  while (!large_.empty() && (large_.front() < taken_ || slot(large_.front()).taken)) {
    large_.pop_front();
  }
  return large_.empty() ? taken_ : large_.front();
}

void JobPool::drainpart(size_t index, std::string& line, size_t& least, LineResult& part) {
  least = LineDrain::PIECE;
  const bool alone = index == SIZE_MAX;  // the one job's line: no threads, always due
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (!alone) lock.lock();
  if (failed_) {
    // Nothing more is written: the line need not be kept.
    line.clear();
    return;
  }
  if (!alone) {
    if (first_ != index || writing_) {
      // Not due yet: asked again a piece later.
      least = line.size() + LineDrain::PIECE;
      return;
    }
    // The lines after this one wait for it: none is written meanwhile.
    writing_ = true;
    lock.unlock();
  }
  // Written from the line's own storage; the line goes on in the part's.
  part.line.swap(line);
  const bool written = write_(&part, 1);
  part.line.clear();
  if (alone) {
    failed_ = !written;
    return;
  }
  lock.lock();
  writing_ = false;
  if (!written) {
    failed_ = true;
    room_.notify_all();
  }
}

void JobPool::runworker() {
  LineResult made;  // the storage in which this thread makes its lines
  Drain drain(*this, made.line);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    size_t index = 0;
    takeable_.wait(lock, [this, &index] {
      index = next();
      return index < end_ || ending_;
    });
    if (index == end_) return;  // ending, and nothing left to take
    Slot& mine = slot(index);
    mine.taken = true;
    InputFile input = std::move(mine.input);
    if (!failed_) {
      // Until it is marked done, the slot is this thread's alone.
      lock.unlock();
      clear(made);
      drain.begin(index);
      work_(input, made);
      // The data and the folder are let go before the line waits its turn.
      input = InputFile();
      handover(made, mine);
      lock.lock();
    }
    complete(lock, index);
  }
}

void JobPool::handover(LineResult& made, Slot& slot) {
  if (made.line.size() >= LONGLINE) {
    slot.result.line.swap(made.line);
  } else {
    slot.result.line = made.line;
    trim(made.line);
  }
  slot.result.status = made.status;
  slot.result.bytes = made.bytes;
}

bool JobPool::hasroom(bool run) const {
  const size_t inputs = run ? window_ / 4 : 0;
  const size_t bytes = run ? waitingbytes_ / 4 : 0;
  return unfinished_ + inputs < window_ && end_ - first_ + inputs < waiting_ + window_ &&
         bytesdone_ + bytes < waitingbytes_;
}

void JobPool::complete(std::unique_lock<std::mutex>& lock, size_t index) {
  Slot& done = slot(index);
  done.done = true;
  --unfinished_;
  bytesdone_ += done.result.line.size();
  if (producerwaits_ && hasroom(true)) room_.notify_one();
  if (writing_) return;  // the thread that writes takes this line along
  writing_ = true;
  while (first_ < end_ && slot(first_).done) {
    while (first_ < end_ && slot(first_).done) {
      Slot& oldest = slot(first_);
      bytesdone_ -= oldest.result.line.size();
      ready_.push_back(std::move(oldest.result));
      oldest.result = LineResult();
      ++first_;
    }
    if (producerwaits_ && hasroom(true)) room_.notify_one();
    const bool skip = failed_;
    lock.unlock();
    const bool written = skip || write_(ready_.data(), ready_.size());
    // The lines are let go outside the lock.
    ready_.clear();
    lock.lock();
    if (!written) {
      failed_ = true;
      room_.notify_all();
    }
  }
  writing_ = false;
}
