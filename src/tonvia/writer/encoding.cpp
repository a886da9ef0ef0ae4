// MidiWriter: delta times, variable-length quantities, running status, and
// the channel, system common and real-time messages.
#include <cstdint>

#include "tonvia/check.h"
#include "tonvia/writer.h"

namespace tonvia {

int16_t userunningstatus = 1;

namespace {

constexpr uint32_t LARGEPAUSE = 0x01000000;  // 2^24 ticks in one deltatime()
constexpr uint32_t MAXVAR = 0x0FFFFFFF;      // largest 4-byte variable-length quantity

// An empty text meta event after its delta: carries time that one delta
// cannot hold, and changes nothing else in the track.
void fillerbody(MidiWriter& w) {
  w.writestatus(0xFF);
  w.writebyte(0x01);
  w.writebyte(0x00);
}

}  // namespace

void MidiWriter::largepause(uint32_t /*ticks*/) { warning("generating unrealistic large pause"); }

void MidiWriter::deltatime(uint32_t ticks) {
  if (ticks >= LARGEPAUSE) largepause(ticks);
  // The sum would not fit 32 bits: the pending time goes out now as filler
  // events, so that no tick is lost.
  if (ticks > UINT32_MAX - delta_) {
    writedelta();
    fillerbody(*this);
  }
  delta_ += ticks;
}

void MidiWriter::writevar(uint32_t value) {
  uint8_t bytes[4];
  int first = 3;
  bytes[3] = static_cast<uint8_t>(value & 0x7F);
  value >>= 7;
  while (value != 0 && first > 0) {
    --first;
    bytes[first] = static_cast<uint8_t>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  writebytes(static_cast<uint16_t>(4 - first), bytes + first);
}

void MidiWriter::writedelta() {
  while (delta_ > MAXVAR) {
    writevar(MAXVAR);
    fillerbody(*this);
    delta_ -= MAXVAR;
  }
  writevar(delta_);
  delta_ = 0;
}

// A first data byte with bit 7 set would be read back as a status byte if
// running status left the real one out, so the next status is written.
void MidiWriter::keepstatusbefore(int16_t first) {
  if ((first & 0x80) != 0) runningstatus_ = -1;
}

void MidiWriter::writestatus(int16_t code) {
  TONVIA_CHECK(code >= 0x80);
  if (userunningstatus_ == 0 || code != runningstatus_ || code > 0x9F) writebyte(code);
  runningstatus_ = code;
}

void MidiWriter::endoftrack() {
  if (endoftrack_) return;
  endoftrack_ = 1;
  writedelta();
  writestatus(0xFF);
  writebyte(0x2F);
  writebyte(0x00);
}

// Channel messages.

void MidiWriter::channelmessage(int16_t kind, int16_t channel, uint16_t count, int16_t first,
                                int16_t second) {
  keepstatusbefore(first);
  writestatus(static_cast<int16_t>(kind + channel));
  const uint8_t data[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
  writebytes(count, data);
}

void MidiWriter::noteoff(int16_t channel, int16_t note, int16_t velocity) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  // Velocity 0 after a note-on is sent as a note-on, which running status
  // can then shorten. Decided after the delta, whose filler events (for
  // very long pauses) change the last status.
  const bool afternoteon = runningstatus_ >= 0 && (runningstatus_ >> 4) == 0x9;
  channelmessage(velocity == 0 && afternoteon ? 0x90 : 0x80, channel, 2, note, velocity);
}

void MidiWriter::noteon(int16_t channel, int16_t note, int16_t velocity) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  channelmessage(0x90, channel, 2, note, velocity);
}

void MidiWriter::keypressure(int16_t channel, int16_t note, int16_t pressure) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  channelmessage(0xA0, channel, 2, note, pressure);
}

void MidiWriter::controlchange(int16_t channel, int16_t controller, int16_t value) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  channelmessage(0xB0, channel, 2, controller, value);
}

void MidiWriter::programchange(int16_t channel, int16_t program) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  channelmessage(0xC0, channel, 1, program, 0);
}

void MidiWriter::channelpressure(int16_t channel, int16_t pressure) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  channelmessage(0xD0, channel, 1, pressure, 0);
}

void MidiWriter::pitchbend(int16_t channel, int16_t value) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  writedelta();
  const uint16_t bits = static_cast<uint16_t>(value);
  channelmessage(0xE0, channel, 2, static_cast<int16_t>(bits & 0x7F),
                 static_cast<int16_t>((bits >> 7) & 0x7F));
}

// Named controllers, each one control change of its number.

#define TONVIA_CONTROLLER(name, number) \
  void MidiWriter::name(int16_t channel, int16_t value) { controlchange(channel, number, value); }
TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER

// Registered parameter 0 (pitch bend sensitivity); the pending delta goes in
// front of the first of the three control changes.
void MidiWriter::pitchbendrange(int16_t channel, int16_t semitones) {
  rpnmsb(channel, 0);
  rpnlsb(channel, 0);
  dataentry(channel, semitones);
}

// System common and real-time messages.

void MidiWriter::songposition(uint16_t beats) {
  writedelta();
  writestatus(0xF2);
  writebyte(static_cast<int16_t>(beats & 0x7F));
  writebyte(static_cast<int16_t>((beats >> 7) & 0x7F));
}

void MidiWriter::songselect(int16_t song) {
  writedelta();
  writestatus(0xF3);
  writebyte(song);
}

namespace {

void systembyte(MidiWriter& w, int16_t status) {
  w.writedelta();
  w.writestatus(status);
}

}  // namespace

void MidiWriter::tunerequest() { systembyte(*this, 0xF6); }
void MidiWriter::timingclock() { systembyte(*this, 0xF8); }
void MidiWriter::startsong() { systembyte(*this, 0xFA); }
void MidiWriter::continuesong() { systembyte(*this, 0xFB); }
void MidiWriter::stopsong() { systembyte(*this, 0xFC); }
void MidiWriter::activesensing() { systembyte(*this, 0xFE); }

}  // namespace tonvia
