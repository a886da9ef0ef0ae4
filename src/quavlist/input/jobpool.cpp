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
// The producer hands in inputs in groups of this many, or fewer before it
// may wait (for a listing, a name from a pipe, the end). Each hand-in takes
// the lock and may wake a thread, which costs as much as finding several
// inputs: handed in one by one whenever a thread waits for work, which on
// many threads is nearly always, the inputs came slower than the threads
// took them.
constexpr size_t GROUP = 32;  // [inputs]
// A thread takes up to BATCH small files at once, of BATCHBYTES in all at
// most (a fraction of a millisecond of work, by which the lines of the
// first of them may come later), while at least BATCHWHEN inputs per thread
// wait to be taken, so that the threads end the run together.
constexpr size_t BATCH = 8;                 // [inputs]
constexpr int64_t BATCHBYTES = 128 << 10;   // [bytes]
constexpr size_t BATCHWHEN = 4 * BATCH;     // [inputs per thread]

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
    holding_ = true;
    handed_ = 1;
    return true;
  }
  ++handed_;
  startthreads(handed_);
  if (holding_) {
    holding_ = false;
    group_.push_back(std::move(held_));
    held_ = InputFile();
  }
  group_.push_back(std::move(input));
  // Handed in by the group, one round trip through the lock for many inputs.
  if (group_.size() < GROUP) return !failedseen_;
  return handgroup();
}

void JobPool::waitsnext() {
  if (group_.empty() || idle_.load(std::memory_order_relaxed) == 0) return;
  handgroup();
}

void JobPool::release() {
  if (jobs_ <= 1) return;
  if (threads_.empty()) {
    if (holding_) {
      // The first input, alone so far: worked on here.
      holding_ = false;
      runhere(held_);
      held_ = InputFile();
    }
    return;
  }
  if (!group_.empty()) handgroup();
}

bool JobPool::handgroup() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (InputFile& input : group_) {
    if (!failed_ && !hasroom(false)) {
      // Woken once there is room for a run of inputs, not for each one.
      producerwaits_ = true;
      room_.wait(lock, [this] { return failed_ || hasroom(true); });
      producerwaits_ = false;
    }
    if (failed_) break;
    std::unique_ptr<Slot[]>& chunk = chunks_[end_ % (chunks_.size() * CHUNK) / CHUNK];
    if (!chunk) chunk = std::make_unique<Slot[]>(CHUNK);
    Slot& added = slot(end_);
    added.input = std::move(input);
    added.taken = false;
    added.done = false;
    if (added.input.size >= LARGEFILE) large_.push_back(end_);
    ++end_;
    ++unfinished_;
  }
  const bool failed = failed_;
  // One thread woken, of those that wait: it wakes the next one when it has
  // taken its inputs and more are left (see runworker()), so that the wakes,
  // each a system call, are made by the threads rather than the producer.
  const bool wake = idle_.load(std::memory_order_relaxed) > 0;
  lock.unlock();
  group_.clear();
  failedseen_ = failed;
  if (wake) takeable_.notify_one();
  return !failed;
}

void JobPool::finish() {
  // The one input of the run, or the last group.
  release();
  if (threads_.empty()) return;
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
  if (!alone) {
    // Most lines are not due when they grow long: told without the lock.
    if (due_.load(std::memory_order_relaxed) != index) {
      least = line.size() + LineDrain::PIECE;
      return;
    }
    lock.lock();
  }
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

void JobPool::take(size_t index, std::vector<size_t>& batch) {
  batch.clear();
  Slot& first = slot(index);
  first.taken = true;
  batch.push_back(index);
  // Small files of known size that follow are taken along while many wait
  // for the threads: one round trip through the lock for several files,
  // which takes no longer than one file of their total size.
  if (first.input.size < 0 || first.input.size >= BATCHBYTES ||
      end_ - taken_ < BATCHWHEN * jobs_) {
    return;
  }
  int64_t bytes = first.input.size;
  for (size_t k = index + 1; k < end_ && batch.size() < BATCH; ++k) {
    Slot& more = slot(k);
    if (more.taken) continue;
    const int64_t size = more.input.size;
    if (size < 0 || bytes + size > BATCHBYTES) break;
    more.taken = true;
    batch.push_back(k);
    bytes += size;
  }
}

void JobPool::runworker() {
  LineResult made;  // the storage in which this thread makes its lines
  Drain drain(*this, made.line);
  std::vector<size_t> batch;  // the indices of the inputs taken
  batch.reserve(BATCH);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    size_t index = next();
    if (index == end_ && !ending_) {
      idle_.fetch_add(1, std::memory_order_relaxed);
      takeable_.wait(lock, [this, &index] {
        index = next();
        return index < end_ || ending_;
      });
      idle_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (index == end_) return;  // ending, and nothing left to take
    take(index, batch);
    // Another thread that waits is woken while inputs are left to take.
    const bool wake = idle_.load(std::memory_order_relaxed) > 0 && next() < end_;
    if (failed_) {
      for (size_t k : batch) slot(k).input = InputFile();
    } else {
      // Until they are marked done, the slots taken are this thread's alone.
      lock.unlock();
      if (wake) takeable_.notify_one();
      for (size_t k : batch) {
        Slot& mine = slot(k);
        InputFile input = std::move(mine.input);
        clear(made);
        drain.begin(k);
        work_(input, made);
        // The data and the folder are let go before the line waits its turn.
        input = InputFile();
        handover(made, mine);
      }
      lock.lock();
    }
    complete(lock, batch);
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
  // The producer's group, not yet in the ring, counts as taken in.
  return unfinished_ + inputs + GROUP <= window_ &&
         end_ - first_ + inputs + GROUP <= waiting_ + window_ &&
         bytesdone_ + bytes < waitingbytes_;
}

void JobPool::complete(std::unique_lock<std::mutex>& lock, const std::vector<size_t>& batch) {
  for (size_t index : batch) {
    Slot& done = slot(index);
    done.done = true;
    --unfinished_;
    bytesdone_ += done.result.line.size();
  }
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
    due_.store(first_, std::memory_order_relaxed);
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
