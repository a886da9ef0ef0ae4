// The callback logging that Recorder (recorder.h) and MergeRecorder
// (mergerecorder.h) share: a reader of class Base that logs every callback
// as one line of text, so that a test reads "these bytes give these calls",
// and opens the reader's state to tests.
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
//
// trackstart() and trackend() are not overridden here: Recorder logs them,
// while MergeRecorder keeps the merged reader's own versions.
#ifndef TONVIA_TEST_RECORDING_H
#define TONVIA_TEST_RECORDING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tonvia/mergereader.h"
#include "quietpattern.h"
#include "tonvia/reader.h"

namespace testing_tonvia {

template <class Base>
class Recording : public Base {
 public:
  explicit Recording(const char* filename, FILE* file = nullptr, uint8_t mode = tonvia::READWINDOW)
      : Base(filename, file, mode) {}
  // Over bytes in memory, which must outlive the reader.
  Recording(const uint8_t* data, int32_t length) : Base(data, length) {}

  // Lines logged so far, in call order.
  std::vector<std::string> log;
  // When false, progress() is not logged (file sizes then do not matter).
  bool logprogress = true;
  // When true, each logged callback runs Base's own implementation after
  // logging, so the controllers' forwarding to controlchange, the
  // pitch-bend-range replay and the large-pause warning appear as further
  // lines. error() and warning() are only logged, never printed.
  bool callbase = false;

  // With RAWMARKEDCONTROLLERS also marks the quiet controllers of
  // markquietpattern().
  void setoptions(uint16_t options) {
    this->options_ = options;
    if (options & tonvia::RAWMARKEDCONTROLLERS) markquietpattern(this->quietcontrollers_);
  }
  // The log as text, every line ended by '\n'.
  std::string text() const;

  // The reader's state, for tests.
  using Base::options_;
  using Base::format_;
  using Base::ntracks_;
  using Base::unitsperbeat_;
  using Base::track_;
  using Base::channel_;
  using Base::ticks_;
  using Base::timems_;
  using Base::timeremainder_;
  using Base::timedivisor_;
  using Base::tempo_;
  using Base::percent_;
  using Base::runningstatus_;
  using Base::chunklength_;
  using Base::trackend_;
  using Base::abort_;
  using Base::chunkstart_;
  using Base::eventstart_;
  using Base::pos_;
  using Base::varlength_;
  using Base::bufsize_;
  using Base::buffill_;
  using Base::bufstart_;

  void error(const char* message) override;
  void warning(const char* message) override;

  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override;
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

 protected:
  // Logs a line as it is.
  void add(std::string line) { log.push_back(std::move(line)); }
  // Logs the line of an event callback (rawevent to gsexit, as they come
  // from the decoder); a subclass may mark it, e.g. with its track.
  virtual void event(std::string line) { add(std::move(line)); }
};

// A recording reader (Recorder or MergeRecorder) with the time of each
// event after its line: " @ms.remainder".
template <class Base>
class Timed : public Base {
 public:
  using Base::Base;

 protected:
  void event(std::string line) override {
    Base::event(line + " @" + std::to_string(this->timems_) + "." +
                std::to_string(this->timeremainder_));
  }
};

// Defined in recording.cpp for these two readers only.
extern template class Recording<tonvia::MidiReader>;
extern template class Recording<tonvia::MidiMergeReader>;

// Lines joined, each ended by '\n'.
std::string joinlines(const std::vector<std::string>& lines);

// Pieces of the log lines, for tests that build such lines themselves.
// Two upper-case hex digits of the low byte of value ("7E").
std::string hexbyte(int value);
// Each byte as a blank and two hex digits (" 7E 7F"); "" for no bytes.
std::string hexdata(const uint8_t* data, size_t count);
// Bytes as textevent shows them: printable ASCII as it is, a backslash as
// \\ and any other byte as \xNN.
std::string textdata(const uint8_t* data, size_t count);

}  // namespace testing_tonvia

#endif
