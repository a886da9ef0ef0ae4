// Event decoding: the entry with running status, channel messages with their
// validity warnings, the controller dispatch and the system common and
// real-time messages. Meta events and system exclusive have files of their
// own.
#include <cstdio>

#include "channelmessage.h"
#include "statustable.h"
#include "tonvia/reader.h"

namespace tonvia {

namespace {

// Controller numbers by the name of their operation.
struct Controller {
  enum : int16_t {
#define TONVIA_CONTROLLER(name, number) name = number,
    TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER
  };
};

// The result is positive for every decoded event; longer events are
// reported as 32767 bytes.
int16_t eventresult(int32_t start, int32_t end) {
  int64_t used = static_cast<int64_t>(end) - start;
  if (used > INT16_MAX) return INT16_MAX;
  if (used < 1) return 1;
  return static_cast<int16_t>(used);
}

}  // namespace

int16_t MidiReader::readevent(int32_t chunkend) {
  if (abort_) return 0;
  eventstart_ = pos_;
  if (kept_ & KEEPSPEEK) {
    // A channel message that the window holds is taken at once; peek()
    // would give the same bytes one request at a time.
    if (const uint8_t* q = held(pos_, 3)) {
      const bool running = q[0] < 0x80 && runningstatus_ >= 0;
      const int16_t status = running ? runningstatus_ : q[0];
      if (statusinfo(status).kind == StatusKind::CHANNEL) {
        const uint16_t count = channeldatabytes(status);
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
  switch (statusinfo(status).kind) {
    case StatusKind::DATA: {
      char message[40];
      std::snprintf(message, sizeof message, "illegal midi command %02X",
                    static_cast<unsigned>(status));
      error(message);
      return 0;
    }
    case StatusKind::CHANNEL: done = readchannelevent(status); break;
    case StatusKind::SYSEX: done = readsysexevent(status, chunkend); break;
    case StatusKind::META: done = readmetaevent(chunkend); break;
    default: done = readsystemevent(status); break;
  }
  if (!done) return 0;
  return eventresult(eventstart_, pos_);
}

int16_t MidiReader::readchannelevent(int16_t status) {
  const uint16_t count = channeldatabytes(status);
  const uint8_t* data = take(count);
  if (!data) return 0;
  runningstatus_ = status;
  channelmessage(status, data, count);
  return 1;
}

void MidiReader::readcontroller(int16_t status, int16_t controller, int16_t value) {
  const int16_t channel = status & 0x0F;
  if (options_ & ALLCONTROLLERS) {
    controlchange(channel, controller, value);
    return;
  }
  // Registered parameter 0/0 with its data entry, each with a zero delta time
  // and the status written out, is taken as one pitch-bend-range setting.
  if (controller == Controller::rpnmsb && value == 0) {
    const uint8_t* next = peek(8);
    if (next && next[0] == 0x00 && next[1] == status && next[2] == Controller::rpnlsb &&
        next[3] == 0x00 && next[4] == 0x00 && next[5] == status &&
        next[6] == Controller::dataentry) {
      const int16_t semitones = next[7];
      take(8);
      pitchbendrange(channel, semitones);
      return;
    }
  }
  switch (controller) {
#define TONVIA_CONTROLLER(name, number) \
  case number: name(channel, value); break;
    TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER
    default: controlchange(channel, controller, value); break;
  }
}

int16_t MidiReader::readsystemevent(int16_t status) {
  const bool raw = (options_ & RAWSYSTEM) != 0;
  const StatusInfo info = statusinfo(status);
  switch (info.kind) {
    case StatusKind::COMMON: {
      const uint8_t* data = take(info.length);
      if (!data) return 0;
      if (raw) {
        rawevent(status, info.length, data);
      } else if (status == 0xF2) {
        songposition(combine14(data));
      } else {
        songselect(data[0]);
      }
      return 1;
    }
    case StatusKind::REALTIME:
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
