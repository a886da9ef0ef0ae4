// System exclusive events (status F0 or F7): finding the end of the data,
// recognising the four reset messages, long messages left in the file.
#include "tonvia/reader.h"
#include "tonvia/sysex.h"

namespace tonvia {

namespace {

// The length field of a system exclusive packet at q, of which n bytes are
// there: a variable-length quantity complete within its four bytes. The
// bytes of the field, 0 when it is not complete there; its value in length.
int32_t lengthfield(const uint8_t* q, int32_t n, int32_t& length) {
  length = 0;
  for (int32_t k = 0; k < n && k < 4; ++k) {
    length = length * 128 + (q[k] & 0x7F);
    if (!(q[k] & 0x80)) return k + 1;
  }
  return 0;
}

}  // namespace

int16_t MidiReader::readsysexevent(int16_t status, int32_t chunkend) {
  const int32_t length = framesysex(status, chunkend - pos_, chunkend - pos_);
  if (length < 0) {
    error("end of sysex not found");
    return 0;
  }
  const int32_t start = pos_;
  // Raw events carry the status of the file for packets taken by their
  // declared length; F0 otherwise, as for every message found by the search.
  const int16_t rawstatus = sysexframed_ ? status : 0xF0;
  if (fits(start, length, true) || length == 0) {
    static const uint8_t NODATA = 0;  // what an empty packet points to
    const uint8_t* data = length > 0 ? take(static_cast<uint16_t>(length)) : &NODATA;
    if (!data) return 0;
    const uint16_t count = static_cast<uint16_t>(length);
    if (!(options_ & RAWSYSEX)) {
      // Only a whole message can be a reset message: an F7 packet is part of
      // a divided message or an escape.
      const bool whole = status == 0xF0;
      if (whole && sysexmatch(GMON, data, count)) {
        gmon();
      } else if (whole && sysexmatch(GSRESET, data, count)) {
        gsreset();
      } else if (whole && sysexmatch(GSEXIT, data, count)) {
        gsexit();
      } else if (whole && sysexmatch(XGON, data, count)) {
        xgon();
      } else {
        sysex(static_cast<int16_t>(length), data);
      }
    } else if (options_ & RAWSYSTEM) {
      rawevent(rawstatus, static_cast<int16_t>(length), data);
    } else {
      sysex(static_cast<int16_t>(length), data);
    }
  } else {
    // Too large for the buffer: left in the file, the reader moves past it.
    skip(length);
    if (FILE* data = openlong(start, length)) {
      if (options_ & RAWSYSTEM) {
        rawlongevent(rawstatus, data, start, length);
      } else {
        longsysex(data, start, length);
      }
      closelong(data);
    }
  }
  return 1;
}

int32_t MidiReader::framesysex(int16_t status, int32_t chunkcount, int32_t searchcount) {
  sysexstatus_ = status;
  sysexframed_ = 0;
  const int32_t start = pos_;
  // The declared length: a variable-length quantity complete within its
  // four bytes, whose data fit the chunk. The bytes that locatesysex() looks
  // at are loaded, no more, so that looking at the next event reads no byte
  // twice (and the channel pre-scan stays within its part of the track).
  int32_t n = available(start);
  if (chunkcount < n) n = chunkcount;
  if (searchcount < n) n = searchcount;
  const uint8_t* q = n > 0 ? peek(static_cast<uint16_t>(n)) : nullptr;
  int32_t length = 0;
  const int32_t field = q ? lengthfield(q, n, length) : 0;
  // Complete: its bytes lie within the chunk and within the data.
  const int32_t room = chunkcount < midilength() - start ? chunkcount : midilength() - start;
  if (field > 0 && length <= room - field) {
    const int32_t datastart = start + field;
    // An F7 packet (a continuation or an escape) is its declared bytes,
    // whatever they are; so is an F0 packet that an F7 packet continues.
    bool framed = status == 0xF7;
    // An F0 message whose declared data end on F7 is whole: locatesysex()
    // takes it by its length below.
    const int32_t last = field + length - 1;  // offset of the last data byte
    const bool whole = length > 0 && last < n && q[last] == 0xF7;
    if (!framed && !whole) {
      // The next event: a delta time, then F7 with a length field, before
      // the chunk's end. Within the chunk, so below the largest position.
      const int32_t next = datastart + length;
      const int64_t chunkend = static_cast<int64_t>(start) + chunkcount;
      int32_t m = available(next);
      const int64_t room = chunkend - next;
      if (room < m) m = static_cast<int32_t>(room);
      if (m > 9) m = 9;
      const uint8_t* e = nullptr;
      if (next - start + m <= n) {
        e = q + (next - start);  // in the window just loaded
      } else if (m > 0 && searchcount >= chunkcount) {
        // Beyond the window (a long packet): looked at there. The channel
        // pre-scan, whose search ends before the chunk's end, looks no
        // further than its part of the track.
        seek(next);
        e = peek(static_cast<uint16_t>(m));
      }
      int32_t k = 0;
      while (e && k < m && k < 4 && (e[k] & 0x80)) ++k;
      if (e && k < 4 && k + 1 < m && e[k + 1] == 0xF7) {
        // Only an F7 event that is a packet itself continues this one: its
        // length field complete and its data within the chunk and the data,
        // as the test above frames it. An F7 whose length does not frame it
        // is read by the search, or not at all, and leaves this packet open.
        int32_t packet = 0;
        const int32_t packetfield = lengthfield(e + k + 2, m - (k + 2), packet);
        const int64_t end = chunkend < midilength() ? chunkend : midilength();
        framed =
            packetfield > 0 && static_cast<int64_t>(next) + k + 2 + packetfield + packet <= end;
      }
    }
    if (framed) {
      seek(datastart);
      sysexframed_ = 1;
      return length;
    }
    seek(start);
  }
  // Otherwise an F0 message as before: its stored length when the data end
  // on F7, else everything up to the first F7. A packet of a divided
  // message or an escape whose length field is missing or wrong gets the
  // same search.
  length = locatesysex(searchcount);
  if (length == 0) return -1;
  // The stored length was taken when pos_ stands behind the length field.
  sysexframed_ = pos_ != start;
  return length;
}

int32_t MidiReader::locatesysex(int32_t maxcount) {
  const int32_t start = pos_;
  int32_t n = available(start);
  if (maxcount < n) n = maxcount;
  if (n < 0) n = 0;
  const uint8_t* q = peek(static_cast<uint16_t>(n));
  if (!q) return 0;

  // The stored length, a variable-length quantity of up to four bytes, is
  // trusted when the data it gives end on F7.
  int32_t length = 0;
  int32_t datastart = -1;
  if (n >= 1 && q[0] < 0x80) {
    length = q[0];
    if (length + 1 <= n && q[length] == 0xF7) {
      take(1);
      return length;
    }
    datastart = start + 1;
  } else if (n >= 2 && q[1] < 0x80) {
    length = (q[0] & 0x7F) * 128 + q[1];
    if (length + 2 <= n && q[length + 1] == 0xF7) {
      take(2);
      return length;
    }
    datastart = start + 2;
  } else if (n >= 3 && q[2] < 0x80) {
    length = ((q[0] & 0x7F) << 14) | ((q[1] & 0x7F) << 7) | q[2];
    datastart = start + 3;
  } else if (n >= 4 && q[3] < 0x80) {
    length = ((q[0] & 0x7F) << 21) | ((q[1] & 0x7F) << 14) | ((q[2] & 0x7F) << 7) | q[3];
    datastart = start + 4;
  }
  if (datastart >= 0 && length <= maxcount) {
    // The last data byte may lie beyond the window: look at it alone.
    seek(addposition(datastart, static_cast<int64_t>(length) - 1));
    const uint8_t* last = peek(1);
    if (last && *last == 0xF7) {
      seek(datastart);
      return length;
    }
  }

  // No usable length: everything up to and including the first F7.
  seek(start);
  for (int32_t count = 1; count <= maxcount; ++count) {
    const uint8_t* b = take(1);
    if (!b) break;
    if (*b == 0xF7) {
      seek(start);
      return count;
    }
  }
  seek(start);
  return 0;
}

}  // namespace tonvia
