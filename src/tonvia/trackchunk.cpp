// Track chunks: the event loop of one "MTrk" chunk, the channel pre-scan of
// its start, and positioning at a given track.
#include "readerpos.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

constexpr int32_t MTHD = 0x4D546864;
constexpr int32_t MTRK = 0x4D54726B;

// The first data position whose percentage of length is percent or more:
// the smallest pos with pos * 100 / length >= percent, for length > 0.
int64_t percentstart(int64_t percent, int32_t length) { return (percent * length + 99) / 100; }

}  // namespace

int16_t MidiReader::readtrack(int16_t track) {
  chunkstart_ = pos_;
  if (abort_) return 0;
  trackend_ = false;
  ticks_ = 0;
  timeremainder_ = 0;
  timems_ = 0;
  runningstatus_ = -1;
  eventstart_ = pos_;
  skipotherchunks();
  if (read32() != MTRK) {
    error("missing midi track MTrk");
    return 0;
  }
  chunklength_ = static_cast<uint32_t>(read32());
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
    const int32_t length = midilength();
    // The positions [low, high) that give the percentage last computed,
    // known: while pos_ stays within them and percent_ is known, the
    // percentage is the same and needs no division.
    int16_t known = -1;
    int64_t low = 0;
    int64_t high = 0;
    while (!trackend_ && pos_ < end) {
      if (length > 0 && !(percent_ == known && pos_ >= low && pos_ < high)) {
        // 64-bit intermediate: pos_ * 100 does not fit 32 bits for large files.
        // A meta event's declared length can move pos_ past the data; the
        // next read fails there, and the percentage stays at 100.
        int64_t scaled = static_cast<int64_t>(pos_) * 100 / length;
        int16_t percent = static_cast<int16_t>(scaled > 100 ? 100 : scaled);
        known = percent;
        low = percent >= 0 ? percentstart(percent, length) : 0;
        high = percent < 0 ? 0 : percent < 100 ? percentstart(percent + 1, length) : INT64_MAX;
        if (percent != percent_) {
          percent_ = percent;
          progress(percent);
        }
      }
      // Every delta is delivered and timed, however long: advancetime()
      // reports a large pause and the track goes on after it.
      int32_t delta = readvar();
      deltatime(delta);
      if (abort_) return 0;
      // Ticks wrap like unsigned 32-bit values instead of overflowing.
      ticks_ = static_cast<int32_t>(static_cast<uint32_t>(ticks_) + static_cast<uint32_t>(delta));
      // A delta of 0 leaves the time as it is: no call for it. A delta that
      // reaches the next tempo change of the first track (later tracks of a
      // format 1 file only; nexttempotick_ is UINT32_MAX otherwise) is timed
      // piece by piece through the map.
      if (delta != 0) {
        if (static_cast<uint32_t>(ticks_) < nexttempotick_) {
          advancetime(static_cast<uint32_t>(delta), timems_, timeremainder_);
        } else {
          followtempo(static_cast<uint32_t>(delta));
        }
      }
      int16_t used = readevent(end);
      if (used <= 0) {
        trackend_ = false;
        temporecord_ = false;
        return 0;
      }
      if (abort_) return 0;
    }
    temporecord_ = false;
    nexttempotick_ = UINT32_MAX;
  }
  trackend_ = false;
  seek(end);
  eventstart_ = pos_;
  trackend(track);
  return 1;
}

int16_t MidiReader::scanchannel(uint32_t length) {
  if (options_ & SKIPEVENTS) return NOCHANNEL;
  uint16_t n = windowat(pos_);
  if (length < n) n = static_cast<uint16_t>(length);
  // Loads the window that the event loop reads first.
  if (!peek(n)) return NOCHANNEL;
  const int32_t end = addposition(pos_, n);
  const int32_t start = pos_;
  int16_t channel = NOCHANNEL;
  int16_t running = -1;
  // Every read is followed by a test of abort_: the scan ends at its first
  // failed read, so the end of the data is reported once.
  while (pos_ < end) {
    if (const uint8_t* w = ownpeek() ? held(pos_, 0) : nullptr) {
      // When the class keeps the reader's peek(), which would give the same
      // bytes, the delta times and channel messages that the window holds
      // are passed over in one go, up to the first other event.
      const int64_t windowend = static_cast<int64_t>(bufstart_) + buffill_;
      // Room for the longest such event (a 4-byte delta, status and 2 data
      // bytes), and the scan's end, where no further event starts.
      const int64_t last = (windowend < length_ ? windowend : length_) - pos_ - 7;
      const int64_t stop = static_cast<int64_t>(end) - pos_;
      int64_t i = 0;
      bool multichannel = false;
      while (i < last && i < stop) {
        int64_t e = i;
        while (e < i + 3 && (w[e] & 0x80)) ++e;  // the delta's last byte
        ++e;
        int16_t status;
        if (w[e] >= 0x80 && w[e] < 0xF0) {
          status = w[e++];
        } else if (w[e] < 0x80 && running >= 0) {
          status = running;
        } else {
          break;
        }
        const uint8_t kind = static_cast<uint8_t>(status & 0xF0);
        i = e + (kind == 0xC0 || kind == 0xD0 ? 1 : 2);
        running = status;
        const int16_t k = status & 0x0F;
        if (channel == NOCHANNEL) {
          channel = k;
        } else if (channel != k) {
          channel = MULTICHANNEL;
          multichannel = true;
          break;
        }
      }
      pos_ = static_cast<int32_t>(pos_ + i);
      if (multichannel || pos_ >= end) break;
    }
    int16_t k = -1;
    readvar();
    if (abort_) break;
    // A channel message that the window holds is passed over at once when
    // the class keeps the reader's peek(), which would give the same bytes.
    const uint8_t* q = ownpeek() ? held(pos_, 3) : nullptr;
    if (q && (q[0] >= 0x80 ? q[0] < 0xF0 : running >= 0)) {
      const bool isrunning = q[0] < 0x80;
      const int16_t status = isrunning ? running : q[0];
      const uint8_t kind = static_cast<uint8_t>(status & 0xF0);
      pos_ += (isrunning ? 0 : 1) + (kind == 0xC0 || kind == 0xD0 ? 1 : 2);
      k = status & 0x0F;
      running = status;
    } else {
      int16_t status;
      const uint8_t* p = peek(1);
      if (p && *p < 0x80 && running >= 0) {
        status = running;
      } else {
        status = readbyte();
        if (status < 0x80) break;  // no byte left, or a data byte without status
      }
      if (status < 0xF0) {
        uint8_t kind = static_cast<uint8_t>(status & 0xF0);
        if (kind == 0xC0 || kind == 0xD0) {
          readbyte();
        } else {
          take(2);
        }
        if (abort_) break;
        k = status & 0x0F;
        running = status;
      } else if (status == 0xF0 || status == 0xF7) {
        // Framed as the decoder frames it: by the declared length up to the
        // chunk's end, or by the search for F7 within the scanned part. An F7
        // packet that its length does not frame ends the scan.
        const int32_t chunkend = addposition(start, length);  // at most the largest position
        const int32_t datalength = framesysex(status, chunkend - pos_, end - pos_);
        if (abort_ || datalength < 0 || (status == 0xF7 && !sysexframed_)) break;
        if (datalength == 0 && !sysexframed_) break;
        if (!skip(datalength)) break;
      } else if (status == 0xF2) {
        take(2);
      } else if (status == 0xF3) {
        readbyte();
      } else if (status == 0xFF) {
        readbyte();
        if (abort_) break;
        int32_t datalength = readvar();
        if (abort_) break;
        skip(datalength);  // a failed skip leaves the data to be scanned as events
      } else if (status != 0xF6 && status != 0xF8 && status != 0xFA && status != 0xFB &&
                 status != 0xFC && status != 0xFE) {
        break;  // F1, F4, F5, F9, FD
      }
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
  seek(start);
  return channel;
}

int32_t MidiReader::seektrack(int16_t track) {
  if (track <= 0) return -1;
  if (findheader() < 0 || read32() != MTHD) return -1;
  uint32_t headerlength = static_cast<uint32_t>(read32());
  int32_t headerstart = pos_ - 8;
  format_ = read16();
  ntracks_ = read16();
  unitsperbeat_ = read16();
  timedivisor_ = static_cast<int32_t>(unitsperbeat_) * 1000;
  tempo_ = 500000;
  // The tempo map is recorded anew from this file's first track.
  tempocount_ = 0;
  tempomore_ = false;
  seek(addposition(headerstart, static_cast<int64_t>(headerlength) + 8));
  if (ntracks_ < track) return -1;
  for (track_ = 1; track_ < track; ++track_) {
    skipotherchunks();
    if (read32() != MTRK) return -1;
    uint32_t length = static_cast<uint32_t>(read32());
    seek(addposition(pos_, length));
  }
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
    const uint32_t length = (static_cast<uint32_t>(p[4]) << 24) |
                            (static_cast<uint32_t>(p[5]) << 16) |
                            (static_cast<uint32_t>(p[6]) << 8) | p[7];
    const int64_t next = static_cast<int64_t>(pos_) + 8 + length;
    if (next > midilength()) return;  // a length that does not fit the file
    seek(static_cast<int32_t>(next));
    chunkstart_ = pos_;
    eventstart_ = pos_;
  }
}

}  // namespace tonvia
