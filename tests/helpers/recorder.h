// A reader that logs every callback as one line of text, so that a test
// reads "these bytes give these calls".
//
// Line format: the callback's name, then its arguments separated by single
// blanks. Numbers are decimal, with two exceptions written as two upper-case
// hex digits: the status byte of rawevent/rawlongevent and the meta type of
// metaevent/longmetaevent. Byte data follow their length as hex pairs
// ("sysex 5 7E 7F 09 01 F7"); the data of textevent are shown as text, with
// a byte outside 0x20..0x7E written \xNN and a backslash written \\, and a
// null kind shown as "-" ("textevent 3 5 trackname Piano"). Null data with a
// length above 0 are shown as "(null)". Long events show position and length
// only ("longsysex 22 10000"); the file handle is not shown.
//
//   header F N U                trackstart T L C       trackend T
//   deltatime D                 rawevent SS L data     rawlongevent SS P L
//   metaevent TT L data         longmetaevent TT P L   textevent T L kind text
//   endoftrack                  channelprefix C        portprefix P
//   sequencenumber N            smpteoffset R H M S F SF
//   timesignature N D C T       tempo U                keysignature S M
//   programchange C P           controlchange C N V    <controller> C V
//   pitchbendrange C S          noteon C N V           noteoff C N V
//   pitchbend C V               keypressure C N P      channelpressure C P
//   songposition B              songselect S           tunerequest
//   timingclock  startsong  continuesong  stopsong  activesensing
//   sysex L data                longsysex P L          xgon  gmon  gsreset  gsexit
//   endoffile                   largepause T           progress P
//   error: <message>            warning: <message>
//
// <controller> is one of bankselect modulation breath foot portamentotime
// dataentry volume balance expression bankselectlsb sustain reverb chorus
// dataincrement datadecrement rpnlsb rpnmsb.
#ifndef TONVIA_TEST_RECORDER_H
#define TONVIA_TEST_RECORDER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "tonvia/reader.h"

namespace testing_tonvia {

class Recorder : public tonvia::MidiReader {
 public:
  explicit Recorder(const char* filename, FILE* file = nullptr,
                    uint8_t mode = tonvia::READWINDOW);

  // Lines logged so far, in call order.
  std::vector<std::string> log;
  // When false, progress() is not logged (file sizes then do not matter).
  bool logprogress = true;
  // When true, each of the 59 callbacks runs MidiReader's own implementation
  // after logging, so the controllers' forwarding to controlchange, the
  // pitch-bend-range replay and the large-pause warning appear as further
  // lines. error() and warning() are only logged, never printed.
  bool callbase = false;

  void setoptions(uint16_t options) { options_ = options; }
  // The log as text, every line ended by '\n'.
  std::string text() const;

  // The reader's state, for tests.
  using MidiReader::options_;
  using MidiReader::format_;
  using MidiReader::ntracks_;
  using MidiReader::unitsperbeat_;
  using MidiReader::track_;
  using MidiReader::channel_;
  using MidiReader::ticks_;
  using MidiReader::timems_;
  using MidiReader::timeremainder_;
  using MidiReader::timedivisor_;
  using MidiReader::tempo_;
  using MidiReader::percent_;
  using MidiReader::runningstatus_;
  using MidiReader::chunklength_;
  using MidiReader::trackend_;
  using MidiReader::abort_;
  using MidiReader::chunkstart_;
  using MidiReader::eventstart_;
  using MidiReader::pos_;
  using MidiReader::varlength_;
  using MidiStream::bufsize_;
  using MidiStream::buffill_;
  using MidiStream::bufstart_;

  void error(const char* message) override;
  void warning(const char* message) override;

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
  void bankselect(int16_t channel, int16_t value) override;
  void modulation(int16_t channel, int16_t value) override;
  void breath(int16_t channel, int16_t value) override;
  void foot(int16_t channel, int16_t value) override;
  void portamentotime(int16_t channel, int16_t value) override;
  void dataentry(int16_t channel, int16_t value) override;
  void volume(int16_t channel, int16_t value) override;
  void balance(int16_t channel, int16_t value) override;
  void expression(int16_t channel, int16_t value) override;
  void bankselectlsb(int16_t channel, int16_t value) override;
  void sustain(int16_t channel, int16_t value) override;
  void reverb(int16_t channel, int16_t value) override;
  void chorus(int16_t channel, int16_t value) override;
  void dataincrement(int16_t channel, int16_t value) override;
  void datadecrement(int16_t channel, int16_t value) override;
  void rpnlsb(int16_t channel, int16_t value) override;
  void rpnmsb(int16_t channel, int16_t value) override;
  void pitchbendrange(int16_t channel, int16_t semitones) override;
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
  void endoffile() override;
  void largepause(int32_t ticks) override;
  void progress(int16_t percent) override;

 private:
  void add(std::string line);
};

// A Recorder on a temporary file holding bytes, opened but not yet read. The
// file name stays valid until the program ends.
std::unique_ptr<Recorder> openbytes(const Bytes& bytes, uint8_t mode = tonvia::READWINDOW);
// The same with the whole file held in one buffer (mode 1).
std::unique_ptr<Recorder> openwhole(const Bytes& bytes);

// What one read() gave.
struct Reading {
  int16_t result;                 // read()'s result
  std::vector<std::string> log;   // the Recorder's lines
  std::string text() const;       // the lines, each ended by '\n'
};

// Writes bytes to a temporary file, reads it with a Recorder set up with the
// options and mode, and returns the result and the log.
Reading readbytes(const Bytes& bytes, uint16_t options = 0, uint8_t mode = tonvia::READWINDOW,
                  bool logprogress = true);
// The same for an existing file.
Reading readpath(const std::string& path, uint16_t options = 0,
                 uint8_t mode = tonvia::READWINDOW, bool logprogress = true);

// Lines joined, each ended by '\n'.
std::string joinlines(const std::vector<std::string>& lines);

}  // namespace testing_tonvia

#endif
