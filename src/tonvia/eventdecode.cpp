// Event decoding: the entry with running status, channel messages with their
// validity warnings, the controller dispatch and the system common and
// real-time messages. Meta events and system exclusive have files of their
// own.
#include <cstdio>

#include "tonvia/reader.h"

namespace tonvia {

namespace {

// The result is positive for every decoded event; longer events are
// reported as 32767 bytes.
int16_t eventresult(int32_t start, int32_t end) {
  int64_t used = static_cast<int64_t>(end) - start;
  if (used > INT16_MAX) return INT16_MAX;
  if (used < 1) return 1;
  return static_cast<int16_t>(used);
}

// lsb + 128 * msb of two data bytes, in 16 bits without masking: bytes of
// 0x80 and above give values beyond 16383, which wrap like 16-bit values.
int16_t combine14(const uint8_t* data) {
  return static_cast<int16_t>(static_cast<int32_t>(data[0]) + 128 * static_cast<int32_t>(data[1]));
}

// Data bytes of a channel message: one for a program change or channel
// pressure, two for the others.
uint16_t databytes(int16_t status) {
  const int16_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

int16_t MidiReader::readevent(int32_t chunkend) {
  if (abort_) return 0;
  eventstart_ = pos_;
  if (ownpeek()) {
    // A channel message that the window holds is taken at once; peek()
    // would give the same bytes one request at a time.
    if (const uint8_t* q = held(pos_, 3)) {
      const bool running = q[0] < 0x80 && runningstatus_ >= 0;
      const int16_t status = running ? runningstatus_ : q[0];
      if (status >= 0x80 && status < 0xF0) {
        const uint16_t count = databytes(status);
        pos_ += (running ? 0 : 1) + count;  // the window ends within the data
        runningstatus_ = status;
        channelmessage(status, running ? q : q + 1, count);
        return eventresult(eventstart_, pos_);
      }
    }
  }
  int16_t status;
  const uint8_t* p = peek(1);
  if (p && *p < 0x80 && runningstatus_ >= 0) {
    status = runningstatus_;  // the byte stays unread: it is the first data byte
  } else {
    status = readbyte();
    if (status < 0) return 0;
  }
  int16_t done;
  if (status < 0x80) {
    char message[40];
    std::snprintf(message, sizeof message, "illegal midi command %02X",
                  static_cast<unsigned>(status));
    error(message);
    return 0;
  } else if (status < 0xF0) {
    done = readchannelevent(status);
  } else if (status == 0xF0 || status == 0xF7) {
    done = readsysexevent(status, chunkend);
  } else if (status == 0xFF) {
    done = readmetaevent(chunkend);
  } else {
    done = readsystemevent(status);
  }
  if (!done) return 0;
  return eventresult(eventstart_, pos_);
}

int16_t MidiReader::readchannelevent(int16_t status) {
  const uint16_t count = databytes(status);
  const uint8_t* data = take(count);
  if (!data) return 0;
  runningstatus_ = status;
  channelmessage(status, data, count);
  return 1;
}

// Called for most events and from readevent() only: taken into it, which
// saves a call per event.
[[gnu::always_inline]] inline void MidiReader::channelmessage(int16_t status, const uint8_t* data,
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
      if (options_ & RAWNOTES) {
        rawevent(status, count, data);
      } else if (kind == 0x80 || second == 0) {
        noteoff(channel, first, second);
      } else {
        noteon(channel, first, second);
      }
      break;
    case 0xA0:
      if (options_ & RAWKEYPRESSURE) {
        rawevent(status, count, data);
      } else {
        keypressure(channel, first, second);
      }
      break;
    case 0xB0:
      if (second >= 128) warning("invalid control value used");
      if (options_ & RAWCONTROLLERS) {
        rawevent(status, count, data);
      } else {
        readcontroller(status, first, second);
      }
      break;
    case 0xC0:
      if (first >= 128) warning("invalid program used");
      if (options_ & RAWPROGRAMS) {
        rawevent(status, count, data);
      } else {
        programchange(channel, first);
      }
      break;
    case 0xD0:
      if (options_ & RAWCHANNELPRESSURE) {
        rawevent(status, count, data);
      } else {
        channelpressure(channel, first);
      }
      break;
    default:  // 0xE0
      if (options_ & RAWPITCHBEND) {
        rawevent(status, count, data);
      } else {
        pitchbend(channel, combine14(data));
      }
      break;
  }
}

void MidiReader::readcontroller(int16_t status, int16_t controller, int16_t value) {
  const int16_t channel = status & 0x0F;
  if (options_ & ALLCONTROLLERS) {
    controlchange(channel, controller, value);
    return;
  }
  switch (controller) {
    case 0: bankselect(channel, value); break;
    case 1: modulation(channel, value); break;
    case 2: breath(channel, value); break;
    case 4: foot(channel, value); break;
    case 5: portamentotime(channel, value); break;
    case 6: dataentry(channel, value); break;
    case 7: volume(channel, value); break;
    case 10: balance(channel, value); break;
    case 11: expression(channel, value); break;
    case 32: bankselectlsb(channel, value); break;
    case 64: sustain(channel, value); break;
    case 91: reverb(channel, value); break;
    case 93: chorus(channel, value); break;
    case 96: dataincrement(channel, value); break;
    case 97: datadecrement(channel, value); break;
    case 100: rpnlsb(channel, value); break;
    case 101: {
      // Registered parameter 0/0 with its data entry, each with a zero delta
      // time and the status written out, is taken as one pitch-bend-range
      // setting.
      if (value == 0) {
        const uint8_t* next = peek(8);
        if (next && next[0] == 0x00 && next[1] == status && next[2] == 0x64 && next[3] == 0x00 &&
            next[4] == 0x00 && next[5] == status && next[6] == 0x06) {
          const int16_t semitones = next[7];
          take(8);
          pitchbendrange(channel, semitones);
          break;
        }
      }
      rpnmsb(channel, value);
      break;
    }
    default: controlchange(channel, controller, value); break;
  }
}

int16_t MidiReader::readsystemevent(int16_t status) {
  const bool raw = (options_ & RAWSYSTEM) != 0;
  switch (status) {
    case 0xF2: {
      const uint8_t* data = take(2);
      if (!data) return 0;
      if (raw) {
        rawevent(status, 2, data);
      } else {
        songposition(combine14(data));
      }
      return 1;
    }
    case 0xF3: {
      const uint8_t* data = take(1);
      if (!data) return 0;
      if (raw) {
        rawevent(status, 1, data);
      } else {
        songselect(data[0]);
      }
      return 1;
    }
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
      if (raw) {
        rawevent(status, 0, nullptr);
        return 1;
      }
      switch (status) {
        case 0xF6: tunerequest(); break;
        case 0xF8: timingclock(); break;
        case 0xFA: startsong(); break;
        case 0xFB: continuesong(); break;
        case 0xFC: stopsong(); break;
        default: activesensing(); break;
      }
      return 1;
    default: {  // F1, F4, F5, F9, FD
      char message[40];
      std::snprintf(message, sizeof message, "unexpected command byte %02X",
                    static_cast<unsigned>(status));
      error(message);
      return 0;
    }
  }
}

}  // namespace tonvia
