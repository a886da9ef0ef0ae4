// A merged-track reader that logs every callback as one line of text, in
// the Recorder's format (recorder.h), so that a test reads "these tracks
// give these calls in this order".
//
// Every line of an event callback (rawevent to gsexit, as they come from
// the decoder) starts with the track it belongs to and a blank: "t2 noteon
// 0 60 100". header, deltatime, endoffile, largepause, progress, error and
// warning lines carry no track. trackstart() and trackend() are not
// overridden: the merged reader's own versions (which do nothing) stay.
#ifndef TONVIA_TEST_MERGERECORDER_H
#define TONVIA_TEST_MERGERECORDER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "tonvia/mergereader.h"

namespace testing_tonvia {

class MergeRecorder : public tonvia::MidiMergeReader {
 public:
  explicit MergeRecorder(const char* filename, FILE* file = nullptr,
                         uint8_t mode = tonvia::READWINDOW);

  std::vector<std::string> log;  // lines logged so far, in call order
  bool logprogress = true;       // when false, progress() is not logged

  void setoptions(uint16_t options) { options_ = options; }
  std::string text() const;  // the lines, each ended by '\n'

  // The reader's state, for tests.
  using MidiReader::abort_;
  using MidiReader::ntracks_;
  using MidiReader::percent_;
  using MidiReader::ticks_;
  using MidiReader::timems_;
  using MidiReader::timeremainder_;
  using MidiReader::track_;
  using MidiReader::trackend_;
  using MidiMergeReader::longest_;
  using MidiMergeReader::longestlength_;
  using MidiMergeReader::trackdone_;
  using MidiMergeReader::trackends_;
  using MidiMergeReader::trackpos_;
  using MidiMergeReader::trackstatus_;
  using MidiMergeReader::tracktime_;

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

 private:
  void add(const std::string& line);    // a line without a track
  void event(const std::string& line);  // a line with the current track
};

// What one merged read() of a temporary file holding bytes gave.
struct MergeReading {
  bool tables;                   // the tables were allocated at construction
  int16_t result;                // read()'s result
  std::vector<std::string> log;  // the MergeRecorder's lines
  std::string text() const;      // the lines, each ended by '\n'
};

MergeReading mergebytes(const Bytes& bytes, bool logprogress = true);

}  // namespace testing_tonvia

#endif
