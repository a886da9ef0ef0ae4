#include "mergerecorder.h"

#include <string>

namespace testing_tonvia {

namespace {

const char HEXDIGITS[] = "0123456789ABCDEF";

std::string hexbyte(int value) {
  std::string out;
  out += HEXDIGITS[(value >> 4) & 15];
  out += HEXDIGITS[value & 15];
  return out;
}

std::string num(long value) { return std::to_string(value); }

std::string block(int16_t length, const uint8_t* data) {
  std::string out = " " + num(length);
  if (length > 0 && !data) return out + " (null)";
  for (int16_t k = 0; k < length; ++k) out += " " + hexbyte(data[k]);
  return out;
}

std::string textblock(int16_t length, const uint8_t* data) {
  if (length > 0 && !data) return "(null)";
  std::string out;
  for (int16_t k = 0; k < length; ++k) {
    const uint8_t c = data[k];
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

MergeRecorder::MergeRecorder(const char* filename, FILE* file, uint8_t mode)
    : MidiMergeReader(filename, file, mode) {}

void MergeRecorder::add(const std::string& line) { log.push_back(line); }
void MergeRecorder::event(const std::string& line) {
  log.push_back("t" + num(track_) + " " + line);
}

std::string MergeRecorder::text() const {
  std::string out;
  for (const std::string& line : log) out += line + "\n";
  return out;
}

void MergeRecorder::error(const char* message) { add(std::string("error: ") + message); }
void MergeRecorder::warning(const char* message) { add(std::string("warning: ") + message); }

void MergeRecorder::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  add("header " + num(format) + " " + num(ntracks) + " " + num(unitsperbeat));
}
void MergeRecorder::deltatime(int32_t ticks) { add("deltatime " + num(ticks)); }
void MergeRecorder::rawevent(int16_t status, int16_t length, const uint8_t* data) {
  event("rawevent " + hexbyte(status) + block(length, data));
}
void MergeRecorder::rawlongevent(int16_t status, FILE*, int32_t position, int32_t length) {
  event("rawlongevent " + hexbyte(status) + " " + num(position) + " " + num(length));
}
void MergeRecorder::metaevent(int16_t type, int16_t length, const uint8_t* data) {
  event("metaevent " + hexbyte(type) + block(length, data));
}
void MergeRecorder::longmetaevent(int16_t type, FILE*, int32_t position, int32_t length) {
  event("longmetaevent " + hexbyte(type) + " " + num(position) + " " + num(length));
}
void MergeRecorder::textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) {
  event("textevent " + num(type) + " " + num(length) + " " + (kind ? kind : "-") + " " +
        textblock(length, data));
}
void MergeRecorder::endoftrack() { event("endoftrack"); }
void MergeRecorder::channelprefix(int16_t channel) { event("channelprefix " + num(channel)); }
void MergeRecorder::portprefix(int16_t port) { event("portprefix " + num(port)); }
void MergeRecorder::sequencenumber(int16_t number) { event("sequencenumber " + num(number)); }
void MergeRecorder::smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                                int16_t frames, int16_t subframes) {
  event("smpteoffset " + num(rate) + " " + num(hours) + " " + num(minutes) + " " + num(seconds) +
        " " + num(frames) + " " + num(subframes));
}
void MergeRecorder::timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                                  int16_t thirtyseconds) {
  event("timesignature " + num(numerator) + " " + num(denom) + " " + num(clocks) + " " +
        num(thirtyseconds));
}
void MergeRecorder::tempo(int32_t microseconds) { event("tempo " + num(microseconds)); }
void MergeRecorder::keysignature(int16_t sharps, int16_t minor) {
  event("keysignature " + num(sharps) + " " + num(minor));
}
void MergeRecorder::programchange(int16_t channel, int16_t program) {
  event("programchange " + num(channel) + " " + num(program));
}
void MergeRecorder::controlchange(int16_t channel, int16_t controller, int16_t value) {
  event("controlchange " + num(channel) + " " + num(controller) + " " + num(value));
}

#define CONTROLLER(name)                                     \
  void MergeRecorder::name(int16_t channel, int16_t value) { \
    event(#name " " + num(channel) + " " + num(value));      \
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

void MergeRecorder::pitchbendrange(int16_t channel, int16_t semitones) {
  event("pitchbendrange " + num(channel) + " " + num(semitones));
}
void MergeRecorder::noteon(int16_t channel, int16_t note, int16_t velocity) {
  event("noteon " + num(channel) + " " + num(note) + " " + num(velocity));
}
void MergeRecorder::noteoff(int16_t channel, int16_t note, int16_t velocity) {
  event("noteoff " + num(channel) + " " + num(note) + " " + num(velocity));
}
void MergeRecorder::pitchbend(int16_t channel, int16_t value) {
  event("pitchbend " + num(channel) + " " + num(value));
}
void MergeRecorder::keypressure(int16_t channel, int16_t note, int16_t pressure) {
  event("keypressure " + num(channel) + " " + num(note) + " " + num(pressure));
}
void MergeRecorder::channelpressure(int16_t channel, int16_t pressure) {
  event("channelpressure " + num(channel) + " " + num(pressure));
}
void MergeRecorder::songposition(int16_t beats) { event("songposition " + num(beats)); }
void MergeRecorder::songselect(uint8_t song) { event("songselect " + num(song)); }
void MergeRecorder::tunerequest() { event("tunerequest"); }
void MergeRecorder::timingclock() { event("timingclock"); }
void MergeRecorder::startsong() { event("startsong"); }
void MergeRecorder::continuesong() { event("continuesong"); }
void MergeRecorder::stopsong() { event("stopsong"); }
void MergeRecorder::activesensing() { event("activesensing"); }
void MergeRecorder::sysex(int16_t length, const uint8_t* data) {
  event("sysex" + block(length, data));
}
void MergeRecorder::longsysex(FILE*, int32_t position, int32_t length) {
  event("longsysex " + num(position) + " " + num(length));
}
void MergeRecorder::xgon() { event("xgon"); }
void MergeRecorder::gmon() { event("gmon"); }
void MergeRecorder::gsreset() { event("gsreset"); }
void MergeRecorder::gsexit() { event("gsexit"); }
void MergeRecorder::endoffile() { add("endoffile"); }
void MergeRecorder::largepause(int32_t ticks) { add("largepause " + num(ticks)); }
void MergeRecorder::progress(int16_t percent) {
  if (logprogress) add("progress " + num(percent));
}

std::string MergeReading::text() const {
  std::string out;
  for (const std::string& line : log) out += line + "\n";
  return out;
}

MergeReading mergebytes(const Bytes& bytes, bool logprogress) {
  // The stream keeps the name pointer: the string lives until the reader is gone.
  const std::string path = tempfile(bytes);
  MergeRecorder reader(path.c_str());
  reader.logprogress = logprogress;
  MergeReading out;
  out.tables = reader.trackpos_ != nullptr;
  out.result = reader.read();
  out.log = reader.log;
  return out;
}

}  // namespace testing_tonvia
