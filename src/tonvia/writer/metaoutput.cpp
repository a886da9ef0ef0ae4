// MidiWriter: meta events, system exclusive messages from memory and from a
// file, the stored reset messages, and events handed over already encoded.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tonvia/check.h"
#include "tonvia/sysex.h"
#include "tonvia/writer.h"

namespace tonvia {

namespace {

constexpr int16_t META = 0xFF;
constexpr int16_t SYSEX = 0xF0;
constexpr uint8_t ENDSYSEX = 0xF7;
// Longest run searched for the F7 of a message given with length 0.
constexpr int16_t SCANLIMIT = 32767;

void metahead(MidiWriter& w, int16_t type, uint32_t length) {
  w.writedelta();
  w.writestatus(META);
  w.writebyte(type);
  w.writevar(length);
}

// Bytes up to and including the first F7 among the first count bytes at
// data, or count when there is none.
uint16_t uptoend(uint16_t count, const uint8_t* data) {
  if (count == 0) return 0;
  if (count <= static_cast<uint16_t>(SCANLIMIT)) {
    return static_cast<uint16_t>(sysexlength(static_cast<int16_t>(count), data));
  }
  const void* end = std::memchr(data, ENDSYSEX, count);
  if (end == nullptr) return count;
  return static_cast<uint16_t>(static_cast<const uint8_t*>(end) - data + 1);
}

// The F0 event of count bytes at data (leading F0 already stepped over),
// after the delta: cut behind the first F7, or closed with an added one.
void sysexevent(MidiWriter& w, uint16_t count, const uint8_t* data) {
  w.writestatus(SYSEX);
  const uint16_t n = uptoend(count, data);
  const bool addend = n == 0 || data[n - 1] != ENDSYSEX;
  w.writevar(static_cast<uint32_t>(n) + (addend ? 1u : 0u));
  w.writebytes(n, data);
  if (addend) w.writebyte(ENDSYSEX);
}

// The byte at position in file, or -1 when there is none.
int16_t byteat(FILE* file, int32_t position) {
  if (position < 0 || std::fseek(file, position, SEEK_SET) != 0) return -1;
  const int c = std::fgetc(file);
  return c == EOF ? int16_t{-1} : static_cast<int16_t>(c);
}

}  // namespace

// Meta events.

void MidiWriter::metaevent(int16_t type, uint16_t length, const uint8_t* data) {
  metahead(*this, type, length);
  writebytes(length, data);
}

void MidiWriter::textevent(int16_t type, uint16_t length, const uint8_t* data) {
  metaevent(type, length, data);
}

void MidiWriter::longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) {
  if (file == nullptr) return;
  if (length < 0) length = 0;
  metahead(*this, type, static_cast<uint32_t>(length));
  copyfile(file, position, length);
}

void MidiWriter::sequencenumber(int16_t number) {
  metahead(*this, 0x00, 2);
  write16(number);
}

void MidiWriter::channelprefix(int16_t channel) {
  metahead(*this, 0x20, 1);
  writebyte(channel);
}

void MidiWriter::portprefix(int16_t port) {
  metahead(*this, 0x21, 1);
  writebyte(port);
}

void MidiWriter::tempo(int32_t microseconds) {
  metahead(*this, 0x51, 3);
  write24(microseconds);
}

void MidiWriter::smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                             int16_t frames, int16_t subframes) {
  metahead(*this, 0x54, 5);
  const uint16_t hourbyte = static_cast<uint16_t>((static_cast<uint16_t>(rate) << 5) +
                                                  (static_cast<uint16_t>(hours) & 0x1F));
  writebyte(static_cast<int16_t>(hourbyte & 0xFF));
  writebyte(minutes);
  writebyte(seconds);
  writebyte(frames);
  writebyte(subframes);
}

void MidiWriter::timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                               int16_t thirtyseconds) {
  int16_t log2denom = 0;
  while (log2denom < 8 && (1 << log2denom) < denom) ++log2denom;
  TONVIA_CHECK((1 << log2denom) == denom);
  metahead(*this, 0x58, 4);
  writebyte(numerator);
  writebyte(log2denom);
  writebyte(clocks);
  writebyte(thirtyseconds);
}

void MidiWriter::keysignature(int16_t sharps, int16_t minor) {
  metahead(*this, 0x59, 2);
  writebyte(sharps);
  writebyte(minor);
}

// System exclusive.

void MidiWriter::sysex(int16_t length, const uint8_t* data) {
  if (data == nullptr || length < 0) return;
  writedelta();
  // Only the caller's 0 asks for the search; a message that is a lone F0
  // stays empty instead of reading on behind it.
  const bool search = length == 0;
  uint16_t count = static_cast<uint16_t>(length);
  if (data[0] == SYSEX) {
    ++data;
    if (count > 0) --count;
  }
  if (search) count = static_cast<uint16_t>(sysexlength(SCANLIMIT, data));
  sysexevent(*this, count, data);
}

void MidiWriter::longsysex(FILE* file, int32_t position, int32_t length) {
  if (file == nullptr) return;
  const long saved = std::ftell(file);
  const int16_t first = byteat(file, position);
  if (first >= 0) {
    writedelta();
    if (first == SYSEX) {
      ++position;
      --length;
    }
    writestatus(SYSEX);
    if (length < 0) length = 0;
    int32_t n = sysexlength(file, position, length);
    if (n < 0) n = 0;
    const bool addend = n == 0 || byteat(file, position + n - 1) != ENDSYSEX;
    writevar(static_cast<uint32_t>(n) + (addend ? 1u : 0u));
    copyfile(file, position, n);
    if (addend) writebyte(ENDSYSEX);
  }
  if (saved >= 0) std::fseek(file, saved, SEEK_SET);
}

void MidiWriter::sysexpacket(int16_t status, uint16_t length, const uint8_t* data) {
  TONVIA_CHECK(status == SYSEX || status == ENDSYSEX);
  if (data == nullptr && length > 0) return;
  writedelta();
  writestatus(status);
  writevar(length);
  writebytes(length, data);
}

void MidiWriter::longsysexpacket(int16_t status, FILE* file, int32_t position, int32_t length) {
  TONVIA_CHECK(status == SYSEX || status == ENDSYSEX);
  if (file == nullptr) return;
  if (length < 0) length = 0;
  writedelta();
  writestatus(status);
  writevar(static_cast<uint32_t>(length));
  copyfile(file, position, length);
}

// The stored messages are written with their own lengths, so their output
// never depends on the search for an F7.
void MidiWriter::gmon() { sysex(static_cast<int16_t>(sizeof GMON), GMON); }
void MidiWriter::gsreset() { sysex(static_cast<int16_t>(sizeof GSRESET), GSRESET); }
void MidiWriter::gsexit() { sysex(static_cast<int16_t>(sizeof GSEXIT), GSEXIT); }
void MidiWriter::xgon() { sysex(static_cast<int16_t>(sizeof XGON), XGON); }

// Raw events.

void MidiWriter::rawevent(int16_t status, uint16_t length, const uint8_t* data) {
  if (status == SYSEX) {
    // A raw message carries its exact byte count: 0 is an empty message,
    // never a search behind the data.
    if (data == nullptr) return;
    writedelta();
    if (length > 0 && data[0] == SYSEX) {
      ++data;
      --length;
    }
    sysexevent(*this, length, data);
    return;
  }
  if (status == ENDSYSEX) {
    sysexpacket(status, length, data);
    return;
  }
  // The track's own End of Track comes from trackend().
  if (status == META && length == 2 && data != nullptr && data[0] == 0x2F && data[1] == 0x00) {
    return;
  }
  writedelta();
  if (length > 0 && data != nullptr) keepstatusbefore(data[0]);
  writestatus(status);
  writebytes(length, data);
}

void MidiWriter::rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) {
  if (status == SYSEX) {
    longsysex(file, position, length);
    return;
  }
  if (status == ENDSYSEX) {
    longsysexpacket(status, file, position, length);
    return;
  }
  if (file == nullptr) return;
  writedelta();
  writestatus(status);
  copyfile(file, position, length);
}

}  // namespace tonvia
