// tonvia_mindecode: the least work a reader that lists a file must do, as
// one single pass with no callbacks. Reads each named file in 8192-byte
// blocks with fread and decodes every event of every track: running status,
// variable-length delta times, the lengths of meta events and system
// exclusive, absolute ticks, the time in microseconds with one multiply-add
// per event (at the current tempo), and the note-ons of each channel.
// Prints per file the event count (what the library's reader reports as
// deltatime() calls), the note-ons and the end time.
//
//   tonvia_mindecode FILE...
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

class Input {
 public:
  explicit Input(FILE* file) : file_(file) {}
  // The next byte, or -1 at the end of the file.
  int next() {
    if (p_ == end_ && !refill()) return -1;
    return *p_++;
  }
  // Passes over count bytes; false at the end of the file.
  bool skip(uint64_t count) {
    while (count > 0) {
      if (p_ == end_ && !refill()) return false;
      const uint64_t have = static_cast<uint64_t>(end_ - p_);
      const uint64_t step = have < count ? have : count;
      p_ += step;
      count -= step;
    }
    return true;
  }
  uint64_t position() const { return consumed_ - static_cast<uint64_t>(end_ - p_); }

 private:
  bool refill() {
    const size_t got = std::fread(block_, 1, sizeof block_, file_);
    p_ = block_;
    end_ = block_ + got;
    consumed_ += got;
    return got > 0;
  }
  FILE* file_;
  unsigned char block_[8192];
  const unsigned char* p_ = block_;
  const unsigned char* end_ = block_;
  uint64_t consumed_ = 0;
};

struct Counts {
  int64_t events = 0;
  int64_t noteons[16] = {};
  double endus = 0;  // the latest end time of a track [microseconds]
};

int64_t readvar(Input& in) {
  int64_t value = 0;
  for (int k = 0; k < 4; ++k) {
    const int byte = in.next();
    if (byte < 0) return -1;
    value = value * 128 + (byte & 0x7F);
    if (!(byte & 0x80)) break;
  }
  return value;
}

int64_t readfixed(Input& in, int bytes) {
  int64_t value = 0;
  for (int k = 0; k < bytes; ++k) {
    const int byte = in.next();
    if (byte < 0) return -1;
    value = value * 256 + byte;
  }
  return value;
}

// One track chunk of length bytes; false when the file ends within it.
bool readtrack(Input& in, uint64_t length, int32_t division, Counts& counts) {
  const uint64_t end = in.position() + length;
  double uspertick = 500000.0 / division;
  double us = 0;
  int64_t ticks = 0;
  int running = -1;
  while (in.position() < end) {
    const int64_t delta = readvar(in);
    if (delta < 0) return false;
    ticks += delta;
    us += static_cast<double>(delta) * uspertick;
    ++counts.events;
    int status = in.next();
    if (status < 0) return false;
    int first;
    if (status < 0x80) {
      if (running < 0) return false;
      first = status;
      status = running;
    } else {
      first = -1;
    }
    if (status < 0xF0) {
      running = status;
      if (first < 0 && (first = in.next()) < 0) return false;
      const int kind = status & 0xF0;
      if (kind != 0xC0 && kind != 0xD0) {
        const int second = in.next();
        if (second < 0) return false;
        if (kind == 0x90 && second != 0) ++counts.noteons[status & 0x0F];
      }
    } else if (status == 0xFF) {
      const int type = in.next();
      const int64_t size = readvar(in);
      if (type < 0 || size < 0) return false;
      if (type == 0x51 && size == 3) {
        const int64_t tempo = readfixed(in, 3);
        if (tempo <= 0) return false;
        uspertick = static_cast<double>(tempo) / division;
      } else if (!in.skip(static_cast<uint64_t>(size))) {
        return false;
      }
      if (type == 0x2F) break;
    } else if (status == 0xF0 || status == 0xF7) {
      const int64_t size = readvar(in);
      if (size < 0 || !in.skip(static_cast<uint64_t>(size))) return false;
    } else if (status == 0xF2) {
      if (!in.skip(2)) return false;
    } else if (status == 0xF3) {
      if (!in.skip(1)) return false;
    }
  }
  if (us > counts.endus) counts.endus = us;
  (void)ticks;
  return in.position() <= end && in.skip(end - in.position());
}

bool decode(FILE* file, Counts& counts) {
  Input in(file);
  if (readfixed(in, 4) != 0x4D546864) return false;
  const int64_t headerlength = readfixed(in, 4);
  if (headerlength < 6) return false;
  readfixed(in, 2);
  const int64_t tracks = readfixed(in, 2);
  const int64_t division = readfixed(in, 2);
  if (division <= 0 || division >= 0x8000 || !in.skip(static_cast<uint64_t>(headerlength - 6)))
    return false;
  for (int64_t t = 0; t < tracks; ++t) {
    if (readfixed(in, 4) != 0x4D54726B) return false;
    const int64_t length = readfixed(in, 4);
    if (length < 0 ||
        !readtrack(in, static_cast<uint64_t>(length), static_cast<int32_t>(division), counts))
      return false;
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
