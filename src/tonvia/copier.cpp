// MidiCopier: every callback of the reader passes its event on to a
// MidiWriter, with channel messages moved or dropped through the channel map.
#include "tonvia/copier.h"

#include "tonvia/check.h"

namespace tonvia {

namespace {

// The power of two of a denominator as the reader delivers it (1 shifted
// left by the stored power, in 16 bits), or -1 when it is none.
int16_t powerofdenom(int16_t denom) {
  const uint16_t value = static_cast<uint16_t>(denom);
  for (int16_t power = 0; power < 16; ++power) {
    if (value == static_cast<uint16_t>(1u << power)) return power;
  }
  return -1;
}

// Output channel of a channel message, or -1 when nothing is to be written.
// The reader delivers channels 0 to 15 only; any other value is handed to
// the writer unchanged, whose own check then refuses it.
int16_t mappedchannel(const MidiWriter* writer, const int16_t* map, int16_t channel) {
  if (!writer) return -1;
  if (channel < 0 || channel >= 16) return channel;
  return map[channel];
}

}  // namespace

MidiCopier::MidiCopier(const char* filename, FILE* file, uint8_t mode)
    : MidiReader(nullptr, nullptr, 0), writer_(nullptr), channelmap_() {
  for (int16_t channel = 0; channel < 16; ++channel) channelmap_[channel] = channel;
  keepsreader<MidiCopier>();
  init(filename, file, mode);
}

MidiCopier::MidiCopier(const uint8_t* data, int32_t length) : MidiCopier(nullptr, nullptr, 0) {
  MidiStream::close();  // the empty stream's local buffer
  openmemory(data, length, 0);
}

MidiCopier::~MidiCopier() = default;

int16_t MidiCopier::init(const char* filename, FILE* file, uint8_t mode) {
  writer_ = nullptr;
  return MidiReader::init(filename, file, mode);
}

void MidiCopier::mapchannel(int16_t channel, int16_t newchannel) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  TONVIA_CHECK(newchannel >= 0 && newchannel < 16);
  channelmap_[channel] = newchannel;
}

void MidiCopier::dropchannel(int16_t channel) {
  TONVIA_CHECK(channel >= 0 && channel < 16);
  channelmap_[channel] = -1;
}

void MidiCopier::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  (void)ntracks;  // finishing the writer patches the count of tracks written
  if (!writer_) return;
  writer_->header(format, 0, unitsperbeat);
  if (chunklength_ <= 6) return;

  // The reader stands right behind the division field. Only bytes that the
  // input holds are copied: a length that runs past the end of the input
  // would otherwise make every further byte an "unexpected end of file"
  // error that ends a read the reader itself completes.
  uint32_t surplus = chunklength_ - 6;
  const int32_t left = midilength() - pos_;
  if (left <= 0) {
    surplus = 0;
  } else if (surplus > static_cast<uint32_t>(left)) {
    surplus = static_cast<uint32_t>(left);
  }
  for (uint32_t i = 0; i < surplus; ++i) writer_->writebyte(readbyte());

  // The output's header length becomes the input's; the writer's header
  // always starts at position 0, so its length field is at position 4. A
  // writer whose stream takes no bytes (made without a file name) has no
  // such field to seek to.
  if (writer_->midilength() < 8) return;
  const int32_t end = writer_->tell();
  writer_->seek(4);
  writer_->write32(static_cast<int32_t>(chunklength_));
  writer_->seek(end);
}

void MidiCopier::trackstart(int16_t track, int32_t length, int16_t channel) {
  (void)track;
  (void)length;
  (void)channel;
  if (writer_) writer_->trackstart();
}

void MidiCopier::trackend(int16_t track) {
  (void)track;
  if (writer_) writer_->trackend();
}

// The ticks of an event that is not written stay pending in the writer, so
// the next event written carries them.
void MidiCopier::deltatime(int32_t ticks) {
  if (writer_) writer_->deltatime(static_cast<uint32_t>(ticks));
}

// A system exclusive packet that the reader framed by its declared length
// (sysexframed_) is written exactly as it stands, F0 or F7: the packets of a
// divided message and escapes keep their bytes. A message that the reader
// found by the search for F7 is written as one closed F0 message: its data
// end on their first F7, so as an F0 packet of exactly these bytes. The
// writer's sysex() and longsysex() are not used for it: they take a leading
// F0 for the message's own status and drop it, while the reader's data start
// behind the status, so a first data byte F0 (a damaged message) belongs to
// the data.
void MidiCopier::rawevent(int16_t status, int16_t length, const uint8_t* data) {
  if (!writer_) return;
  if (status == 0xF0 || status == 0xF7) {
    writer_->sysexpacket(sysexframed_ ? status : 0xF0, static_cast<uint16_t>(length), data);
    return;
  }
  writer_->rawevent(status, static_cast<uint16_t>(length), data);
}

// A raw event is copied byte for byte, length field included. One whose
// bytes run past the end of the input (a meta event whose declared length the
// data do not hold) is left out, its ticks pending: copied as far as the input
// holds it, its length field would claim the events the copy puts after it.
void MidiCopier::rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) {
  if (!writer_ || length > midilength() - position) return;
  if (status == 0xF0 || status == 0xF7) {
    writer_->longsysexpacket(sysexframed_ ? status : 0xF0, file, position, length);
    return;
  }
  writer_->rawlongevent(status, file, position, length);
}

void MidiCopier::metaevent(int16_t type, int16_t length, const uint8_t* data) {
  if (writer_) writer_->metaevent(type, static_cast<uint16_t>(length), data);
}

// A meta event too large for the window. An End of Track is not copied,
// whatever its length, as in endoftrack(). The data are copied as far as the
// input holds them, and the length written is what was copied: a declared
// length that runs past the end of the input would otherwise make the
// following events of the copy part of this event's data.
void MidiCopier::longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) {
  if (!writer_ || type == 0x2F) return;
  const int32_t left = midilength() - position;
  if (length > left) length = left > 0 ? left : 0;
  writer_->longmetaevent(type, file, position, length);
}

void MidiCopier::textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) {
  (void)kind;
  if (writer_) writer_->textevent(type, static_cast<uint16_t>(length), data);
}

// The writer's trackend() writes the End of Track; its ticks stay pending.
void MidiCopier::endoftrack() {}

// A prefix names a channel only for values 0 to 15, which follow the map;
// larger values name no channel the map knows and are copied unchanged.
void MidiCopier::channelprefix(int16_t channel) {
  if (!writer_) return;
  const int16_t value = static_cast<int16_t>(channel & 0xFF);
  if (value < 16) {
    if (channelmap_[value] < 0) return;
    writer_->channelprefix(channelmap_[value]);
  } else {
    writer_->channelprefix(value);
  }
}

void MidiCopier::portprefix(int16_t port) {
  if (writer_) writer_->portprefix(port);
}

void MidiCopier::sequencenumber(int16_t number) {
  if (writer_) writer_->sequencenumber(number);
}

void MidiCopier::smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                             int16_t frames, int16_t subframes) {
  if (writer_) writer_->smpteoffset(rate, hours, minutes, seconds, frames, subframes);
}

// A stored power of 0 to 8 is written by the writer's timesignature(). A
// larger one is a valid byte in a file that the writer's operation cannot
// express; it is written as a plain meta event with the four stored bytes.
// The power is recovered from the denominator while it fits 16 bits; from
// 16 on the denominator reads 0, and the power is taken from the event the
// reader has just decoded (its last 7 bytes, FF 58 04 nn dd cc bb), or, when
// those bytes are not that event, set to 16, the smallest power that reads
// back as the same denominator 0.
void MidiCopier::timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                               int16_t thirtyseconds) {
  if (!writer_) return;
  int16_t power = powerofdenom(denom);
  if (power >= 0 && power <= 8) {
    writer_->timesignature(numerator, denom, clocks, thirtyseconds);
    return;
  }
  uint8_t data[4] = {static_cast<uint8_t>(numerator), 0, static_cast<uint8_t>(clocks),
                     static_cast<uint8_t>(thirtyseconds)};
  if (power < 0) {
    power = 16;
    const int32_t here = pos_;
    if (here >= 7) {
      seek(here - 7);
      const uint8_t* event = peek(7);
      if (event && event[0] == 0xFF && event[1] == 0x58 && event[2] == 0x04 &&
          event[3] == data[0] && event[4] >= 16 && event[5] == data[2] && event[6] == data[3]) {
        power = event[4];
      }
      seek(here);
    }
  }
  data[1] = static_cast<uint8_t>(power);
  writer_->metaevent(0x58, 4, data);
}

// The reader takes the tempo from the three bytes after the length field
// whatever the length, so a tempo event of another length is copied as it
// stands, its declared data with its length (at most what a callback takes,
// as the reader handed it over in memory): written as a tempo of three bytes
// it would lose or gain data, and a copy of it would differ from the copy of
// the same file read through a smaller window. The length field ends where
// the three bytes taken begin; it and the data are looked up again through
// the stream, as the window may have moved on since the field was read.
void MidiCopier::tempo(int32_t microseconds) {
  if (!writer_) return;
  const int32_t start = pos_ - 3;
  int32_t length = 3;
  if (const uint8_t* field = access(start - varlength_, varlength_)) {
    length = 0;
    for (uint8_t k = 0; k < varlength_; ++k) length = length * 128 + (field[k] & 0x7F);
  }
  if (length != 3 && length <= INT16_MAX) {
    if (const uint8_t* data = access(start, static_cast<uint16_t>(length))) {
      writer_->metaevent(0x51, static_cast<uint16_t>(length), data);
      return;
    }
  }
  writer_->tempo(microseconds);
}

void MidiCopier::keysignature(int16_t sharps, int16_t minor) {
  if (writer_) writer_->keysignature(sharps, minor);
}

void MidiCopier::programchange(int16_t channel, int16_t program) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out >= 0) writer_->programchange(out, program);
}

void MidiCopier::controlchange(int16_t channel, int16_t controller, int16_t value) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out >= 0) writer_->controlchange(out, controller, value);
}

// The named controllers, each mapped and passed to the writer's operation of
// the same name. The registered parameter number is not among them: the
// reader's own rpnlsb(), rpnmsb() and pitchbendrange() turn it into the
// control changes above.
#define TONVIA_COPY_CONTROLLER(name, number)                          \
  void MidiCopier::name(int16_t channel, int16_t value) {             \
    const int16_t out = mappedchannel(writer_, channelmap_, channel); \
    if (out >= 0) writer_->name(out, value);                          \
  }

TONVIA_PLAIN_CONTROLLERS(TONVIA_COPY_CONTROLLER)

#undef TONVIA_COPY_CONTROLLER

void MidiCopier::noteon(int16_t channel, int16_t note, int16_t velocity) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out < 0) return;
  writer_->noteon(out, note, velocity);
}

void MidiCopier::noteoff(int16_t channel, int16_t note, int16_t velocity) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out < 0) return;
  writer_->noteoff(out, note, velocity);
}

void MidiCopier::pitchbend(int16_t channel, int16_t value) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out >= 0) writer_->pitchbend(out, value);
}

void MidiCopier::keypressure(int16_t channel, int16_t note, int16_t pressure) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out >= 0) writer_->keypressure(out, note, pressure);
}

void MidiCopier::channelpressure(int16_t channel, int16_t pressure) {
  const int16_t out = mappedchannel(writer_, channelmap_, channel);
  if (out >= 0) writer_->channelpressure(out, pressure);
}

void MidiCopier::songposition(int16_t beats) {
  if (writer_) writer_->songposition(static_cast<uint16_t>(beats));
}

void MidiCopier::songselect(uint8_t song) {
  if (writer_) writer_->songselect(song);
}

void MidiCopier::tunerequest() {
  if (writer_) writer_->tunerequest();
}

void MidiCopier::timingclock() {
  if (writer_) writer_->timingclock();
}

void MidiCopier::startsong() {
  if (writer_) writer_->startsong();
}

void MidiCopier::continuesong() {
  if (writer_) writer_->continuesong();
}

void MidiCopier::stopsong() {
  if (writer_) writer_->stopsong();
}

void MidiCopier::activesensing() {
  if (writer_) writer_->activesensing();
}

// Framed packets exactly, the others closed, as in rawevent().
void MidiCopier::sysex(int16_t length, const uint8_t* data) {
  if (!writer_) return;
  const int16_t status = sysexframed_ ? sysexstatus_ : int16_t{0xF0};
  writer_->sysexpacket(status, static_cast<uint16_t>(length), data);
}

void MidiCopier::longsysex(FILE* file, int32_t position, int32_t length) {
  if (!writer_) return;
  const int16_t status = sysexframed_ ? sysexstatus_ : int16_t{0xF0};
  writer_->longsysexpacket(status, file, position, length);
}

void MidiCopier::xgon() {
  if (writer_) writer_->xgon();
}

void MidiCopier::gmon() {
  if (writer_) writer_->gmon();
}

void MidiCopier::gsreset() {
  if (writer_) writer_->gsreset();
}

void MidiCopier::gsexit() {
  if (writer_) writer_->gsexit();
}

}  // namespace tonvia
