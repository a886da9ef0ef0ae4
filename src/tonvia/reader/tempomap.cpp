// The tempo in force in each track. A format 1 file keeps its tempo map in
// the first track: while that track is read, its changes of the tempo are
// recorded with their ticks; every later track starts at 500000
// microseconds per quarter note and takes each recorded change when its own
// ticks reach it (its own tempo events act as well, until the next change of
// the map). A format 2 file holds independent sequences: each track starts
// at 500000. In format 0 the tempo simply follows the events as read.
//
// Memory follows the changes up to a bound: two blocks of TEMPOBLOCK pairs
// (16 KB, and the times when a later track needs them), allocated at the
// first change, hold the first
// track's first TEMPOBLOCK changes, which is every change of almost every
// real file; the recorded part doubles as it fills, up to TEMPOLIMIT changes
// (2.6 MB, for a first track of at least a megabyte of tempo events). A
// delta that passes many recorded changes is timed at once by the times
// kept at every TEMPOSTRIDE-th of them, the last pair it reaches found by
// halving. Beyond the bound a later track finds the next changes by
// scanning the first track again, from where the recorded ones end, one
// block at a time: memory stays at the bound, and each later track then
// passes over the rest of the first track's events once more.
#include <cstdint>
#include <cstdlib>

#include "statustable.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

constexpr int32_t DEFAULTTEMPO = 500000;
// The fewest ticks that are a large pause whatever the tempo, and the
// milliseconds of an hour, that make a large pause at the tempo in force.
constexpr uint32_t LARGEDELTA = 0x1000000;
constexpr int64_t LARGEMS = 3600000;

// The last of the count pairs of map at or before end, from low on (which
// is): at once where it is the map's last (a delta to past the map's end),
// else by doubling steps from low and halving between the last two. A
// function of its own, so that its caller keeps few registers for the
// common case of one pair.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
uint32_t
lastpairupto(const uint32_t* map, uint32_t low, uint32_t count, uint32_t end) {
  uint32_t high = count - 1;  // past end, unless the map's last is not
  if (map[2 * high] <= end) return high;
  for (uint32_t step = 1; low + step < high; step *= 2) {
    if (map[2 * (low + step)] > end) {
      high = low + step;
      break;
    }
    low += step;
  }
  while (high - low > 1) {
    const uint32_t middle = low + (high - low) / 2;
    if (map[2 * middle] <= end) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

// Bytes looked at for one delta time or the start of one event.
constexpr int32_t LOOK = 16;

}  // namespace

void MidiReader::starttempo(int16_t track) {
  temporecord_ = false;
  tempoindex_ = 0;
  inscan_ = false;
  nexttempotick_ = UINT32_MAX;
  if (format_ != 1) lazymap_ = 0;
  if (format_ == 2) {
    tempo_ = DEFAULTTEMPO;
  } else if (format_ == 1) {
    tempo_ = DEFAULTTEMPO;
    if (track == 1) {
      tempocount_ = 0;
      tempostrides_ = 0;
      tempomore_ = false;
      temporecord_ = true;
      firsttrackend_ = addposition(chunkstart_, chunklength_);
      // For a class that reads no time the map is gathered later, where a
      // large pause needs it, from the first event on.
      lazymap_ = keptmembers() & READSNOTIMES ? LAZYFIRST : 0;
      lazybuilt_ = false;
      lazyfar_ = false;
      maptempo_ = 0;
      mapevents_ = 0;
      resume_ = {chunkstart_, 0, -1, static_cast<uint32_t>(DEFAULTTEMPO)};
    } else if (lazymap_) {
      if (lazymap_ == LAZYFIRST) {
        lazymap_ = LAZYLATER;
        if (maptempo_ < static_cast<uint32_t>(DEFAULTTEMPO)) maptempo_ = DEFAULTTEMPO;
      }
      // A first track whose ticks reach 2^31 (where a later track's may
      // wrap past the map) or that holds more tempo events than the map
      // may record, and a track read outside a read for the declaring
      // class, have the map recorded now, and every later track follows it
      // as ever.
      if ((lazyfar_ || mapevents_ > TEMPOLIMIT || !(keptmembers() & READSNOTIMES)) &&
          buildtempomap()) {
        lazymap_ = 0;
      }
      if (lazymap_) {
        // Timed at the bound, its own tempo events noted.
        tempo_ = static_cast<int32_t>(maptempo_);
        temporecord_ = true;
        ownseen_ = false;
        return;
      }
    }
    if (track != 1) {
      // Changes at tick 0 are in force from the start; the next one is
      // taken by followtempo() when the ticks reach it.
      const uint32_t* pair;
      while ((pair = nexttempo()) && pair[0] == 0) {
        tempo_ = static_cast<int32_t>(pair[1]);
        ++tempoindex_;
      }
      if (pair) nexttempotick_ = pair[0];
    }
  }
}

void MidiReader::recordchange(uint32_t tick, uint32_t tempo) {
  uint32_t before = DEFAULTTEMPO;  // the tempo in force before this event
  if (tempocount_ > 0) {
    uint32_t* last = tempomap_ + 2 * (tempocount_ - 1);
    if (tick < last[0]) {
      // The ticks have wrapped past 2^32: the map ends with what it holds.
      temporecord_ = false;
      return;
    }
    if (tick == last[0]) {
      last[1] = tempo;  // the last change at one tick is the one in force
      return;
    }
    before = last[1];
  }
  if (tempo == before) return;  // no change
  if (!tempomap_) {
    // The strides' times are allocated when a later track first needs
    // them: while the first track is read the table alone grows, at the
    // end of the heap, where it grows in place without a copy.
    tempomap_ = static_cast<uint32_t*>(std::malloc(4 * TEMPOBLOCK * sizeof(uint32_t)));
    if (!tempomap_) {
      temporecord_ = false;  // no memory: the map stays empty
      return;
    }
    tempocap_ = TEMPOBLOCK;
  }
  if (tempocount_ == tempocap_ && !growtempo()) {
    // The block is full: the later tracks find this change and the ones
    // after it by scanning from this event on.
    tempomore_ = true;
    resume_ = {eventstart_, tick, runningstatus_, before};
    temporecord_ = false;
    return;
  }
  tempomap_[2 * tempocount_] = tick;
  tempomap_[2 * tempocount_ + 1] = tempo;
  ++tempocount_;
}

bool MidiReader::growtempo() {
  if (tempocap_ >= TEMPOLIMIT) return false;
  // The scanned block behind the recorded pairs is not in use while the
  // first track is recorded.
  return settempocapacity(2 * tempocap_);
}

bool MidiReader::settempocapacity(uint32_t capacity) {
  uint32_t* map = static_cast<uint32_t*>(
      std::realloc(tempomap_, 2 * (static_cast<size_t>(capacity) + TEMPOBLOCK) * sizeof(uint32_t)));
  if (!map) return false;
  tempomap_ = map;
  // The strides' times of an earlier file's map, when there are any, for
  // as many recorded pairs as the table holds.
  if (tempounits_) {
    uint64_t* units = static_cast<uint64_t*>(
        std::realloc(tempounits_, (capacity / TEMPOSTRIDE) * sizeof(uint64_t)));
    if (!units) return false;  // the larger map table is kept for the next try
    tempounits_ = units;
  }
  tempocap_ = capacity;
  return true;
}

bool MidiReader::buildtempomap() {
  if (lazybuilt_) return true;
  // Room for a change at each of the first track's tempo events, up to the
  // bound, and for the scanned block behind the recorded pairs.
  uint32_t capacity = mapevents_ < TEMPOBLOCK ? TEMPOBLOCK : mapevents_;
  if (capacity > TEMPOLIMIT) capacity = TEMPOLIMIT;
  if ((!tempomap_ || tempocap_ < capacity) && !settempocapacity(capacity)) return false;
  // The whole first track in one scan, so that its changes come as the
  // track's read would have recorded them; changes beyond the bound are
  // found by scanning on from where the recorded ones end.
  scan_ = resume_;
  const int32_t windowstart = bufstart_;
  const int32_t windowfill = buffill_;
  scantempo(tempomap_, tempocap_, true);
  // The window where the read had it, as on a read that records the map
  // while the first track goes by and never scans it again (a class sees
  // where the window stands): its bytes read anew from the file, once a
  // file. A window held in memory never moves.
  if (!inmemory() && windowfill > 0 && (bufstart_ != windowstart || buffill_ != windowfill)) {
    buffill_ = 0;
    setheld();
    access(windowstart, 1);
  }
  tempocount_ = scancount_;
  tempostrides_ = 0;
  tempomore_ = scanmore_;
  resume_ = scan_;
  scancount_ = 0;
  scanmore_ = false;
  lazybuilt_ = true;
  return true;
}

bool MidiReader::lazylarge(uint32_t ticks) {
  if (ticks >= LARGEDELTA) return true;
  if (timedivisor_ <= 0) return false;
  if (!buildtempomap()) return true;  // without the map: judged at the bound
  // The delta's start. Once the track's ticks have wrapped past 2^32 (in
  // this delta, from 2^32 - 2^28 on, or before it) every recorded change,
  // all below 2^31, is in force.
  const uint32_t start = static_cast<uint32_t>(ticks_) - ticks;
  // The last change in force at the start: every change at or before the
  // ticks the track has reached, as a track that follows the map takes
  // them; the track's own tempo event wins where it came at or after it.
  uint32_t tempo = DEFAULTTEMPO;
  uint32_t pairtick = 0;
  bool pair = false;
  const uint32_t reached = tickwraps_ != 0 ? UINT32_MAX : start;
  const uint32_t count = tempocount_;
  if (count > 0 && tempomap_[0] <= reached) {
    const uint32_t last = lastpairupto(tempomap_, 0, count, reached);
    pairtick = tempomap_[2 * last];
    tempo = tempomap_[2 * last + 1];
    pair = true;
  }
  if (ownseen_ && (!pair || ownticks_ >= pairtick)) tempo = ownvalue_;
  return tempo > 0 && static_cast<int64_t>(ticks) * tempo >= LARGEMS * timedivisor_;
}

uint64_t MidiReader::tempounitsbetween(uint32_t from, uint32_t to) {
  const uint32_t* const map = tempomap_;
  // The ticks of the map rise and stay below 2^32, its tempos below 2^24:
  // every sum stays below 2^56.
  const auto pieces = [map](uint32_t a, uint32_t b) {
    uint64_t units = 0;
    for (uint32_t i = a; i < b; ++i) {
      units += static_cast<uint64_t>(map[2 * i + 2] - map[2 * i]) * map[2 * i + 1];
    }
    return units;
  };
  const uint32_t first = from / TEMPOSTRIDE + 1;  // the first stride past from
  const uint32_t last = to / TEMPOSTRIDE;         // the last stride at or before to
  if (first > last) return pieces(from, to);
  if (!tempounits_) {
    // For as many recorded pairs as the table holds; without the memory,
    // the products one by one.
    tempounits_ =
        static_cast<uint64_t*>(std::malloc((tempocap_ / TEMPOSTRIDE) * sizeof(uint64_t)));
    if (!tempounits_) return pieces(from, to);
  }
  // The strides' times up to the last, each once for the map.
  if (tempostrides_ == 0) {
    tempounits_[0] = 0;
    tempostrides_ = 1;
  }
  // The sum carried from stride to stride: the first time a delta spans a
  // long map this runs over all of it.
  uint64_t sum = tempounits_[tempostrides_ - 1];
  for (uint32_t s = tempostrides_; s <= last; ++s) {
    sum += pieces(TEMPOSTRIDE * (s - 1), TEMPOSTRIDE * s);
    tempounits_[s] = sum;
  }
  if (tempostrides_ <= last) tempostrides_ = last + 1;
  return pieces(from, TEMPOSTRIDE * first) + (tempounits_[last] - tempounits_[first]) +
         pieces(TEMPOSTRIDE * last, to);
}

void MidiReader::releasetempomap() {
  if (lazymap_) return;
  std::free(tempomap_);
  std::free(tempounits_);
  tempomap_ = nullptr;
  tempounits_ = nullptr;
  tempocap_ = 0;
  cleartempomap();
}

void MidiReader::cleartempomap() {
  tempocount_ = 0;
  tempostrides_ = 0;
  scancount_ = 0;
  tempoindex_ = 0;
  inscan_ = false;
  temporecord_ = false;
  tempomore_ = false;
  scanmore_ = false;
  nexttempotick_ = UINT32_MAX;
}

void MidiReader::addunits(uint64_t units) {
  if (units == 0 || timedivisor_ == 0) return;
  const uint32_t divisor = static_cast<uint32_t>(timedivisor_);
  const uint64_t total = static_cast<uint32_t>(timeremainder_) + units;
  const uint64_t newms = static_cast<uint32_t>(timems_) + total / divisor;
  timeremainder_ = static_cast<int32_t>(static_cast<uint32_t>(total % divisor));
  timems_ = static_cast<int32_t>(static_cast<uint32_t>(newms));
  timewraps_ += static_cast<uint32_t>(newms >> 32);
}

const uint32_t* MidiReader::nexttempo() {
  if (!inscan_) {
    if (tempoindex_ < tempocount_) return tempomap_ + 2 * tempoindex_;
    if (!tempomore_) return nullptr;
    // The recorded block is used up: on from where it ends.
    inscan_ = true;
    tempoindex_ = 0;
    scancount_ = 0;
    scanmore_ = true;
    scan_ = resume_;
  }
  if (tempoindex_ >= scancount_) {
    if (!scanmore_) return nullptr;
    scantempo(tempomap_ + 2 * tempocap_, TEMPOBLOCK, false);
    tempoindex_ = 0;
    if (scancount_ == 0) return nullptr;
  }
  return tempomap_ + 2 * (tempocap_ + tempoindex_);
}

bool MidiReader::followtempo(uint32_t ticks) {
  bool quiet = true;
  // The pause is judged once, at the tempo in force at its start.
  if (largedelta(ticks)) {
    largepause(static_cast<int32_t>(ticks));
    quiet = false;
  }
  const uint32_t end = static_cast<uint32_t>(ticks_);
  uint32_t at = end - ticks;
  const uint32_t count = tempocount_;
  const uint32_t* const map = tempomap_;
  const uint32_t divisor = static_cast<uint32_t>(timedivisor_);
  // On a remainder that is a fraction of a millisecond, stepping the time
  // piece by piece (to each pair, then on at its tempo) gives what adding
  // all the pieces' units at once gives: each step keeps the milliseconds
  // times the divisor plus the remainder growing by its ticks times its
  // tempo, and leaves a fraction. Without a divisor the time stays.
  const bool fraction = divisor == 0 || static_cast<uint32_t>(timeremainder_) < divisor;
  const uint32_t k = tempoindex_;
  if (!inscan_ && k < count && map[2 * k] <= end && fraction && tempo_ >= 0) {
    // The last recorded pair at or before end: k itself for most deltas.
    const uint32_t last =
        k + 1 < count && map[2 * k + 2] <= end ? lastpairupto(map, k + 1, count, end) : k;
    if (last + 1 < count || !tempomore_) {
      // No pair beyond the recorded ones up to end: the whole delta at
      // once. Below 2^32 ticks at a tempo below 2^31, then the map's units
      // and the rest at a tempo of the map (below 2^24): the sum fits 64
      // bits with the remainder.
      uint64_t units = 0;
      if (map[2 * k] > at) {
        units = static_cast<uint64_t>(map[2 * k] - at) * static_cast<uint32_t>(tempo_);
        at = map[2 * k];
      }
      if (last > k) {
        units += tempounitsbetween(k, last);
        at = map[2 * last];
      }
      const uint32_t tempo = map[2 * last + 1];
      units += static_cast<uint64_t>(end - at) * tempo;
      addunits(units);
      tempo_ = static_cast<int32_t>(tempo);
      tempoindex_ = last + 1;
      nexttempotick_ = last + 1 < count ? map[2 * last + 2] : UINT32_MAX;
      return quiet;
    }
  }
  // Step by step: to each pair, and past recorded pairs at once from where
  // the remainder is a fraction, on into the pairs scanned from the first
  // track beyond the recorded ones.
  const uint32_t* pair;
  while ((pair = nexttempo()) && pair[0] <= end) {
    if (pair[0] > at) {
      steptime(pair[0] - at, timems_, timeremainder_);
      at = pair[0];
    }
    tempo_ = static_cast<int32_t>(pair[1]);
    if (!inscan_ && tempoindex_ + 1 < tempocount_ && tempomap_[2 * tempoindex_ + 2] <= end &&
        (divisor == 0 || static_cast<uint32_t>(timeremainder_) < divisor)) {
      const uint32_t last = lastpairupto(tempomap_, tempoindex_ + 1, tempocount_, end);
      addunits(tempounitsbetween(tempoindex_, last));
      at = tempomap_[2 * last];
      tempo_ = static_cast<int32_t>(tempomap_[2 * last + 1]);
      tempoindex_ = last;
    }
    ++tempoindex_;
  }
  steptime(end - at, timems_, timeremainder_);
  nexttempotick_ = pair ? pair[0] : UINT32_MAX;
  return quiet && !inscan_;
}

// The first track's events from the scan position on, passed over as the
// decoder passes over them, with their tempo events interpreted as the
// decoder interprets them. Nothing is reported and no callback made; the
// read position is restored.
void MidiReader::scantempo(uint32_t* block, uint32_t capacity, bool fromdelta) {
  const int32_t savedpos = pos_;
  const int16_t savedstatus = sysexstatus_;
  const uint8_t savedframed = sysexframed_;
  const bool interpret = !(options_ & (RAWSYSTEM | RAWMETA));
  const int32_t end = firsttrackend_;
  int32_t at = scan_.pos;
  uint32_t tick = scan_.tick;
  int16_t running = scan_.status;
  uint32_t before = scan_.tempo;
  scancount_ = 0;
  scanmore_ = false;
  // The scan position is an event's first byte, with no delta time before,
  // or the delta time of the track's first event.
  bool delta = fromdelta;
  for (;;) {
    if (delta) {
      // As the track loop: a delta time and an event while bytes remain.
      if (at >= end) break;
      int32_t n = available(at);
      if (n > LOOK) n = LOOK;
      seek(at);
      const uint8_t* q = n > 0 ? peek(static_cast<uint16_t>(n)) : nullptr;
      if (!q) break;
      uint32_t value = 0;
      int32_t k = 0;
      for (bool more = true; more && k < 4;) {
        if (k >= n) break;
        more = (q[k] & 0x80) != 0;
        value = value * 128 + (q[k++] & 0x7F);
      }
      if (k == 0 || ((q[k - 1] & 0x80) && k < 4)) break;  // cut short
      tick += value;
      at += k;
    }
    delta = true;
    const int32_t eventpos = at;
    int32_t n = available(at);
    if (n > LOOK) n = LOOK;
    seek(at);
    const uint8_t* q = n > 0 ? peek(static_cast<uint16_t>(n)) : nullptr;
    if (!q) break;
    int16_t status = q[0];
    if (status < 0x80) {
      if (running < 0) break;  // the decoder stops here
      status = running;
    } else {
      ++at;
    }
    const StatusInfo info = statusinfo(status);
    if (info.kind == StatusKind::CHANNEL) {
      running = status;
      at += info.length;
      continue;
    }
    if (info.kind == StatusKind::SYSEX) {
      seek(at);
      const int32_t length = framesysex(status, end - at, end - at);
      if (length < 0) break;
      at = pos_;
      if (static_cast<int64_t>(at) + length <= midilength()) at += length;
      continue;
    }
    if (info.kind == StatusKind::COMMON) {
      at += info.length;
      continue;
    }
    if (info.kind == StatusKind::REALTIME) continue;
    if (info.kind != StatusKind::META) break;  // F1, F4, F5, F9, FD: the decoder stops here
    // Meta event: type, length, data.
    int32_t k = 2;
    uint32_t length = 0;
    for (bool more = true; more && k < 6;) {
      if (k >= n) break;
      more = (q[k] & 0x80) != 0;
      length = length * 128 + (q[k++] & 0x7F);
    }
    if (k == 2 || ((q[k - 1] & 0x80) && k < 6)) break;  // cut short
    const int32_t start = eventpos + k;
    if (interpret && q[1] == 0x51 && fits(start, static_cast<int32_t>(length), false)) {
      // The three bytes after the length field, whatever the length.
      const uint8_t* t = nullptr;
      if (k + 3 <= n) {
        t = q + k;
      } else {
        seek(start);
        t = peek(3);
      }
      if (!t) break;
      const uint32_t tempo = (static_cast<uint32_t>(t[0]) << 16) | (t[1] << 8) | t[2];
      // A change of the tempo, as recordtempo() takes it.
      bool change = true;
      if (scancount_ > 0) {
        uint32_t* last = block + 2 * (scancount_ - 1);
        if (tick < last[0]) break;  // the ticks have wrapped: the map ends
        if (tick == last[0]) {
          last[1] = tempo;
          change = false;
        } else {
          before = last[1];
        }
      }
      if (change && tempo != before) {
        if (scancount_ == capacity) {
          scanmore_ = true;
          scan_ = {eventpos, tick, running, before};
          break;
        }
        block[2 * scancount_] = tick;
        block[2 * scancount_ + 1] = tempo;
        ++scancount_;
      }
    }
    at = addposition(start, length);
  }
  seek(savedpos);
  sysexstatus_ = savedstatus;
  sysexframed_ = savedframed;
}

}  // namespace tonvia
