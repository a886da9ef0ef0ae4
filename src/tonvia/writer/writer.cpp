// MidiWriter: set-up and finishing of the file, byte-level output through
// the stream's window, the header chunk and track chunks with back-patched
// lengths.
#include "tonvia/writer.h"

#include <cstring>

#include "tonvia/check.h"

namespace tonvia {

namespace {

constexpr uint8_t MTHD[4] = {0x4D, 0x54, 0x68, 0x64};
constexpr uint8_t MTRK[4] = {0x4D, 0x54, 0x72, 0x6B};
constexpr int32_t TRACKCOUNTPOS = 10;  // the header's track-count field
constexpr int32_t HEADERSIZE = 14;     // "MThd", length 6 and three 16-bit fields
constexpr int32_t CHUNKHEAD = 8;       // tag and 32-bit length of a chunk

}  // namespace

MidiWriter::MidiWriter(const char* filename)
    : MidiStream(nullptr, nullptr, 0),
      chunkstart_(-1),
      pos_(0),
      tracks_(0),
      runningstatus_(-1),
      endoftrack_(1),
      delta_(0),
      unitsperbeat_(0),
      userunningstatus_(userunningstatus),
      finished_(0),
      complete_(0) {
  MidiWriter::init(filename, nullptr, 0);
}

MidiWriter::~MidiWriter() {
  if (!finished_) finish();
}

int16_t MidiWriter::finish() {
  if (finished_) return complete_;
  // The track count is patched only where a header is there to hold it: a
  // writer whose stream accepted no bytes has no position 10 to seek to.
  if (tracks_ != 0 && midilength() >= TRACKCOUNTPOS + 2) {
    seek(TRACKCOUNTPOS);
    write16(tracks_);
  }
  if (chunkstart_ > 0) trackend();
  // Asked before closing, which lets go of a file the stream opened.
  const bool hadfile = file() != nullptr;
  MidiStream::close();
  finished_ = 1;
  complete_ = hadfile && !writefailed_ ? 1 : 0;
  return complete_;
}

void MidiWriter::close() { finish(); }

int16_t MidiWriter::init(const char* filename, FILE* file, uint8_t /*mode*/) {
  // Also what the constructor calls, on a stream that holds only its local
  // buffer: there is nothing to finish then.
  finish();
  finished_ = 0;
  complete_ = 0;
  chunkstart_ = -1;
  pos_ = 0;
  tracks_ = 0;
  delta_ = 0;
  runningstatus_ = -1;
  unitsperbeat_ = 0;
  // No track is open, so none has an End of Track to write: trackend()
  // before the first trackstart() adds nothing.
  endoftrack_ = 1;
  return MidiStream::open(filename, file, WRITEFILE);
}

void MidiWriter::writebyte(int16_t b) {
  const uint8_t byte = static_cast<uint8_t>(b & 0xFF);
  writebytes(1, &byte);
}

void MidiWriter::write16(int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  const uint8_t bytes[2] = {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u & 0xFF)};
  writebytes(2, bytes);
}

void MidiWriter::write24(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t bytes[3] = {static_cast<uint8_t>((u >> 16) & 0xFF),
                            static_cast<uint8_t>((u >> 8) & 0xFF), static_cast<uint8_t>(u & 0xFF)};
  writebytes(3, bytes);
}

void MidiWriter::write32(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>((u >> 16) & 0xFF),
                            static_cast<uint8_t>((u >> 8) & 0xFF), static_cast<uint8_t>(u & 0xFF)};
  writebytes(4, bytes);
}

void MidiWriter::writebytes(uint16_t count, const uint8_t* data) {
  if (count == 0 || data == nullptr) return;
  uint16_t piece = available(pos_);
  // A stream that can take nothing here (not writing, or pos_ beyond the
  // data) would otherwise hand out empty pieces for ever.
  if (piece == 0) return;
  while (count > 0) {
    if (count < piece) piece = count;
    uint8_t* target = access(pos_, piece);
    if (target == nullptr) return;
    std::memcpy(target, data, piece);
    data += piece;
    pos_ += piece;
    count = static_cast<uint16_t>(count - piece);
  }
}

void MidiWriter::copyfile(FILE* file, int32_t position, int32_t count) {
  if (file == nullptr) return;
  const long saved = std::ftell(file);
  if (std::fseek(file, position, SEEK_SET) == 0) {
    uint8_t piece[256];
    while (count > 0) {
      const size_t want = count < 256 ? static_cast<size_t>(count) : sizeof piece;
      const size_t got = std::fread(piece, 1, want, file);
      if (got == 0) break;
      writebytes(static_cast<uint16_t>(got), piece);
      count -= static_cast<int32_t>(got);
    }
  }
  if (saved >= 0) std::fseek(file, saved, SEEK_SET);
}

void MidiWriter::seek(int32_t pos) {
  TONVIA_CHECK(pos >= 0 && pos <= midilength());
  pos_ = pos;
}

void MidiWriter::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  // Rewriting the header of a file under way: the open track is ended first,
  // as trackstart() does, so that it keeps its End of Track and length.
  if (chunkstart_ > 0) trackend();
  seek(0);
  writebytes(sizeof MTHD, MTHD);
  write32(HEADERSIZE - CHUNKHEAD);
  write16(format);
  write16(ntracks);
  unitsperbeat_ = unitsperbeat;
  write16(unitsperbeat);
  chunkstart_ = 0;
}

void MidiWriter::trackstart() {
  if (chunkstart_ > 0) trackend();
  endoftrack_ = 0;
  runningstatus_ = -1;
  delta_ = 0;
  chunkstart_ = midilength();
  seek(chunkstart_);
  writebytes(sizeof MTRK, MTRK);
  write32(0);
  if (trackswritten() < UINT16_MAX) {
    tracks_ = static_cast<int16_t>(static_cast<uint16_t>(trackswritten() + 1));
  }
}

void MidiWriter::trackend() {
  seek(midilength());
  if (!endoftrack_) endoftrack();
  if (chunkstart_ > 0) {
    const int32_t length = midilength() - chunkstart_ - CHUNKHEAD;
    seek(chunkstart_ + 4);
    write32(length);
    chunkstart_ = 0;
  }
}

}  // namespace tonvia
