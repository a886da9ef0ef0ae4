// Meta events (status FF): raw forms, long data, and the interpretation of
// each known type.
#include <cstdio>

#include "tonvia/reader.h"

namespace tonvia {

namespace {

// Names of the text types 1 to 7; types 8 to 15 have none.
const char* const TEXTKINDS[8] = {nullptr,      "text",  "copyright", "trackname",
                                  "instrument", "lyric", "marker",    "cuepoint"};

// 2 to the power dd as a 16-bit value: 1 << 15 reads as -32768, and powers
// of 16 and more do not fit at all and give 0.
int16_t denominator(int16_t dd) {
  if (dd >= 16) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(1u << dd));
}

}  // namespace

int16_t MidiReader::readmetaevent(int32_t chunkend) {
  const int16_t type = readbyte();
  if (type < 0) return 0;
  const int32_t length = readvar();
  if (abort_) return 0;
  const int32_t start = pos_;
  // Where the event ends as declared; decoding always resumes there.
  const int32_t next = addposition(start, length);

  if (options_ & RAWSYSTEM) {
    // Type byte, length field and data together.
    const int32_t rawstart = start - varlength_ - 1;
    const int32_t rawlength = length + varlength_ + 1;
    seek(rawstart);
    if (fits(rawstart, rawlength, false)) {
      const uint8_t* data = take(static_cast<uint16_t>(rawlength));
      if (!data) return 0;
      rawevent(0xFF, static_cast<int16_t>(rawlength), data);
    } else if (FILE* data = openlong(rawstart, rawlength)) {
      rawlongevent(0xFF, data, rawstart, rawlength);
      closelong(data);
    }
  } else if ((options_ & RAWMETA) && type != 0x2F) {
    if (fits(start, length, true)) {
      const uint8_t* data = take(static_cast<uint16_t>(length));
      metaevent(type, static_cast<int16_t>(length), data);
    } else if (FILE* data = openlong(start, length)) {
      longmetaevent(type, data, start, length);
      closelong(data);
    }
  } else if (!fits(start, length, false)) {
    if (FILE* data = openlong(start, length)) {
      longmetaevent(type, data, start, length);
      closelong(data);
    }
  } else {
    // The data are in the buffer from here on, at most 32767 bytes.
    const uint16_t count = static_cast<uint16_t>(length);
    bool generic = false;
    switch (type) {
      case 0x00:
        if (length == 2) {
          sequencenumber(read16());
        } else {
          generic = true;
        }
        break;
      case 0x20:
        if (length == 1) {
          channelprefix(readbyte());
        } else {
          generic = true;
        }
        break;
      case 0x21:
        if (length == 1) {
          portprefix(readbyte());
        } else {
          generic = true;
        }
        break;
      case 0x2F:
        if (pos_ < chunkend) {
          char message[80];
          std::snprintf(message, sizeof message, "%ld bytes garbage at end of track %d",
                        static_cast<long>(chunkend - pos_), static_cast<int>(tracknumber()));
          warning(message);
        }
        endoftrack();
        break;
      case 0x51: {
        // Always the three bytes after the length field, whatever the length.
        const int32_t microseconds = read24();
        if (abort_) return 0;  // the data ended: reported, no tempo
        tempo_ = microseconds;
        if (temporecord_) recordtempo(microseconds);  // the first track's tempo map
        tempo(microseconds);
        break;
      }
      case 0x54:
        if (length == 5) {
          const uint8_t* b = take(5);
          if (!b) return 0;
          smpteoffset(b[0] >> 5, b[0] & 0x1F, b[1], b[2], b[3], b[4]);
        } else {
          generic = true;
        }
        break;
      case 0x58:
        if (length == 4) {
          const int16_t nn = readbyte();
          const int16_t dd = readbyte();
          const int16_t cc = readbyte();
          const int16_t bb = readbyte();
          timesignature(nn, denominator(dd), cc, bb);
        } else {
          generic = true;
        }
        break;
      case 0x59:
        if (length == 2) {
          const uint8_t* b = take(2);
          if (!b) return 0;
          const int16_t sf = static_cast<int8_t>(b[0]);
          const int16_t mi = static_cast<int8_t>(b[1]);
          if (sf >= -7 && sf <= 7 && mi >= 0 && mi <= 1) {
            keysignature(sf, mi);
          } else {
            metaevent(0x59, 2, b);
          }
        } else {
          generic = true;
        }
        break;
      default:
        if (type >= 0x01 && type <= 0x0F) {
          textevent(type, static_cast<int16_t>(length), type <= 7 ? TEXTKINDS[type] : nullptr,
                    take(count));
        } else {
          generic = true;
        }
        break;
    }
    if (generic) metaevent(type, static_cast<int16_t>(length), take(count));
  }
  seek(next);
  return 1;
}

}  // namespace tonvia
