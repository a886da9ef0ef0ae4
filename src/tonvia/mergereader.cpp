// MidiMergeReader: indexes the track chunks of a file, then delivers the
// events of all tracks merged in time order, decoding each in place.
#include "tonvia/mergereader.h"

#include <cstdint>
#include <cstdlib>

namespace tonvia {

namespace {

// trackstatus_ of a track whose first delta time is still to be judged as
// a large pause: judged once every event at tick 0 has been delivered, when
// the tempo in force at its start is known.
constexpr int16_t FIRSTPAUSE = -2;

// A table of count entries of T; at least one entry, so that a file without
// tracks still has tables and reads as an empty merge.
template <typename T>
T* allocatetable(uint16_t count) {
  const size_t entries = count > 0 ? static_cast<size_t>(count) : 1;
  return static_cast<T*>(std::malloc(entries * sizeof(T)));
}

}  // namespace

MidiMergeReader::MidiMergeReader(const char* filename, FILE* file, uint8_t mode)
    : MidiReader(nullptr, nullptr, 0),
      trackpos_(nullptr),
      trackends_(nullptr),
      tracktime_(nullptr),
      trackdone_(nullptr),
      trackstatus_(nullptr),
      longest_(0),
      longestlength_(0),
      heap_(nullptr),
      deferred_(nullptr),
      heapsize_(0),
      firstpauses_(0) {
  keepsreader<MidiMergeReader>();
  // Only opened here: a header read now could report only through the base
  // class's error() and warning(), as the object is not yet of its class.
  MidiReader::init(filename, file, mode);
}

MidiMergeReader::MidiMergeReader(const uint8_t* data, int32_t length)
    : MidiMergeReader(nullptr, nullptr, 0) {
  MidiStream::close();  // the empty stream's local buffer
  openmemory(data, length, 0);
}

MidiMergeReader::~MidiMergeReader() { freetables(); }

int16_t MidiMergeReader::init(const char* filename, FILE* file, uint8_t mode) {
  // Tables of an earlier init() are released, not lost.
  freetables();
  const int16_t r = MidiReader::init(filename, file, mode);
  if (!readheader()) return 0;
  allocatetables();
  return r;
}

bool MidiMergeReader::allocatetables() {
  // The tables are sized by the unsigned track count, in size_t: every
  // count a header can declare (up to 65535) gets all its entries.
  const uint16_t count = trackcount();
  trackpos_ = allocatetable<int32_t>(count);
  trackends_ = allocatetable<int32_t>(count);
  tracktime_ = allocatetable<uint32_t>(count);
  trackdone_ = allocatetable<uint8_t>(count);
  trackstatus_ = allocatetable<int16_t>(count);
  heap_ = allocatetable<uint64_t>(count);
  deferred_ = allocatetable<uint16_t>(count);
  heapsize_ = 0;
  if (trackpos_ && trackends_ && tracktime_ && trackdone_ && trackstatus_ && heap_ && deferred_) {
    return true;
  }
  freetables();
  return false;
}

void MidiMergeReader::freetables() {
  std::free(trackpos_);
  std::free(trackends_);
  std::free(tracktime_);
  std::free(trackdone_);
  std::free(trackstatus_);
  std::free(heap_);
  std::free(deferred_);
  heap_ = nullptr;
  deferred_ = nullptr;
  heapsize_ = 0;
  trackpos_ = nullptr;
  trackends_ = nullptr;
  tracktime_ = nullptr;
  trackdone_ = nullptr;
  trackstatus_ = nullptr;
  ntracks_ = 0;
}

void MidiMergeReader::trackstart(int16_t track, int32_t length, int16_t channel) {
  (void)track;
  (void)length;
  (void)channel;
}

void MidiMergeReader::trackend(int16_t track) { (void)track; }

int16_t MidiMergeReader::index() {
  const uint16_t options = options_;
  longest_ = 0;
  // Tables that init() allocated hold the count it found; the header is
  // read again below and must not make the pass run past them.
  const int32_t entries = trackpos_ ? int32_t{trackcount()} : -1;

  trackend_ = 0;
  pos_ = 0;
  eventstart_ = 0;
  heapsize_ = 0;
  firstpauses_ = 1;
  if (!readheader()) return 0;
  if (entries < 0) {
    if (!allocatetables()) {
      error("out of memory");
      return 0;
    }
  } else if (int32_t{trackcount()} > entries) {
    ntracks_ = static_cast<int16_t>(static_cast<uint16_t>(entries));
  }

  // Indices and numbers in 32 bits: a count of 65535 ends every loop.
  const uint32_t count = trackcount();
  for (uint32_t i = 0; i < count; ++i) {
    trackpos_[i] = 0;
    trackends_[i] = 0;
    tracktime_[i] = 0;
    trackdone_[i] = 0;
    trackstatus_[i] = -1;
  }

  options_ = SKIPEVENTS;
  longestlength_ = 0;
  for (uint32_t i = 0; i < count; ++i) {
    track_ = static_cast<int16_t>(static_cast<uint16_t>(i + 1));
    if (!readtrack(track_)) {
      options_ = options;
      return 0;
    }
    // The first event byte, behind the chunk's tag and length (and behind
    // any chunk of another type that readtrack() passed over).
    trackpos_[i] = chunkstart_;
    // A declared end beyond what 32-bit positions reach stops at their limit.
    trackends_[i] = addposition(trackpos_[i], chunklength_);
    if (chunklength_ > longestlength_) {
      longest_ = static_cast<int16_t>(static_cast<uint16_t>(i));
      longestlength_ = chunklength_;
    }
    if (chunklength_ == 0) {
      trackdone_[i] = 1;
      continue;
    }
    seek(trackpos_[i]);
    const uint32_t first = static_cast<uint32_t>(readvar());
    tracktime_[i] = first;
    if (first > 0) trackstatus_[i] = FIRSTPAUSE;
    trackpos_[i] = pos_;
    seek(trackends_[i]);
  }

  options_ = options;
  percent_ = 0;
  ticks_ = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!trackdone_[i]) heappush(heapkey(tracktime_[i], static_cast<uint16_t>(i)));
  }
  return 1;
}

void MidiMergeReader::heappush(uint64_t key) { heapsiftup(heapsize_++, key); }

void MidiMergeReader::heapsiftup(int32_t k, uint64_t key) {
  while (k > 0) {
    const int32_t parent = (k - 1) / 2;
    if (heap_[parent] < key) break;
    heap_[k] = heap_[parent];
    k = parent;
  }
  heap_[k] = key;
}

void MidiMergeReader::heappop() {
  const uint64_t last = heap_[--heapsize_];
  if (heapsize_ > 0) heapreplacetop(last);
}

void MidiMergeReader::heapreplacetop(uint64_t key) {
  // Down to a leaf along the lesser children, then up to where key belongs:
  // one comparison a level on the way down, and a key that belongs deep
  // (the usual case, a track's next event coming after most others) costs
  // few on the way up.
  const int32_t size = heapsize_;
  int32_t k = 0;
  for (;;) {
    int32_t child = 2 * k + 1;
    if (child >= size) break;
    if (child + 1 < size && heap_[child + 1] < heap_[child]) ++child;
    heap_[k] = heap_[child];
    k = child;
  }
  heapsiftup(k, key);
}

int16_t MidiMergeReader::nextevent() {
  // The track whose next event comes first; ties go to the lowest number.
  // Tracks a class has marked as done leave the heap as they reach its top.
  while (heapsize_ > 0 && trackdone_[keytrack(heap_[0])]) heappop();
  if (heapsize_ == 0) {
    track_ = 0;
    return 0;
  }
  const uint32_t best = keytime(heap_[0]);
  track_ = static_cast<int16_t>(static_cast<uint16_t>(keytrack(heap_[0]) + 1));
  const uint32_t last = static_cast<uint32_t>(ticks_);

  // Large pauses are judged per track, on the delta times of the file: a
  // track's first delta once every event at tick 0 is delivered, here,
  // and every later one as it is read, below. A large pause is reported
  // and the track's events follow it as usual.
  if (last == 0 && best > 0 && firstpauses_) {
    firstpauses_ = 0;  // none is left after this
    const uint32_t count = trackcount();
    for (uint32_t i = 0; i < count; ++i) {
      if (trackstatus_[i] != FIRSTPAUSE) continue;
      trackstatus_[i] = -1;
      if (largedelta(tracktime_[i])) largepause(static_cast<int32_t>(tracktime_[i]));
    }
  }

  // One delta time per distinct time, not per event; the merged time just
  // advances.
  const uint32_t delta = best - last;
  advanceticks(delta);
  deltatime(static_cast<int32_t>(delta));
  steptime(delta, timems_, timeremainder_);

  // Every track whose next event is at best, in the order of their numbers,
  // each with all its events at best; a track stays on the heap with the
  // time of its next event, or goes back on it after the round where its
  // ticks wrapped. The track's entry stays on top while its events are
  // delivered: no other entry changes meanwhile.
  uint32_t deferred = 0;
  while (heapsize_ > 0 && keytime(heap_[0]) == best) {
    const uint16_t i = keytrack(heap_[0]);
    while (!trackdone_[i] && tracktime_[i] == best) {
      if (i == static_cast<uint16_t>(longest_) && longestlength_ > 0) {
        // Offset of the event in the longest chunk, as a rising percentage;
        // offset * 100 is formed in 64 bits, as it passes 32 bits on a track
        // of about 43 MB.
        const uint32_t offset = static_cast<uint32_t>(trackpos_[i]) -
                                (static_cast<uint32_t>(trackends_[i]) - longestlength_);
        uint64_t percent = static_cast<uint64_t>(offset) * 100u / longestlength_;
        if (percent > 100) percent = 100;  // a delta that ran past the chunk end
        if (static_cast<int32_t>(percent) > percent_) {
          percent_ = static_cast<int16_t>(percent);
          progress(percent_);
        }
      }
      track_ = static_cast<int16_t>(static_cast<uint16_t>(i + 1));
      runningstatus_ = trackstatus_[i];
      seek(trackpos_[i]);
      ticks_ = static_cast<int32_t>(best);

      // As in the track-by-track loop, a failed input read ends the read.
      if (readevent(trackends_[i]) <= 0 || abort_) {
        // The track leaves the heap, as do the deferred ones.
        heappop();
        abort_ = 1;
        return 0;
      }
      if (trackend_ || pos_ >= trackends_[i]) {
        trackdone_[i] = 1;
        continue;
      }
      trackstatus_[i] = runningstatus_;
      const uint32_t next = static_cast<uint32_t>(readvar());
      tracktime_[i] += next;
      // At the tempo in force after the events delivered so far (a delta
      // of 0, as of most events of a chord, is none).
      if (next != 0 && largedelta(next)) largepause(static_cast<int32_t>(next));
      trackpos_[i] = pos_;
    }
    if (trackdone_[i]) {
      heappop();
    } else if (tracktime_[i] > best) {
      heapreplacetop(heapkey(tracktime_[i], i));
    } else {
      heappop();
      deferred_[deferred++] = i;
    }
  }
  for (uint32_t k = 0; k < deferred; ++k) heappush(heapkey(tracktime_[deferred_[k]], deferred_[k]));
  return 1;
}

int16_t MidiMergeReader::finish() {
  percent_ = 100;
  progress(100);
  endoffile();
  return 1;
}

int16_t MidiMergeReader::read() {
  const uint8_t before = beginpath();
  const int16_t result = [this]() -> int16_t {
    if (!index()) return 0;
    while (!trackend_ && !abort_) {
      if (!nextevent()) break;
    }
    if (abort_) return 0;
    return finish();
  }();
  endpath(before);
  return result;
}

}  // namespace tonvia
