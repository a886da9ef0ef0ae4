// Standard MIDI File writer: header and track chunks with back-patched
// lengths, events with running status, meta events and system exclusive.
#ifndef TONVIA_WRITER_H
#define TONVIA_WRITER_H

#include <cstdint>
#include <cstdio>

#include "tonvia/stream.h"

namespace tonvia {

// Library-wide switch: 1 lets writers leave out a repeated note-on or
// note-off status byte; 0 writes every status byte.
extern int16_t userunningstatus;

class MidiWriter : public MidiStream {
 public:
  explicit MidiWriter(const char* filename);

  // Virtual operations, in table order (close, error and warning are the
  // stream's). The destructor patches the track count and ends the last track.
  ~MidiWriter() override;
  // Always opens for writing, whatever mode says.
  int16_t init(const char* filename, FILE* file, uint8_t mode) override;
  virtual void channelprefix(int16_t channel);
  virtual void portprefix(int16_t port);
  virtual void sequencenumber(int16_t number);
  virtual void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds,
                           int16_t frames, int16_t subframes);
  virtual void keysignature(int16_t sharps, int16_t minor);
  virtual void largepause(uint32_t ticks);

  // Bytes at pos_, which advances past them.
  void writebyte(int16_t b);
  void write16(int16_t v);
  void write24(int32_t v);
  void write32(int32_t v);
  void writebytes(uint16_t count, const uint8_t* data);
  void copyfile(FILE* file, int32_t position, int32_t count);

  void seek(int32_t pos);
  int32_t tell() const { return pos_; }
  int16_t tracks() const { return tracks_; }
  int16_t unitsperbeat() const { return unitsperbeat_; }

  // Chunks.
  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat);
  void trackstart();
  void trackend();

  // Timing and encoding.
  void deltatime(uint32_t ticks);
  void cleardelta() { delta_ = 0; }
  void writevar(uint32_t value);
  void writedelta();
  void writestatus(int16_t code);
  void endoftrack();

  // Channel messages; channel 0 to 15.
  void noteoff(int16_t channel, int16_t note, int16_t velocity);
  void noteon(int16_t channel, int16_t note, int16_t velocity);
  void keypressure(int16_t channel, int16_t note, int16_t pressure);
  void controlchange(int16_t channel, int16_t controller, int16_t value);
  void programchange(int16_t channel, int16_t program);
  void channelpressure(int16_t channel, int16_t pressure);
  void pitchbend(int16_t channel, int16_t value);

  // Named controllers.
  void bankselect(int16_t channel, int16_t value);
  void modulation(int16_t channel, int16_t value);
  void breath(int16_t channel, int16_t value);
  void foot(int16_t channel, int16_t value);
  void portamentotime(int16_t channel, int16_t value);
  void dataentry(int16_t channel, int16_t value);
  void volume(int16_t channel, int16_t value);
  void balance(int16_t channel, int16_t value);
  void expression(int16_t channel, int16_t value);
  void bankselectlsb(int16_t channel, int16_t value);
  void sustain(int16_t channel, int16_t value);
  void reverb(int16_t channel, int16_t value);
  void chorus(int16_t channel, int16_t value);
  void dataincrement(int16_t channel, int16_t value);
  void datadecrement(int16_t channel, int16_t value);
  void rpnlsb(int16_t channel, int16_t value);
  void rpnmsb(int16_t channel, int16_t value);
  void pitchbendrange(int16_t channel, int16_t semitones);

  // System common and real-time messages.
  void songposition(uint16_t beats);
  void songselect(int16_t song);
  void tunerequest();
  void timingclock();
  void startsong();
  void continuesong();
  void stopsong();
  void activesensing();

  // Meta events.
  void metaevent(int16_t type, uint16_t length, const uint8_t* data);
  void textevent(int16_t type, uint16_t length, const uint8_t* data);
  void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length);
  void tempo(int32_t microseconds);
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks, int16_t thirtyseconds);

  // System exclusive and the stored reset messages.
  void sysex(int16_t length, const uint8_t* data);
  void longsysex(FILE* file, int32_t position, int32_t length);
  void gmon();
  void gsreset();
  void gsexit();
  void xgon();

  // Events already encoded, as the reader delivers them raw.
  void rawevent(int16_t status, uint16_t length, const uint8_t* data);
  void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length);

 protected:
  int32_t chunkstart_;      // "MTrk" tag of the open track; 0 or less: none
  int32_t pos_;             // next byte written
  int16_t tracks_;          // track chunks started
  int16_t runningstatus_;   // last status written in the track, -1 none
  int16_t endoftrack_;      // the track's End of Track has been written
  uint32_t delta_;          // pending [ticks]
  int16_t unitsperbeat_;    // division passed to header()
};

}  // namespace tonvia

#endif
