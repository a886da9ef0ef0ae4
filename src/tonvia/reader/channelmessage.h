// A channel message whose data bytes have been taken: the validity warnings
// and the callback. Shared by the event decoder and the track loop, which
// takes it in, since most events are channel messages.
#ifndef TONVIA_CHANNELMESSAGE_H
#define TONVIA_CHANNELMESSAGE_H

#include <cstdint>

#include "tonvia/reader.h"

namespace tonvia {

// lsb + 128 * msb of two data bytes, in 16 bits without masking: bytes of
// 0x80 and above give values beyond 16383, which wrap like 16-bit values.
inline int16_t combine14(const uint8_t* data) {
  return static_cast<int16_t>(static_cast<int32_t>(data[0]) + 128 * static_cast<int32_t>(data[1]));
}

// Taken into its callers where the compiler allows it to be asked (an
// attribute other compilers pass over): a call of its own per event costs
// about as much as its work.
#if defined(__GNUC__)
#define TONVIA_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define TONVIA_ALWAYS_INLINE inline
#endif

// rawevent() is not called where the class keeps the reader's own, which
// does nothing.
TONVIA_ALWAYS_INLINE void MidiReader::channelmessage(int16_t status, const uint8_t* data,
                                                     uint16_t count) {
  const int16_t channel = status & 0x0F;
  const uint8_t kind = static_cast<uint8_t>(status & 0xF0);
  const int16_t first = data[0];
  const int16_t second = count == 2 ? data[1] : 0;
  switch (kind) {
    case 0x80:
    case 0x90:
      if (first >= 128) warning("invalid note value used");
      if (second >= 128) warning("invalid note velocity used");
      if (options_ & COUNTNOTES) ++notecounts_[countslot(static_cast<uint32_t>(status), second)];
      if (options_ & RAWNOTES) {
        if (!(kept_ & KEEPSRAWEVENT)) rawevent(status, count, data);
      } else if (kind == 0x80 || second == 0) {
        noteoff(channel, first, second);
      } else {
        noteon(channel, first, second);
      }
      break;
    case 0xA0:
      if (options_ & RAWKEYPRESSURE) {
        if (!(kept_ & KEEPSRAWEVENT)) rawevent(status, count, data);
      } else {
        keypressure(channel, first, second);
      }
      break;
    case 0xB0:
      if (second >= 128) warning("invalid control value used");
      if ((options_ & RAWCONTROLLERS) || ownraw(channel, first)) {
        if (!(kept_ & KEEPSRAWEVENT)) rawevent(status, count, data);
      } else {
        readcontroller(status, first, second);
      }
      break;
    case 0xC0:
      if (first >= 128) warning("invalid program used");
      if (options_ & RAWPROGRAMS) {
        if (!(kept_ & KEEPSRAWEVENT)) rawevent(status, count, data);
      } else {
        programchange(channel, first);
      }
      break;
    case 0xD0:
      if (options_ & RAWCHANNELPRESSURE) {
        if (!(kept_ & KEEPSRAWEVENT)) rawevent(status, count, data);
      } else {
        channelpressure(channel, first);
      }
      break;
    default:  // 0xE0
      if (options_ & RAWPITCHBEND) {
        if (!(kept_ & KEEPSRAWEVENT)) rawevent(status, count, data);
      } else {
        pitchbend(channel, combine14(data));
      }
      break;
  }
}

}  // namespace tonvia

#endif
