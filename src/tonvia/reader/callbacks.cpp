// The base implementations of the callbacks: most do nothing, the
// controllers forward to controlchange(), and pitchbendrange() replays the
// sequence it stands for.
#include "tonvia/reader.h"

namespace tonvia {

void MidiReader::header(int16_t, int16_t, int16_t) {}
void MidiReader::trackstart(int16_t, int32_t, int16_t) {}
void MidiReader::trackend(int16_t) {}
void MidiReader::deltatime(int32_t) {}
void MidiReader::rawevent(int16_t, int16_t, const uint8_t*) {}
void MidiReader::rawlongevent(int16_t, FILE*, int32_t, int32_t) {}
void MidiReader::metaevent(int16_t, int16_t, const uint8_t*) {}
void MidiReader::longmetaevent(int16_t, FILE*, int32_t, int32_t) {}
void MidiReader::textevent(int16_t, int16_t, const char*, const uint8_t*) {}
void MidiReader::endoftrack() {}
void MidiReader::channelprefix(int16_t) {}
void MidiReader::portprefix(int16_t) {}
void MidiReader::sequencenumber(int16_t) {}
void MidiReader::smpteoffset(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void MidiReader::timesignature(int16_t, int16_t, int16_t, int16_t) {}
void MidiReader::tempo(int32_t) {}
void MidiReader::keysignature(int16_t, int16_t) {}
void MidiReader::programchange(int16_t, int16_t) {}
void MidiReader::controlchange(int16_t, int16_t, int16_t) {}

// Each named controller passes its control change on with its number.
#define TONVIA_CONTROLLER(name, number) \
  void MidiReader::name(int16_t channel, int16_t value) { controlchange(channel, number, value); }
TONVIA_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER

// The decoder consumed registered parameter 0/0 and its data entry as one
// event; a class that does not override this sees the five parts with their
// zero delta times.
void MidiReader::pitchbendrange(int16_t channel, int16_t semitones) {
  rpnmsb(channel, 0);
  deltatime(0);
  rpnlsb(channel, 0);
  deltatime(0);
  dataentry(channel, semitones);
}

void MidiReader::noteon(int16_t, int16_t, int16_t) {}
void MidiReader::noteoff(int16_t, int16_t, int16_t) {}
void MidiReader::pitchbend(int16_t, int16_t) {}
void MidiReader::keypressure(int16_t, int16_t, int16_t) {}
void MidiReader::channelpressure(int16_t, int16_t) {}
void MidiReader::songposition(int16_t) {}
void MidiReader::songselect(uint8_t) {}
void MidiReader::tunerequest() {}
void MidiReader::timingclock() {}
void MidiReader::startsong() {}
void MidiReader::continuesong() {}
void MidiReader::stopsong() {}
void MidiReader::activesensing() {}
void MidiReader::sysex(int16_t, const uint8_t*) {}
void MidiReader::longsysex(FILE*, int32_t, int32_t) {}
void MidiReader::xgon() {}
void MidiReader::gmon() {}
void MidiReader::gsreset() {}
void MidiReader::gsexit() {}
void MidiReader::endoffile() {}
void MidiReader::largepause(int32_t) { warning("Unrealistic large pause found"); }
void MidiReader::progress(int16_t) {}

}  // namespace tonvia
