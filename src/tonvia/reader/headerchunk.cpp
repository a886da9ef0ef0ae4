// The header chunk: finding "MThd" near the start of the data and reading
// format, track count and division.
#include <cstring>

#include "tonvia/reader.h"

namespace tonvia {

namespace {

constexpr int32_t MTHD = 0x4D546864;
// Windows are started only below this position.
constexpr int32_t SEARCHLIMIT = 1024;

bool istag(const uint8_t* p) { return p[0] == 'M' && p[1] == 'T' && p[2] == 'h' && p[3] == 'd'; }

// The first of the count bytes from q on at which a tag starts whose 4 bytes
// lie within the count + 3 bytes from q, or null: the 'M's found by
// memchr(), which passes over the other bytes many at a time.
const uint8_t* findtag(const uint8_t* q, size_t count) {
  const uint8_t* const end = q + count;
  while (q < end) {
    const void* m = std::memchr(q, 'M', static_cast<size_t>(end - q));
    if (!m) return nullptr;
    q = static_cast<const uint8_t*>(m);
    if (istag(q)) return q;
    ++q;
  }
  return nullptr;
}

}  // namespace

int32_t MidiReader::findheader() {
  int32_t p = 0;
  while (p < SEARCHLIMIT && p < midilength()) {
    seek(p);
    uint16_t n = windowat(p);
    const uint8_t* q = peek(n);
    if (!q || n < 4) break;
    // Consecutive windows overlap by 3 bytes, so a tag across two is found.
    if (const uint8_t* tag = findtag(q, n - 3u)) {
      p += static_cast<int32_t>(tag - q);
      seek(p);
      return p;
    }
    p += n - 3;
    if (midilength() - p < 4) break;
  }
  seek(0);
  return -1;
}

void MidiReader::readcountanddivision() {
  ntracks_ = read16();
  unitsperbeat_ = read16();
  timedivisor_ = static_cast<int32_t>(unitsperbeat_) * 1000;
  tempo_ = 500000;
  // The tempo map is recorded anew from this file's first track.
  tempocount_ = 0;
  tempostrides_ = 0;
  tempomore_ = false;
}

int16_t MidiReader::readheader() {
  abort_ = false;
  if (!file() && !inmemory()) return 0;
  if (findheader() < 0 || read32() != MTHD) {
    error("missing midi header MThd");
    return 0;
  }
  chunklength_ = static_cast<uint32_t>(read32());
  chunkstart_ = pos_ - 8;
  if (chunklength_ < 6) {
    error("illegal midi header");
    return 0;
  }
  format_ = read16();
  if (format_ < 0 || format_ > 2) {
    error("invalid midi version");
    return 0;
  }
  readcountanddivision();
  if (format_ == 0 && trackcount() > 1) warning("wrong midi type");
  header(format_, ntracks_, unitsperbeat_);
  // The end of the chunk as declared, whatever the callback read.
  seek(addposition(chunkstart_, static_cast<int64_t>(chunklength_) + 8));
  if (abort_) return 0;
  chunkstart_ = 0;
  return 1;
}

}  // namespace tonvia
