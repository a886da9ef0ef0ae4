// Input primitives: every byte the reader reads comes through peek().
#include "bigendian.h"
#include "tonvia/reader.h"

namespace tonvia {

// peek(), take(), readbyte() and readvar() are defined in the header.

uint8_t* MidiReader::takefailed(uint16_t count) {
  if (bufsize() == 0) {
    error("out of memory");
  } else if (bufsize() < count) {
    warning("midi event larger than internal bufsize ignored");
  } else if (count > 0) {
    error("unexpected end of file");
    trackend_ = true;
    abort_ = true;
  }
  return nullptr;
}

void MidiReader::toolarge(int32_t start, int32_t length) {
  // Data that run past the end are no event too large: the next read meets
  // the end and reports it.
  if (addposition(start, length) <= midilength()) {
    warning("midi event larger than internal bufsize ignored");
  }
}

int16_t MidiReader::read16() {
  const uint8_t* p = take(2);
  if (!p) return 0;
  // The stored bit pattern: 32768 and above read as negative.
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

int32_t MidiReader::read24() {
  const uint8_t* p = take(3);
  if (!p) return 0;
  return (static_cast<int32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
}

int32_t MidiReader::read32() {
  const uint8_t* p = take(4);
  if (!p) return 0;
  return static_cast<int32_t>(bigendian32(p));
}

int32_t MidiReader::varfailed() {
  error("unexpected end of file");
  abort_ = true;
  return 0;
}

void MidiReader::seek(int32_t pos) {
  if (pos >= 0) pos_ = pos;
}

int16_t MidiReader::skip(int32_t count) {
  if (count < 0 || static_cast<int64_t>(pos_) + count > midilength()) return 0;
  seek(pos_ + count);
  return 1;
}

}  // namespace tonvia
