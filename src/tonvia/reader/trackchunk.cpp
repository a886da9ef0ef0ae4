// Track chunks: one "MTrk" chunk from its tag to its end (the event loop is
// in trackevents.cpp), the channel pre-scan of its start, and positioning at
// a given track.
#include <cstring>

#include "bigendian.h"
#include "statustable.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

constexpr int32_t MTHD = 0x4D546864;
constexpr int32_t MTRK = 0x4D54726B;
constexpr uint32_t NOCOUNTS[32] = {};  // the note slots of 8n and 9n, for either last byte

// Where a pass over the window's channel messages stopped: the offset of
// the next event, that of the last variable-length quantity looked at (a
// delta, or a meta event's length field, whose length readvar() would leave
// in varlength_; -1 for none), the channel found so far and the running
// status.
struct ScanStop {
  int64_t at;
  int64_t lastvar;
  int16_t channel;
  int16_t running;
};

// Passes over the delta times and channel messages from w on, and the meta
// events whose type and length field lie before metaend and whose data end
// within room bytes from w, while they start before bound (each held whole
// by the window), up to the first other event or the second channel
// (MULTICHANNEL). A function of its own, so that the loop holds all it
// needs in registers.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
ScanStop
scanwindow(const uint8_t* w, int64_t bound, int64_t metaend, int64_t room, int16_t channel,
           int16_t running) {
  const uint8_t* p = w;
  const uint8_t* const end = w + (bound > 0 ? bound : 0);
  const uint8_t* lastvar = nullptr;
  // The running status, 0 for none (no status is 0). Status bytes are held
  // as wide as an index, so that no table look-up widens them first.
  uint64_t run = running >= 0 ? static_cast<uint64_t>(running) : 0;
  // The data bytes of the running status, whose channel has been looked at
  // already: an event on it changes nothing but the position.
  uint64_t runlength = CHANNELTABLE.length[run];
  // The bytes below it are data on the running status: 0x80 with one, else
  // 0, so that one comparison tells.
  uint64_t runbelow = run ? 0x80 : 0;
  // The entry of SCANTABLE that a status on the channel found so far has;
  // before the first channel message one that no entry has.
  constexpr uint64_t NONEYET = 0x100;
  uint64_t want = channel >= 0 ? static_cast<uint64_t>(channel) : NONEYET;
  while (p < end) {
    lastvar = p;
    // Past the delta (at most 4 bytes), with the byte there.
    const uint8_t* e = p + 1;
    uint64_t status = p[1];
    if (p[0] & 0x80) {
      e = p + 2;
      if (p[1] & 0x80) {
        e = p + 3;
        if (p[2] & 0x80) e = p + 4;
      }
      status = e[0];
    }
    if (status < runbelow) {
      p = e + runlength;
      continue;
    }
    // A channel message on the channel found: nothing to decide.
    if (SCANTABLE.channel[status] == want) {
      run = status;
      runlength = CHANNELTABLE.length[status];
      p = e + 1 + runlength;
      continue;
    }
    if (status == 0xFF && e - w < metaend) {
      // A meta event whose type and length field the window holds: its
      // data passed over as the step by step scan passes over them, when
      // the data hold them all (else that scan takes it on).
      int64_t metalength = 0;
      int64_t n = 0;
      do {
        metalength = metalength * 128 + (e[2 + n] & 0x7F);
      } while ((e[2 + n++] & 0x80) && n < 4);
      const int64_t after = (e - w) + 2 + n + metalength;
      if (after > room) break;
      lastvar = e + 2;  // readvar() leaves the length field's
      p = w + after;
      continue;
    }
    // The first channel message, one on another channel, or no channel
    // message at all (a data byte without a running status among them).
    if (SCANTABLE.channel[status] == SCANNONE) break;
    if (want != NONEYET) {
      return {p - w, lastvar - w, MULTICHANNEL, static_cast<int16_t>(status)};
    }
    want = status & 0x0F;
    run = status;
    runbelow = 0x80;
    runlength = CHANNELTABLE.length[status];
    p = e + 1 + runlength;
  }
  return {p - w, lastvar ? lastvar - w : -1,
          want != NONEYET ? static_cast<int16_t>(want) : NOCHANNEL,
          run ? static_cast<int16_t>(run) : static_cast<int16_t>(-1)};
}
}  // namespace

int16_t MidiReader::readtrack(int16_t track) {
  chunkstart_ = pos_;
  if (abort_) return 0;
  trackend_ = false;
  ticks_ = 0;
  timeremainder_ = 0;
  timems_ = 0;
  timewraps_ = 0;
  tickwraps_ = 0;
  // Copied from zeros, which compiles to a few wide stores where a fill
  // becomes a string instruction, slow to start for 128 bytes.
  std::memcpy(notecounts_ + 0x80, NOCOUNTS, sizeof NOCOUNTS);
  std::memcpy(notecounts_ + 0x180, NOCOUNTS, sizeof NOCOUNTS);
  runningstatus_ = -1;
  eventstart_ = pos_;
  // A track chunk's tag and length that the window holds, for a class that
  // keeps the reader's peek(): taken at once, as skipotherchunks(), which
  // passes over nothing before that tag, and the two read32() take them.
  const uint8_t* h = kept_ & KEEPSPEEK ? held(pos_, 8) : nullptr;
  if (h && h[0] == 'M' && h[1] == 'T' && h[2] == 'r' && h[3] == 'k') {
    chunklength_ = bigendian32(h + 4);
    pos_ += 8;
  } else {
    skipotherchunks();
    if (read32() != MTRK) {
      error("missing midi track MTrk");
      return 0;
    }
    chunklength_ = static_cast<uint32_t>(read32());
  }
  channel_ = scanchannel(chunklength_);
  trackstart(track, static_cast<int32_t>(chunklength_), channel_);
  // The data ended within the length field or the pre-scanned part: the
  // error is reported, so the track fails without decoding any event.
  if (abort_) return 0;
  chunkstart_ = pos_;
  eventstart_ = pos_;
  // The declared end; a length running past the largest position is clamped,
  // and the reads then fail at the end of the data.
  const int32_t end = addposition(chunkstart_, chunklength_);
  runningstatus_ = -1;
  if (!(options_ & SKIPEVENTS)) {
    starttempo(track);
    if (!readevents(end)) return 0;
  }
  trackend_ = false;
  pos_ = end;  // as seek() sets it: end is a position of the data
  eventstart_ = pos_;
  trackend(track);
  return 1;
}

int16_t MidiReader::scanchannel(uint32_t length) {
  if (options_ & SKIPEVENTS) return NOCHANNEL;
  // A track of its end alone (a delta of 0 and FF 2F 00, held by the
  // window), as the scan below finds it where the class keeps the reader's
  // peek(): no channel, the meta event's length field the last quantity
  // read, the window as it was. Files of thousands of such tracks spend
  // most of their read here otherwise.
  if (length == 4 && (kept_ & KEEPSPEEK)) {
    const uint8_t* q = held(pos_, 4);
    if (q && q[0] == 0x00 && q[1] == 0xFF && q[2] == 0x2F && q[3] == 0x00) {
      varlength_ = 1;
      return NOCHANNEL;
    }
  }
  uint16_t n = windowat(pos_);
  if (length < n) n = static_cast<uint16_t>(length);
  // Loads the window that the event loop reads first (where the class keeps
  // the reader's peek(), by what that would call).
  if (!(kept_ & KEEPSPEEK ? access(pos_, n) : peek(n))) return NOCHANNEL;
  const int32_t end = addposition(pos_, n);
  const int32_t start = pos_;
  int16_t channel = NOCHANNEL;
  int16_t running = -1;
  // Every read is followed by a test of abort_: the scan ends at its first
  // failed read, so the end of the data is reported once.
  while (pos_ < end) {
    if (const uint8_t* w = kept_ & KEEPSPEEK ? held(pos_, 0) : nullptr) {
      // When the class keeps the reader's peek(), which would give the same
      // bytes, the delta times and channel messages that the window holds
      // are passed over in one go, up to the first other event.
      const int64_t windowend = static_cast<int64_t>(bufstart_) + buffill_;
      // Room for the longest such event (a 4-byte delta, status and 2 data
      // bytes), and the scan's end, where no further event starts.
      const int64_t last = (windowend < length_ ? windowend : length_) - pos_ - 7;
      const int64_t stop = static_cast<int64_t>(end) - pos_;
      const int64_t bound = last < stop ? last : stop;
      const ScanStop scan =
          scanwindow(w, bound, last + 2, static_cast<int64_t>(length_) - pos_, channel, running);
      channel = scan.channel;
      running = scan.running;
      if (scan.lastvar >= 0) {
        uint8_t n = 1;
        while ((w[scan.lastvar + n - 1] & 0x80) && n < 4) ++n;
        varlength_ = n;
      }
      pos_ = static_cast<int32_t>(pos_ + scan.at);
      const bool multichannel = channel == MULTICHANNEL;
      if (multichannel || pos_ >= end) break;
    }
    int16_t k = -1;
    readvar();
    if (abort_) break;
    // A channel message that the window holds is passed over at once when
    // the class keeps the reader's peek(), which would give the same bytes.
    const uint8_t* q = kept_ & KEEPSPEEK ? held(pos_, 3) : nullptr;
    const bool isrunning = q && q[0] < 0x80 && running >= 0;
    if (q && statusinfo(isrunning ? running : q[0]).kind == StatusKind::CHANNEL) {
      const int16_t status = isrunning ? running : q[0];
      pos_ += (isrunning ? 0 : 1) + channeldatabytes(status);
      k = status & 0x0F;
      running = status;
    } else {
      int16_t status;
      const uint8_t* p = peek(1);
      if (p && *p < 0x80 && running >= 0) {
        status = running;
      } else {
        status = readbyte();  // no byte left (-1) or a data byte without status: the end
      }
      const StatusInfo info = statusinfo(status);
      bool known = true;
      switch (info.kind) {
        case StatusKind::CHANNEL:
          take(info.length);
          if (abort_) break;
          k = status & 0x0F;
          running = status;
          break;
        case StatusKind::SYSEX: {
          // Framed as the decoder frames it: by the declared length up to the
          // chunk's end, or by the search for F7 within the scanned part. An
          // F7 packet that its length does not frame ends the scan.
          const int32_t chunkend = addposition(start, length);  // at most the largest position
          const int32_t datalength = framesysex(status, chunkend - pos_, end - pos_);
          if (abort_ || datalength < 0 || (status == 0xF7 && !sysexframed_) ||
              (datalength == 0 && !sysexframed_) || !skip(datalength)) {
            known = false;
          }
          break;
        }
        case StatusKind::META: {
          readbyte();
          if (abort_) break;
          int32_t datalength = readvar();
          if (abort_) break;
          skip(datalength);  // a failed skip leaves the data to be scanned as events
          break;
        }
        case StatusKind::COMMON: take(info.length); break;
        case StatusKind::REALTIME: break;
        default: known = false; break;  // F1, F4, F5, F9, FD, or no status
      }
      if (!known) break;
    }
    if (abort_) break;
    if (k >= 0) {
      if (channel == NOCHANNEL) {
        channel = k;
      } else if (channel != k) {
        channel = MULTICHANNEL;
        break;
      }
    }
  }
  pos_ = start;  // as seek() sets it: start is a position of the data
  return channel;
}

int32_t MidiReader::seektrack(int16_t track) {
  // The number's 16 bits, unsigned: tracks above 32767 come in negative.
  const uint32_t number = static_cast<uint16_t>(track);
  if (number == 0) return -1;
  if (findheader() < 0 || read32() != MTHD) return -1;
  uint32_t headerlength = static_cast<uint32_t>(read32());
  int32_t headerstart = pos_ - 8;
  format_ = read16();
  readcountanddivision();
  seek(addposition(headerstart, static_cast<int64_t>(headerlength) + 8));
  if (trackcount() < number) return -1;
  for (uint32_t n = 1; n < number; ++n) {
    track_ = static_cast<int16_t>(static_cast<uint16_t>(n));
    skipotherchunks();
    if (read32() != MTRK) return -1;
    uint32_t length = static_cast<uint32_t>(read32());
    seek(addposition(pos_, length));
  }
  track_ = track;
  skipotherchunks();
  eventstart_ = pos_;
  return pos_;
}

void MidiReader::skipotherchunks() {
  for (;;) {
    // The tag and the length, when the data hold them; peek() reports
    // nothing, so a chunk cut short is left to the tag test of the caller.
    const uint8_t* p = peek(8);
    if (!p) return;
    for (int k = 0; k < 4; ++k) {
      if (p[k] < 0x20 || p[k] > 0x7E) return;  // no text: not a chunk tag
    }
    if (p[0] == 'M' && p[1] == 'T' && p[2] == 'r' && p[3] == 'k') return;
    const uint32_t length = bigendian32(p + 4);
    const int64_t next = static_cast<int64_t>(pos_) + 8 + length;
    if (next > midilength()) return;  // a length that does not fit the file
    seek(static_cast<int32_t>(next));
    chunkstart_ = pos_;
    eventstart_ = pos_;
  }
}

}  // namespace tonvia
