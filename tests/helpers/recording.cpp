/*
 * Turns the callbacks of a MIDI reader into lines of text that tests can compare. A callback
 * formats its arguments with the small helpers, then passes the line to add(), which appends it to
 * log, or to event(), a virtual step that a subclass can use to extend the line before it gets
 * there. If callbase is set, the base class's version runs afterwards, and callbacks it makes in
 * turn are logged as later lines. The bodies are templates over the reader class, built at the end
 * for two readers.
 */
#include "recording.h"

#include <string>

namespace testing_tonvia {

namespace {

const char HEXDIGITS[] = "0123456789ABCDEF";

// The callbacks' integer types all widen to long here, with the sign kept: an int16_t of -1 prints
// as "-1".
std::string num(long value) { return std::to_string(value); }

// " <length> <bytes as hex>" for a data block.
std::string block(int16_t length, const uint8_t* data) {
  // The length is printed even when it is zero or negative, but then no data follow. The test for
  // length > 0 also guards the cast to size_t, which would turn -1 into a huge count. Two bytes 7E
  // 7F give " 2 7E 7F".
  const std::string out = " " + num(length);
  if (length > 0 && !data) return out + " (null)";
  return length > 0 ? out + hexdata(data, static_cast<size_t>(length)) : out;
}

// Text data with the bytes outside printable ASCII escaped.
std::string textblock(int16_t length, const uint8_t* data) {
  // Empty text gives an empty string, so such a textevent line ends in the blank after its kind.
  if (length > 0 && !data) return "(null)";
  return length > 0 ? textdata(data, static_cast<size_t>(length)) : "";
}

}  // namespace

std::string hexbyte(int value) {
  std::string out;
  // Only the low eight bits count, and the masks keep both indexes within 0 to 15 even for a
  // negative value: 0x7E picks digits 7 and 14, giving "7E", and -1 gives "FF".
  out += HEXDIGITS[(value >> 4) & 15];
  out += HEXDIGITS[value & 15];
  return out;
}

std::string hexdata(const uint8_t* data, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) out += " " + hexbyte(data[k]);
  return out;
}

std::string textdata(const uint8_t* data, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t c = data[k];
    // The backslash is itself printable, so it has to be tested before the range. Unless it is
    // doubled, the four characters \x0A in a text would look the same as a single escaped byte 0A.
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x" + hexbyte(c);
    }
  }
  return out;
}

std::string joinlines(const std::vector<std::string>& lines) {
  std::string out;
  // An empty log gives an empty string, without a line end.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

template <class Base>
std::string Recording<Base>::text() const {
  return joinlines(log);
}

template <class Base>
void Recording<Base>::error(const char* message) {
  // Goes through add(), not event(), so Timed puts no time after the message. The base version is
  // not run even with callbase set.
  add(std::string("error: ") + message);
}
template <class Base>
void Recording<Base>::warning(const char* message) {
  add(std::string("warning: ") + message);
}

// Logs a line through logger (add or event) and, with callbase, runs the
// base implementation with the same arguments.
#define RECORD(logger, line, call) \
  do {                             \
    logger(line);                  \
    if (callbase) Base::call;      \
  } while (0)

// The start of a member's definition.
#define MEMBER          \
  template <class Base> \
  void Recording<Base>

// In RECORD the call is qualified with Base, so it does not dispatch back to this override. The
// line is logged first, which puts a callback ahead of the lines that its base version causes.
MEMBER::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  RECORD(add, "header " + num(format) + " " + num(ntracks) + " " + num(unitsperbeat),
         header(format, ntracks, unitsperbeat));
}
// Logged with add(), as a delta time is not an event: Timed leaves the line without a time.
MEMBER::deltatime(int32_t ticks) { RECORD(add, "deltatime " + num(ticks), deltatime(ticks)); }
// Status 0x90 with the two bytes 3C 40 is logged as "rawevent 90 2 3C 40".
MEMBER::rawevent(int16_t status, int16_t length, const uint8_t* data) {
  RECORD(event, "rawevent " + hexbyte(status) + block(length, data),
         rawevent(status, length, data));
}
// The file pointer goes to the base version but not into the line, as its value can differ from
// run to run and would make equal logs compare unequal.
MEMBER::rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) {
  RECORD(event, "rawlongevent " + hexbyte(status) + " " + num(position) + " " + num(length),
         rawlongevent(status, file, position, length));
}
MEMBER::metaevent(int16_t type, int16_t length, const uint8_t* data) {
  RECORD(event, "metaevent " + hexbyte(type) + block(length, data), metaevent(type, length, data));
}
MEMBER::longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) {
  RECORD(event, "longmetaevent " + hexbyte(type) + " " + num(position) + " " + num(length),
         longmetaevent(type, file, position, length));
}
// The type is decimal here, while metaevent shows it in hex: type 3 is "3" in this line and "03"
// in that one. A null kind becomes "-", so the text still starts after the fourth blank.
MEMBER::textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) {
  RECORD(event,
         "textevent " + num(type) + " " + num(length) + " " + (kind ? kind : "-") + " " +
             textblock(length, data),
         textevent(type, length, kind, data));
}
MEMBER::endoftrack() { RECORD(event, "endoftrack", endoftrack()); }
MEMBER::channelprefix(int16_t channel) {
  RECORD(event, "channelprefix " + num(channel), channelprefix(channel));
}
MEMBER::portprefix(int16_t port) { RECORD(event, "portprefix " + num(port), portprefix(port)); }
MEMBER::sequencenumber(int16_t number) {
  RECORD(event, "sequencenumber " + num(number), sequencenumber(number));
}
MEMBER::smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds, int16_t frames,
                    int16_t subframes) {
  RECORD(event,
         "smpteoffset " + num(rate) + " " + num(hours) + " " + num(minutes) + " " + num(seconds) +
             " " + num(frames) + " " + num(subframes),
         smpteoffset(rate, hours, minutes, seconds, frames, subframes));
}
MEMBER::timesignature(int16_t numerator, int16_t denom, int16_t clocks, int16_t thirtyseconds) {
  RECORD(event,
         "timesignature " + num(numerator) + " " + num(denom) + " " + num(clocks) + " " +
             num(thirtyseconds),
         timesignature(numerator, denom, clocks, thirtyseconds));
}
MEMBER::tempo(int32_t microseconds) {
  RECORD(event, "tempo " + num(microseconds), tempo(microseconds));
}
// A negative sharps keeps its sign, as in "keysignature -3 0".
MEMBER::keysignature(int16_t sharps, int16_t minor) {
  RECORD(event, "keysignature " + num(sharps) + " " + num(minor), keysignature(sharps, minor));
}
MEMBER::programchange(int16_t channel, int16_t program) {
  RECORD(event, "programchange " + num(channel) + " " + num(program),
         programchange(channel, program));
}
MEMBER::controlchange(int16_t channel, int16_t controller, int16_t value) {
  RECORD(event, "controlchange " + num(channel) + " " + num(controller) + " " + num(value),
         controlchange(channel, controller, value));
}

// One name supplies the method, the logged word and the base call, so the three cannot drift
// apart. For CONTROLLER(volume), channel 0 and value 100 give "volume 0 100". It expands to MEMBER
// and RECORD, so both must still be defined where it is used.
#define CONTROLLER(name)                                                              \
  MEMBER::name(int16_t channel, int16_t value) {                                      \
    RECORD(event, #name " " + num(channel) + " " + num(value), name(channel, value)); \
  }
// Each name here needs a matching declaration in recording.h, or the definition does not compile.
CONTROLLER(bankselect)
CONTROLLER(modulation)
CONTROLLER(breath)
CONTROLLER(foot)
CONTROLLER(portamentotime)
CONTROLLER(dataentry)
CONTROLLER(volume)
CONTROLLER(balance)
CONTROLLER(expression)
CONTROLLER(bankselectlsb)
CONTROLLER(sustain)
CONTROLLER(reverb)
CONTROLLER(chorus)
CONTROLLER(dataincrement)
CONTROLLER(datadecrement)
CONTROLLER(rpnlsb)
CONTROLLER(rpnmsb)
#undef CONTROLLER

MEMBER::pitchbendrange(int16_t channel, int16_t semitones) {
  RECORD(event, "pitchbendrange " + num(channel) + " " + num(semitones),
         pitchbendrange(channel, semitones));
}
MEMBER::noteon(int16_t channel, int16_t note, int16_t velocity) {
  RECORD(event, "noteon " + num(channel) + " " + num(note) + " " + num(velocity),
         noteon(channel, note, velocity));
}
MEMBER::noteoff(int16_t channel, int16_t note, int16_t velocity) {
  RECORD(event, "noteoff " + num(channel) + " " + num(note) + " " + num(velocity),
         noteoff(channel, note, velocity));
}
MEMBER::pitchbend(int16_t channel, int16_t value) {
  RECORD(event, "pitchbend " + num(channel) + " " + num(value), pitchbend(channel, value));
}
MEMBER::keypressure(int16_t channel, int16_t note, int16_t pressure) {
  RECORD(event, "keypressure " + num(channel) + " " + num(note) + " " + num(pressure),
         keypressure(channel, note, pressure));
}
MEMBER::channelpressure(int16_t channel, int16_t pressure) {
  RECORD(event, "channelpressure " + num(channel) + " " + num(pressure),
         channelpressure(channel, pressure));
}
MEMBER::songposition(int16_t beats) {
  RECORD(event, "songposition " + num(beats), songposition(beats));
}
// song is a uint8_t, and num() makes it a number; added to the string directly it would go in as a
// character.
MEMBER::songselect(uint8_t song) { RECORD(event, "songselect " + num(song), songselect(song)); }
MEMBER::tunerequest() { RECORD(event, "tunerequest", tunerequest()); }
MEMBER::timingclock() { RECORD(event, "timingclock", timingclock()); }
MEMBER::startsong() { RECORD(event, "startsong", startsong()); }
MEMBER::continuesong() { RECORD(event, "continuesong", continuesong()); }
MEMBER::stopsong() { RECORD(event, "stopsong", stopsong()); }
MEMBER::activesensing() { RECORD(event, "activesensing", activesensing()); }
// No blank follows the name because block() starts with one.
MEMBER::sysex(int16_t length, const uint8_t* data) {
  RECORD(event, "sysex" + block(length, data), sysex(length, data));
}
MEMBER::longsysex(FILE* file, int32_t position, int32_t length) {
  RECORD(event, "longsysex " + num(position) + " " + num(length),
         longsysex(file, position, length));
}
MEMBER::xgon() { RECORD(event, "xgon", xgon()); }
MEMBER::gmon() { RECORD(event, "gmon", gmon()); }
MEMBER::gsreset() { RECORD(event, "gsreset", gsreset()); }
MEMBER::gsexit() { RECORD(event, "gsexit", gsexit()); }
// Like header and deltatime, this goes to add(), so a subclass that extends event lines does not
// touch it.
MEMBER::endoffile() { RECORD(add, "endoffile", endoffile()); }
MEMBER::largepause(int32_t ticks) { RECORD(add, "largepause " + num(ticks), largepause(ticks)); }
MEMBER::progress(int16_t percent) {
  // logprogress affects the log alone: with callbase set, the base version runs in both cases, and
  // it runs once.
  if (logprogress) {
    RECORD(add, "progress " + num(percent), progress(percent));
  } else if (callbase) {
    Base::progress(percent);
  }
}

#undef MEMBER
#undef RECORD

// The member bodies are visible only in this source file, and the header declares these two
// instantiations extern. A recording over another reader class needs its own line here and in the
// header, or the link fails. Instantiating the whole class compiles every member, so the reader
// class must offer all the callbacks as virtual methods with these signatures.
template class Recording<tonvia::MidiReader>;
template class Recording<tonvia::MidiMergeReader>;

}  // namespace testing_tonvia
