// The threads of a --json run: inputs are read and turned into lines by any
// number of threads, and the lines are written in the order of the inputs,
// each as soon as it and all before it are done.
#ifndef QUAVLIST_JOBPOOL_H
#define QUAVLIST_JOBPOOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/inputfile.h"
#include "input/lineresult.h"

class JobPool {
 public:
  // Turns one input into its line, in result: it comes with status and bytes
  // 0 and an empty line, whose storage may be that of a line made before on
  // the same thread (so that a run of many files does not grow a line for
  // each). Called on the pool's threads, several at once for different
  // inputs.
  using Work = std::function<void(InputFile& input, LineResult& result)>;
  // Writes count lines, in order, and pushes them out; false when the
  // output failed, which ends the run. Called by one thread at a time, in
  // the order of the inputs. A long line may come in parts while it is
  // made, when it is the next one due: each marked part, then the rest.
  using Write = std::function<bool(const LineResult* lines, size_t count)>;

  // At most jobs threads, and never more than inputs handed in: the first
  // input is held until a second one comes (a run of one input is worked on
  // in finish(), on the calling thread), and a thread more is started for
  // each input handed in until there are jobs of them. With 1 every input
  // is worked on and written at once, on the calling thread.
  JobPool(unsigned jobs, Work work, Write write);
  // Waits for the inputs handed in, as finish() does.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // Hands in the next input, which goes to the threads with a group of
  // inputs (see waitsnext()); waits while the inputs
  // taken in and not yet done fill the window (names, a few hundred per
  // thread, so that a large file named far ahead is started early), or
  // while too many lines done wait for a slower file before them: memory is
  // bounded by the files in flight. False once the output has failed:
  // nothing more is worked on.
  bool submit(InputFile&& input);
  // Hands what the producer holds back to the threads (or, when no thread
  // is needed yet, works on it here): called before the producer may wait
  // for its next input (a pipe, a terminal), so that the lines of the
  // inputs handed in do not wait for it.
  void release();
  // Hands the inputs of a group not yet full to the threads when one of
  // them waits for work: called before the producer takes a step that may
  // take long (listing a folder), so that the threads need not wait for it.
  void waitsnext();
  // Whether every thread started is at work, read without the lock: the
  // producer then has time to learn the sizes of the inputs it finds, by
  // which small files are taken a few at a time and large ones early; while
  // a thread waits for work it had better not spend it.
  bool threadsbusy() const {
    return jobs_ > 1 && idle_.load(std::memory_order_relaxed) == 0;
  }
  // Waits until every input handed in is written (or dropped after a
  // failed write), and ends the threads.
  void finish();

 private:
  struct Slot {
    InputFile input;
    LineResult result;
    bool taken = false;
    bool done = false;
  };

  class Drain;

  void runworker();
  // Writes the part of the line of the input at index that line holds when
  // that line is the next due (index SIZE_MAX: the one job's line, always
  // due), and empties line; else leaves it, and sets least to ask again a
  // piece later. Called on the thread that makes the line.
  void drainpart(size_t index, std::string& line, size_t& least, LineResult& part);
  // Puts the group in the ring for the threads; waits for room as submit()
  // tells. False once the output has failed.
  bool handgroup();
  // Works on the input and writes its line on the calling thread.
  bool runhere(InputFile& input);
  // Starts threads up to count (at most jobs_). Called by the producer
  // alone, without the lock.
  void startthreads(size_t count);
  // Whether the window and the lines waiting leave room for one more input,
  // or with run for a run of them (a quarter of each bound). Called with
  // lock held.
  bool hasroom(bool run) const;
  // The index of the input to work on next: the first large file not yet
  // taken, else the first input not yet taken; taken_ == end_ when there is
  // none. Called with lock held.
  size_t next();
  Slot& slot(size_t index) {
    const size_t k = index % (chunks_.size() * CHUNK);
    return chunks_[k / CHUNK][k % CHUNK];
  }
  // Hands the line made in made to the slot: a long line in its storage, a
  // short one copied. Called on the slot's thread before the slot is marked
  // done.
  void handover(LineResult& made, Slot& slot);
  // Takes the input at index, and small ones after it not yet taken while
  // many wait, into batch (their indices). Called with lock held.
  void take(size_t index, std::vector<size_t>& batch);
  // Marks the inputs of batch done and, unless another thread is at it,
  // writes every line that is ready in order. Called with lock held.
  void complete(std::unique_lock<std::mutex>& lock, const std::vector<size_t>& batch);

  const unsigned jobs_;          // most threads
  const Work work_;
  const Write write_;
  const size_t window_;          // most inputs taken in and not yet done
  const size_t waiting_;         // most lines done and not yet written
  const size_t waitingbytes_;    // most bytes of them
  LineResult single_;            // the line of the one job, kept from input to input
  // The producer's own, touched by it alone:
  InputFile held_;               // the first input, while it is the only one
  bool holding_ = false;         // held_ holds it
  size_t handed_ = 0;            // inputs handed in
  std::vector<InputFile> group_;  // inputs handed in and not yet in the ring
  bool failedseen_ = false;      // the output had failed when a group was handed in
  // The slots from the oldest line not yet written (first_) to the last
  // input handed in (end_ - 1), in a ring of the window and the lines
  // waiting, at index % size. It is had in chunks as the run first needs
  // them, and a slot stays where it is for the run (a thread works on it
  // outside the lock).
  static constexpr size_t CHUNK = 256;  // [slots]
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::mutex mutex_;             // guards everything below
  std::condition_variable takeable_;  // an input to take, or the end
  std::condition_variable room_;      // room for a run of inputs, or a failed write
  size_t first_ = 0;             // index of the oldest line not yet written
  size_t end_ = 0;               // index of the next input handed in
  size_t taken_ = 0;             // index of the first input not yet taken
  size_t unfinished_ = 0;        // inputs handed in and not yet done
  size_t bytesdone_ = 0;         // of the lines done and not yet written
  std::deque<size_t> large_;     // indices of large files handed in and perhaps not taken, in order
  std::vector<LineResult> ready_;    // the lines being written (by the writing thread)
  bool producerwaits_ = false;   // submit() waits for room
  bool writing_ = false;         // a thread is writing lines
  bool failed_ = false;          // a write failed: the run ends
  bool ending_ = false;          // no more inputs: the threads end once the slots are done
  std::atomic<size_t> due_{0};   // first_, read without the lock
  std::atomic<unsigned> idle_{0};  // threads that wait for an input
  std::vector<std::thread> threads_;
};

// The number of processors this process may run on (at least 1).
unsigned processorcount();

#endif
