#include "recorder.h"

#include <deque>
#include <string>
#include <utility>

namespace testing_tonvia {

namespace {

using tonvia::MidiReader;

const char HEXDIGITS[] = "0123456789ABCDEF";

std::string hexbyte(int value) {
  std::string out;
  out += HEXDIGITS[(value >> 4) & 15];
  out += HEXDIGITS[value & 15];
  return out;
}

std::string num(long value) { return std::to_string(value); }

// " <length> <bytes as hex>" for a data block.
std::string block(int16_t length, const uint8_t* data) {
  std::string out = " " + num(length);
  if (length > 0 && !data) return out + " (null)";
  for (int16_t k = 0; k < length; ++k) out += " " + hexbyte(data[k]);
  return out;
}

// Text data with the bytes outside printable ASCII escaped.
std::string textblock(int16_t length, const uint8_t* data) {
  if (length > 0 && !data) return "(null)";
  std::string out;
  for (int16_t k = 0; k < length; ++k) {
    uint8_t c = data[k];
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

}  // namespace

Recorder::Recorder(const char* filename, FILE* file, uint8_t mode)
    : MidiReader(filename, file, mode) {}

void Recorder::add(std::string line) { log.push_back(std::move(line)); }

std::string Recorder::text() const { return joinlines(log); }

void Recorder::error(const char* message) { add(std::string("error: ") + message); }
void Recorder::warning(const char* message) { add(std::string("warning: ") + message); }

// Logs a line and, with callbase, runs the base implementation with the same
// arguments.
#define RECORD(line, call)             \
  do {                                 \
    add(line);                         \
    if (callbase) MidiReader::call;    \
  } while (0)

void Recorder::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  RECORD("header " + num(format) + " " + num(ntracks) + " " + num(unitsperbeat),
         header(format, ntracks, unitsperbeat));
}
void Recorder::trackstart(int16_t track, int32_t length, int16_t channel) {
  RECORD("trackstart " + num(track) + " " + num(length) + " " + num(channel),
         trackstart(track, length, channel));
}
void Recorder::trackend(int16_t track) { RECORD("trackend " + num(track), trackend(track)); }
void Recorder::deltatime(int32_t ticks) { RECORD("deltatime " + num(ticks), deltatime(ticks)); }
void Recorder::rawevent(int16_t status, int16_t length, const uint8_t* data) {
  RECORD("rawevent " + hexbyte(status) + block(length, data), rawevent(status, length, data));
}
void Recorder::rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) {
  RECORD("rawlongevent " + hexbyte(status) + " " + num(position) + " " + num(length),
         rawlongevent(status, file, position, length));
}
void Recorder::metaevent(int16_t type, int16_t length, const uint8_t* data) {
  RECORD("metaevent " + hexbyte(type) + block(length, data), metaevent(type, length, data));
}
void Recorder::longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) {
  RECORD("longmetaevent " + hexbyte(type) + " " + num(position) + " " + num(length),
         longmetaevent(type, file, position, length));
}
void Recorder::textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) {
  RECORD("textevent " + num(type) + " " + num(length) + " " + (kind ? kind : "-") + " " +
             textblock(length, data),
         textevent(type, length, kind, data));
}
void Recorder::endoftrack() { RECORD("endoftrack", endoftrack()); }
void Recorder::channelprefix(int16_t channel) {
  RECORD("channelprefix " + num(channel), channelprefix(channel));
}
void Recorder::portprefix(int16_t port) { RECORD("portprefix " + num(port), portprefix(port)); }
void Recorder::sequencenumber(int16_t number) {
  RECORD("sequencenumber " + num(number), sequencenumber(number));
}
void Recorder::smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                           int16_t frames, int16_t subframes) {
  RECORD("smpteoffset " + num(rate) + " " + num(hours) + " " + num(minutes) + " " +
             num(seconds) + " " + num(frames) + " " + num(subframes),
         smpteoffset(rate, hours, minutes, seconds, frames, subframes));
}
void Recorder::timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                             int16_t thirtyseconds) {
  RECORD("timesignature " + num(numerator) + " " + num(denom) + " " + num(clocks) + " " +
             num(thirtyseconds),
         timesignature(numerator, denom, clocks, thirtyseconds));
}
void Recorder::tempo(int32_t microseconds) {
  RECORD("tempo " + num(microseconds), tempo(microseconds));
}
void Recorder::keysignature(int16_t sharps, int16_t minor) {
  RECORD("keysignature " + num(sharps) + " " + num(minor), keysignature(sharps, minor));
}
void Recorder::programchange(int16_t channel, int16_t program) {
  RECORD("programchange " + num(channel) + " " + num(program), programchange(channel, program));
}
void Recorder::controlchange(int16_t channel, int16_t controller, int16_t value) {
  RECORD("controlchange " + num(channel) + " " + num(controller) + " " + num(value),
         controlchange(channel, controller, value));
}

#define CONTROLLER(name)                                                  \
  void Recorder::name(int16_t channel, int16_t value) {                   \
    RECORD(#name " " + num(channel) + " " + num(value), name(channel, value)); \
  }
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

void Recorder::pitchbendrange(int16_t channel, int16_t semitones) {
  RECORD("pitchbendrange " + num(channel) + " " + num(semitones),
         pitchbendrange(channel, semitones));
}
void Recorder::noteon(int16_t channel, int16_t note, int16_t velocity) {
  RECORD("noteon " + num(channel) + " " + num(note) + " " + num(velocity),
         noteon(channel, note, velocity));
}
void Recorder::noteoff(int16_t channel, int16_t note, int16_t velocity) {
  RECORD("noteoff " + num(channel) + " " + num(note) + " " + num(velocity),
         noteoff(channel, note, velocity));
}
void Recorder::pitchbend(int16_t channel, int16_t value) {
  RECORD("pitchbend " + num(channel) + " " + num(value), pitchbend(channel, value));
}
void Recorder::keypressure(int16_t channel, int16_t note, int16_t pressure) {
  RECORD("keypressure " + num(channel) + " " + num(note) + " " + num(pressure),
         keypressure(channel, note, pressure));
}
void Recorder::channelpressure(int16_t channel, int16_t pressure) {
  RECORD("channelpressure " + num(channel) + " " + num(pressure),
         channelpressure(channel, pressure));
}
void Recorder::songposition(int16_t beats) {
  RECORD("songposition " + num(beats), songposition(beats));
}
void Recorder::songselect(uint8_t song) { RECORD("songselect " + num(song), songselect(song)); }
void Recorder::tunerequest() { RECORD("tunerequest", tunerequest()); }
void Recorder::timingclock() { RECORD("timingclock", timingclock()); }
void Recorder::startsong() { RECORD("startsong", startsong()); }
void Recorder::continuesong() { RECORD("continuesong", continuesong()); }
void Recorder::stopsong() { RECORD("stopsong", stopsong()); }
void Recorder::activesensing() { RECORD("activesensing", activesensing()); }
void Recorder::sysex(int16_t length, const uint8_t* data) {
  RECORD("sysex" + block(length, data), sysex(length, data));
}
void Recorder::longsysex(FILE* file, int32_t position, int32_t length) {
  RECORD("longsysex " + num(position) + " " + num(length), longsysex(file, position, length));
}
void Recorder::xgon() { RECORD("xgon", xgon()); }
void Recorder::gmon() { RECORD("gmon", gmon()); }
void Recorder::gsreset() { RECORD("gsreset", gsreset()); }
void Recorder::gsexit() { RECORD("gsexit", gsexit()); }
void Recorder::endoffile() { RECORD("endoffile", endoffile()); }
void Recorder::largepause(int32_t ticks) { RECORD("largepause " + num(ticks), largepause(ticks)); }
void Recorder::progress(int16_t percent) {
  if (logprogress) {
    RECORD("progress " + num(percent), progress(percent));
  } else if (callbase) {
    MidiReader::progress(percent);
  }
}

#undef RECORD

std::unique_ptr<Recorder> openbytes(const Bytes& bytes, uint8_t mode) {
  // The stream keeps the name pointer without copying it.
  static std::deque<std::string> names;
  names.push_back(tempfile(bytes));
  return std::unique_ptr<Recorder>(new Recorder(names.back().c_str(), nullptr, mode));
}

std::unique_ptr<Recorder> openwhole(const Bytes& bytes) {
  return openbytes(bytes, tonvia::READWHOLE);
}

std::string Reading::text() const { return joinlines(log); }

Reading readpath(const std::string& path, uint16_t options, uint8_t mode, bool logprogress) {
  Recorder reader(path.c_str(), nullptr, mode);
  reader.setoptions(options);
  reader.logprogress = logprogress;
  Reading out;
  out.result = reader.read();
  out.log = std::move(reader.log);
  return out;
}

Reading readbytes(const Bytes& bytes, uint16_t options, uint8_t mode, bool logprogress) {
  return readpath(tempfile(bytes), options, mode, logprogress);
}

std::string joinlines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace testing_tonvia
