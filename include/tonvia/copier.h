// Copies one Standard MIDI File into a MidiWriter through a channel map.
// Chunks of other types are left out. System exclusive events that the
// reader framed by their declared length (packets of a divided message,
// escapes, whole messages) are written as they stand; one found by the
// search for its first F7 is written as a closed F0 message.
#ifndef TONVIA_COPIER_H
#define TONVIA_COPIER_H

#include <cstdint>
#include <cstdio>

#include "tonvia/controllers.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"

namespace tonvia {

class MidiCopier : public MidiReader {
 public:
  MidiCopier(const char* filename, FILE* file = nullptr, uint8_t mode = 0);
  // Over a whole file held in memory, as MidiReader's constructor of the
  // same form: not copied, the whole block is the window, and every event is
  // copied from memory.
  MidiCopier(const uint8_t* data, int32_t length);

  ~MidiCopier() override;  // leaves the writer alone
  // Clears the writer, keeps the channel map, opens the input.
  int16_t init(const char* filename, FILE* file, uint8_t mode) override;

  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override;
  void trackstart(int16_t track, int32_t length, int16_t channel) override;
  void trackend(int16_t track) override;
  void deltatime(int32_t ticks) override;
  void rawevent(int16_t status, int16_t length, const uint8_t* data) override;
  void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) override;
  void metaevent(int16_t type, int16_t length, const uint8_t* data) override;
  void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) override;
  void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) override;
  void endoftrack() override;
  void channelprefix(int16_t channel) override;
  void portprefix(int16_t port) override;
  void sequencenumber(int16_t number) override;
  void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds, int16_t frames,
                   int16_t subframes) override;
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override;
  void tempo(int32_t microseconds) override;
  void keysignature(int16_t sharps, int16_t minor) override;
  void programchange(int16_t channel, int16_t program) override;
  void controlchange(int16_t channel, int16_t controller, int16_t value) override;
  // The named controllers but the registered parameter number, which the
  // reader's own operations turn into control changes (tonvia/controllers.h).
#define TONVIA_CONTROLLER(name, number) void name(int16_t channel, int16_t value) override;
  TONVIA_PLAIN_CONTROLLERS(TONVIA_CONTROLLER)
#undef TONVIA_CONTROLLER
  void noteon(int16_t channel, int16_t note, int16_t velocity) override;
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override;
  void pitchbend(int16_t channel, int16_t value) override;
  void keypressure(int16_t channel, int16_t note, int16_t pressure) override;
  void channelpressure(int16_t channel, int16_t pressure) override;
  void songposition(int16_t beats) override;
  void songselect(uint8_t song) override;
  void tunerequest() override;
  void timingclock() override;
  void startsong() override;
  void continuesong() override;
  void stopsong() override;
  void activesensing() override;
  void sysex(int16_t length, const uint8_t* data) override;
  void longsysex(FILE* file, int32_t position, int32_t length) override;
  void xgon() override;
  void gmon() override;
  void gsreset() override;
  void gsexit() override;

  void setwriter(MidiWriter* writer) { writer_ = writer; }
  void clearwriter() { writer_ = nullptr; }
  MidiWriter* writer() const { return writer_; }
  void mapchannel(int16_t channel, int16_t newchannel);
  void dropchannel(int16_t channel);

 protected:
  MidiWriter* writer_;      // not owned; null: nothing is written
  int16_t channelmap_[16];  // output channel per input channel, -1 dropped
};

}  // namespace tonvia

#endif
