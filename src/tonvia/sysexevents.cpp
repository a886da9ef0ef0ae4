// System exclusive events (status F0 or F7): finding the end of the data,
// recognising the four reset messages, long messages left in the file.
#include "readerpos.h"
#include "tonvia/reader.h"
#include "tonvia/sysex.h"

namespace tonvia {

int16_t MidiReader::readsysexevent(int32_t chunkend) {
  const int32_t length = locatesysex(chunkend - pos_);
  if (length == 0) {
    error("end of sysex not found");
    return 0;
  }
  const int32_t start = pos_;
  if (fits(start, length, true)) {
    const uint8_t* data = take(static_cast<uint16_t>(length));
    if (!data) return 0;
    const uint16_t count = static_cast<uint16_t>(length);
    if (!(options_ & RAWSYSEX)) {
      if (sysexmatch(GMON, data, count)) {
        gmon();
      } else if (sysexmatch(GSRESET, data, count)) {
        gsreset();
      } else if (sysexmatch(GSEXIT, data, count)) {
        gsexit();
      } else if (sysexmatch(XGON, data, count)) {
        xgon();
      } else {
        sysex(static_cast<int16_t>(length), data);
      }
    } else if (options_ & RAWSYSTEM) {
      rawevent(0xF0, static_cast<int16_t>(length), data);
    } else {
      sysex(static_cast<int16_t>(length), data);
    }
  } else {
    // Too large for the buffer: left in the file, the reader moves past it.
    skip(length);
    if (inmemory()) {
      toolarge(start, length);
    } else if (options_ & RAWSYSTEM) {
      rawlongevent(0xF0, file(), start, length);
    } else {
      longsysex(file(), start, length);
    }
  }
  return 1;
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
