// tonvia_mindecode: the least work a reader that lists a file must do, as a
// tight single pass with no callbacks: the floor the library's reader is
// measured against. Reads each named file in 8192-byte blocks with fread and
// decodes every event of every track: running status, variable-length delta
// times, the lengths of meta events and system exclusive, absolute ticks,
// the time in microseconds at the tempo in force (one multiply-add per
// change of the tempo, not per event) and the note-ons of each channel.
// The hot loop looks at no end of the data: a block always holds a margin of
// bytes beyond the last event it lets start, and the end of the file is
// padded with zeros, so that an event cut short there is found after it.
// Prints per file the event count (what the library's reader reports as
// deltatime() calls), the note-ons and the end time.
//
//   tonvia_mindecode FILE...
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t BLOCK = 8192;  // bytes a read asks for, as the library's window
// Bytes of an event's fixed part: a 4-byte delta, FF, the type and a 4-byte
// length, or a delta, the status and 2 data bytes.
constexpr size_t MARGIN = 16;

// Data bytes of a channel message by its status; 0 for every other byte.
struct Lengths {
  uint8_t of[256];
  constexpr Lengths() : of() {
    for (int s = 0x80; s < 0xF0; ++s) of[s] = (s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0 ? 1 : 2;
  }
};
constexpr Lengths LENGTHS{};

// The file's bytes held from base() on; the decoder keeps its own pointer
// into them and hands it back to refill().
class Input {
 public:
  explicit Input(FILE* file) : file_(file) {}
  const unsigned char* begin() const { return block_; }
  const unsigned char* end() const { return end_; }
  // The last position at which an event may start without a refill: MARGIN
  // bytes before the end, or the end itself once the file has ended (the
  // zeros after it stand in for the margin).
  const unsigned char* safe() const { return eof_ ? end_ : end_ - MARGIN; }
  uint64_t position(const unsigned char* p) const {
    return base_ + static_cast<uint64_t>(p - block_);
  }
  // Keeps the bytes from p on and reads on until more than MARGIN bytes lie
  // beyond p or the file has ended; false when no byte lies beyond p.
  bool refill(const unsigned char*& p) {
    if (p > end_) return false;
    const size_t tail = static_cast<size_t>(end_ - p);
    std::memmove(block_, p, tail);
    base_ += static_cast<uint64_t>(p - block_);
    p = block_;
    end_ = block_ + tail;
    while (!eof_ && static_cast<size_t>(end_ - p) <= MARGIN) {
      const size_t got = std::fread(block_ + (end_ - block_), 1, BLOCK, file_);
      end_ += got;
      if (got == 0) eof_ = true;
    }
    if (eof_) std::memset(const_cast<unsigned char*>(end_), 0, MARGIN);
    return end_ > p;
  }
  // At least count bytes at p (count at most MARGIN); false at the end.
  bool need(const unsigned char*& p, size_t count) {
    if (p <= end_ && static_cast<size_t>(end_ - p) >= count) return true;
    return refill(p) && static_cast<size_t>(end_ - p) >= count;
  }
  // Passes over count bytes from p; false at the end of the file.
  bool skip(const unsigned char*& p, uint64_t count) {
    while (p > end_ || count > static_cast<uint64_t>(end_ - p)) {
      if (p > end_) return false;
      count -= static_cast<uint64_t>(end_ - p);
      p = end_;
      if (!refill(p)) return false;
    }
    p += count;
    return true;
  }

 private:
  FILE* file_;
  // The unread tail of a block, one block more and the padding after it.
  unsigned char block_[MARGIN + BLOCK + MARGIN + MARGIN] = {};
  const unsigned char* end_ = block_;
  uint64_t base_ = 0;  // the file position of block_[0]
  bool eof_ = false;
};

struct Counts {
  int64_t events = 0;
  int64_t noteons[16] = {};
  double endus = 0;  // the latest end time of a track [microseconds]
};

uint32_t fixed(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int k = 0; k < bytes; ++k) value = value * 256 + p[k];
  return value;
}

// A variable-length quantity of at most four bytes at p, which moves past it.
uint32_t var(const unsigned char*& p) {
  uint32_t value = *p++;
  if (value & 0x80) {
    value &= 0x7F;
    int k = 1;
    uint32_t byte;
    do {
      byte = *p++;
      value = value * 128 + (byte & 0x7F);
    } while ((byte & 0x80) && ++k < 4);
  }
  return value;
}

// One track chunk of length bytes from p; false when the file ends within
// it or a byte stands where no event can.
bool readtrack(Input& in, const unsigned char*& p, uint64_t length, int32_t division,
               Counts& counts) {
  const uint64_t end = in.position(p) + length;
  double uspertick = 500000.0 / division;
  double us = 0;
  uint32_t ticks = 0;
  uint32_t segment = 0;   // the tick of the last change of the tempo
  uint32_t running = 0xF1;  // none: a data byte then reads as an undefined status
  // The counts of the track, kept in locals and added to counts on every
  // way out, so that a damaged track counts what it decoded.
  int64_t events = 0;
  int64_t noteons[16] = {};
  auto tally = [&](bool ok) {
    counts.events += events;
    for (int c = 0; c < 16; ++c) counts.noteons[c] += noteons[c];
    return ok;
  };
  bool ended = false;
  while (!ended) {
    const uint64_t room = end - in.position(in.begin());
    const unsigned char* limit = in.safe();
    if (room < static_cast<uint64_t>(limit - in.begin())) limit = in.begin() + room;
    while (p < limit) {
      ticks += var(p);
      ++events;
      uint32_t status = *p;
      if (status & 0x80) {
        ++p;
      } else {
        status = running;
      }
      const uint32_t count = LENGTHS.of[status];
      if (count != 0) {
        running = status;
        noteons[status & 0x0F] += (status & 0xF0) == 0x90 && p[1] != 0;
        p += count;
        continue;
      }
      uint64_t size;
      if (status == 0xFF) {
        const uint32_t type = *p++;
        size = var(p);
        if (type == 0x51 && size == 3) {
          const uint32_t tempo = fixed(p, 3);
          if (tempo == 0) return tally(false);
          us += (ticks - segment) * uspertick;
          segment = ticks;
          uspertick = static_cast<double>(tempo) / division;
        }
        if (type == 0x2F) {
          ended = true;
          if (!in.skip(p, size)) return tally(false);
          break;
        }
      } else if (status == 0xF0 || status == 0xF7) {
        size = var(p);
      } else if (status == 0xF2 || status == 0xF3) {
        size = status == 0xF2 ? 2 : 1;
      } else if (status == 0xF6 || status == 0xF8 || (status >= 0xFA && status <= 0xFC) ||
                 status == 0xFE) {
        size = 0;
      } else {
        return tally(false);  // F1, F4, F5, F9, FD, or a data byte without running status
      }
      if (size <= static_cast<uint64_t>(limit + MARGIN - p)) {
        p += size;  // within the block: the margin lies beyond the limit
        if (p >= limit) break;
      } else {
        // Past the block: the limit is looked at anew after the refills.
        if (!in.skip(p, size)) return tally(false);
        break;
      }
    }
    if (p > in.end()) return tally(false);
    if (ended || in.position(p) >= end) break;
    if (!in.refill(p)) return tally(false);
  }
  us += (ticks - segment) * uspertick;
  if (us > counts.endus) counts.endus = us;
  const uint64_t at = in.position(p);
  return tally(at <= end && in.skip(p, end - at));
}

bool decode(FILE* file, Counts& counts) {
  Input in(file);
  const unsigned char* p = in.begin();
  if (!in.need(p, 14) || fixed(p, 4) != 0x4D546864) return false;
  const uint32_t headerlength = fixed(p + 4, 4);
  const uint32_t tracks = fixed(p + 10, 2);
  const uint32_t division = fixed(p + 12, 2);
  p += 8;
  if (headerlength < 6 || division == 0 || division >= 0x8000 || !in.skip(p, headerlength))
    return false;
  for (uint32_t t = 0; t < tracks; ++t) {
    if (!in.need(p, 8) || fixed(p, 4) != 0x4D54726B) return false;
    const uint32_t length = fixed(p + 4, 4);
    p += 8;
    if (!readtrack(in, p, length, static_cast<int32_t>(division), counts)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  for (int n = 1; n < argc; ++n) {
    FILE* file = std::fopen(argv[n], "rb");
    if (!file) {
      std::perror(argv[n]);
      status = 1;
      continue;
    }
    Counts counts;
    const bool ok = decode(file, counts);
    std::fclose(file);
    int64_t noteons = 0;
    for (int64_t count : counts.noteons) noteons += count;
    std::printf("%s: %" PRId64 " events, %" PRId64 " note-ons, %.0f us%s\n", argv[n], counts.events,
                noteons, counts.endus, ok ? "" : " (damaged)");
    if (!ok) status = 1;
  }
  return status;
}
