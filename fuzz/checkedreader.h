// A reader that checks every callback's arguments against what the reader
// promises, reads every byte handed to it, counts the reports instead of
// printing them, and then passes the call on to the class below it, so that
// the library's own callback code runs as well.
#ifndef TONVIA_FUZZ_CHECKEDREADER_H
#define TONVIA_FUZZ_CHECKEDREADER_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzzinput.h"
#include "tonvia/reader.h"

namespace fuzzing {

// Sits between a reader class and its own callbacks as a template, so the same checks run over
// MidiReader and MidiCopier alike. Base parses the input and calls the virtual callbacks; an
// override here tests its arguments with FUZZ_CHECK, updates a counter where one applies, and only
// then calls Base's version. Short data pass through bytes(), long data through longdata() or
// infile(), which compare the file position with the reader's own state. Set options before
// read(), and take the counters after it, since they are what the fuzz target bases its later
// checks on.
template <class Base>
class Checked : public Base {
 public:
  Checked(const char* filename, FILE* file, uint8_t mode) : Base(filename, file, mode) {}
  Checked(const uint8_t* data, int32_t length) : Base(data, length) {}

  // Writes the reader's own options_ directly. The this-> is needed because Base is a template
  // parameter, so its members are not found by plain name.
  void setoptions(uint16_t options) { this->options_ = options; }

  // The counters start at zero and are not reset here, so a second read() on the same object would
  // add to them.
  int errors = 0;
  int warnings = 0;
  // Counted only in longmetaevent(); a cut-short meta event that arrives through rawlongevent()
  // adds to longs but not to this.
  int pastend = 0;  // meta events whose declared data run past the end of the data
  int pauses = 0;   // largepause() calls
  int longs = 0;    // long-event callbacks

  // Not passed on to Base, unlike the event callbacks, so the count is the only trace a report
  // leaves.
  void error(const char* message) override {
    FUZZ_CHECK(message != nullptr);
    touch(message, std::strlen(message));
    ++errors;
  }
  void warning(const char* message) override {
    FUZZ_CHECK(message != nullptr);
    touch(message, std::strlen(message));
    ++warnings;
  }

  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override {
    FUZZ_CHECK(format >= 0 && format <= 2);
    Base::header(format, ntracks, unitsperbeat);
  }
  // A track number carries the unsigned number's 16 bits (above 32767 it
  // is negative) and runs from 1 to the declared count, up to 65535.
  void checktrack(int16_t track) const {
    // The cast undoes the sign: track 40000 arrives as -25536 and becomes 40000 again before the
    // comparison.
    FUZZ_CHECK(this->tracknumber() == static_cast<uint16_t>(track));
    FUZZ_CHECK(this->tracknumber() >= 1 && this->tracknumber() <= this->trackcount());
  }
  void trackstart(int16_t track, int32_t length, int16_t channel) override {
    checktrack(track);
    FUZZ_CHECK(channel >= tonvia::MULTICHANNEL && channel <= 15);
    Base::trackstart(track, length, channel);
  }
  void trackend(int16_t track) override {
    checktrack(track);
    Base::trackend(track);
  }
  void deltatime(int32_t ticks) override { Base::deltatime(ticks); }
  void rawevent(int16_t status, int16_t length, const uint8_t* data) override {
    FUZZ_CHECK(status >= 0x80 && status <= 0xFF);
    bytes(length, data);
    Base::rawevent(status, length, data);
  }
  void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) override {
    FUZZ_CHECK(status >= 0x80 && status <= 0xFF);
    // A raw meta event's declared length may run past the data.
    longdata(file, position, length, status != 0xFF);
    ++longs;
    Base::rawlongevent(status, file, position, length);
  }
  void metaevent(int16_t type, int16_t length, const uint8_t* data) override {
    FUZZ_CHECK(type >= 0 && type <= 0xFF);
    bytes(length, data);
    Base::metaevent(type, length, data);
  }
  void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) override {
    FUZZ_CHECK(type >= 0 && type <= 0xFF);
    FUZZ_CHECK(position >= 0 && length >= 0);
    // Goes to infile() and not longdata(), because here a length of zero is allowed and the data
    // may run past the end.
    infile(file, position, length);
    // With 100 bytes of data, position 90 and length 20, only 10 bytes are left, so the event
    // counts as cut short. Subtracting avoids the overflow that position + length could cause with
    // a huge declared length.
    if (length > this->midilength() - position) ++pastend;
    ++longs;
    Base::longmetaevent(type, file, position, length);
  }
  void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) override {
    FUZZ_CHECK(type >= 1 && type <= 0x0F);
    // Types 1 to 7 must come with a kind name and types 8 to 15 with a null one, hence the test
    // before strlen below.
    FUZZ_CHECK((kind != nullptr) == (type <= 7));
    if (kind) touch(kind, std::strlen(kind));
    bytes(length, data);
    Base::textevent(type, length, kind, data);
  }
  void endoftrack() override { Base::endoftrack(); }
  void channelprefix(int16_t channel) override {
    FUZZ_CHECK(channel >= 0 && channel <= 0xFF);
    Base::channelprefix(channel);
  }
  void portprefix(int16_t port) override {
    FUZZ_CHECK(port >= 0 && port <= 0xFF);
    Base::portprefix(port);
  }
  void sequencenumber(int16_t number) override { Base::sequencenumber(number); }
  void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds, int16_t frames,
                   int16_t subframes) override {
    // The limits are those of a three-bit rate and a five-bit hour.
    FUZZ_CHECK(rate >= 0 && rate <= 7 && hours >= 0 && hours <= 0x1F);
    FUZZ_CHECK(byte(minutes) && byte(seconds) && byte(frames) && byte(subframes));
    Base::smpteoffset(rate, hours, minutes, seconds, frames, subframes);
  }
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override {
    FUZZ_CHECK(byte(numerator) && byte(clocks) && byte(thirtyseconds));
    Base::timesignature(numerator, denom, clocks, thirtyseconds);
  }
  void tempo(int32_t microseconds) override {
    // The upper limit is the largest three-byte value, 16777215 microseconds.
    FUZZ_CHECK(microseconds >= 0 && microseconds <= 0xFFFFFF);
    Base::tempo(microseconds);
  }
  void keysignature(int16_t sharps, int16_t minor) override {
    FUZZ_CHECK(sharps >= -7 && sharps <= 7 && (minor == 0 || minor == 1));
    Base::keysignature(sharps, minor);
  }
  void programchange(int16_t channel, int16_t program) override {
    FUZZ_CHECK(channelok(channel) && byte(program));
    Base::programchange(channel, program);
  }
  void controlchange(int16_t channel, int16_t controller, int16_t value) override {
    FUZZ_CHECK(channelok(channel) && byte(controller) && byte(value));
    Base::controlchange(channel, controller, value);
  }
// Makes one checked override for a named controller; number is unused, but the list passes it.
#define FUZZ_CONTROLLER(name, number)                  \
  void name(int16_t channel, int16_t value) override { \
    FUZZ_CHECK(channelok(channel) && byte(value));     \
    Base::name(channel, value);                        \
  }
  // Expands to one override for each entry of the library's list, so a controller added there is
  // checked here too. Because of the override keyword, an entry without a matching virtual
  // function in Base does not compile.
  TONVIA_CONTROLLERS(FUZZ_CONTROLLER)
#undef FUZZ_CONTROLLER
  void pitchbendrange(int16_t channel, int16_t semitones) override {
    FUZZ_CHECK(channelok(channel) && byte(semitones));
    Base::pitchbendrange(channel, semitones);
  }
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    // Velocity 0 must not arrive here, while noteoff() below accepts it.
    FUZZ_CHECK(channelok(channel) && byte(note) && byte(velocity) && velocity != 0);
    Base::noteon(channel, note, velocity);
  }
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override {
    FUZZ_CHECK(channelok(channel) && byte(note) && byte(velocity));
    Base::noteoff(channel, note, velocity);
  }
  void pitchbend(int16_t channel, int16_t value) override {
    FUZZ_CHECK(channelok(channel));
    Base::pitchbend(channel, value);
  }
  void keypressure(int16_t channel, int16_t note, int16_t pressure) override {
    FUZZ_CHECK(channelok(channel) && byte(note) && byte(pressure));
    Base::keypressure(channel, note, pressure);
  }
  void channelpressure(int16_t channel, int16_t pressure) override {
    FUZZ_CHECK(channelok(channel) && byte(pressure));
    Base::channelpressure(channel, pressure);
  }
  void songposition(int16_t beats) override { Base::songposition(beats); }
  void songselect(uint8_t song) override { Base::songselect(song); }
  void tunerequest() override { Base::tunerequest(); }
  void timingclock() override { Base::timingclock(); }
  void startsong() override { Base::startsong(); }
  void continuesong() override { Base::continuesong(); }
  void stopsong() override { Base::stopsong(); }
  void activesensing() override { Base::activesensing(); }
  void sysex(int16_t length, const uint8_t* data) override {
    // Only a packet framed by its declared length can be empty.
    FUZZ_CHECK(length > 0 || this->sysexframed_);
    bytes(length, data);
    Base::sysex(length, data);
  }
  void longsysex(FILE* file, int32_t position, int32_t length) override {
    // Passing true demands that the whole message lies within the data, which is not asked of a
    // meta event.
    longdata(file, position, length, true);
    ++longs;
    Base::longsysex(file, position, length);
  }
  void xgon() override { Base::xgon(); }
  void gmon() override { Base::gmon(); }
  void gsreset() override { Base::gsreset(); }
  void gsexit() override { Base::gsexit(); }
  void endoffile() override { Base::endoffile(); }
  void largepause(int32_t ticks) override {
    // fuzz_copier.cpp skips its byte-for-byte comparison of the second copy when this count is
    // above zero.
    ++pauses;
    Base::largepause(ticks);
  }
  void progress(int16_t percent) override {
    FUZZ_CHECK(percent >= 0 && percent <= 100);
    Base::progress(percent);
  }

 private:
  // Allows the full 0 to 255, so data values above 127 pass.
  static bool byte(int16_t value) { return value >= 0 && value <= 0xFF; }
  static bool channelok(int16_t channel) { return channel >= 0 && channel <= 15; }
  static void bytes(int16_t length, const uint8_t* data) {
    // Must come before the cast below, where a negative length would turn into a huge size_t. A
    // null pointer is accepted only with length 0.
    FUZZ_CHECK(length >= 0);
    FUZZ_CHECK(length == 0 || data != nullptr);
    if (length > 0) touch(data, static_cast<size_t>(length));
  }
  // Long data lie in the reader's own file, or for data held in memory in a
  // file over the block, where only what no callback's length can tell or
  // what runs past the end is long; a system exclusive message was found
  // whole in the data.
  void longdata(FILE* file, int32_t position, int32_t length, bool inside) {
    FUZZ_CHECK(position >= 0 && length > 0);
    // With 100 bytes of data and position 90, length 10 passes and 11 fails.
    if (inside) FUZZ_CHECK(length <= this->midilength() - position);
    infile(file, position, length);
  }
  void infile(FILE* file, int32_t position, int32_t length) {
    FUZZ_CHECK(file != nullptr);
    // For a real file the handle must be the reader's own; returning here leaves its read position
    // untouched.
    if (!this->inmemory()) {
      FUZZ_CHECK(file == this->file());
      return;
    }
    // In memory, data that fit an int16_t length and lie inside the block should have come through
    // the short callback: 32767 such bytes fail this check, 32768 pass.
    FUZZ_CHECK(length > INT16_MAX || length > this->midilength() - position);
    // Data that start right at the end have no byte to compare.
    if (position < this->midilength()) {
      // Shows that position counts from the start of the block, by comparing the first byte with
      // the buffer. It leaves the file one byte past position when Base's callback runs.
      FUZZ_CHECK(std::fseek(file, position, SEEK_SET) == 0);
      FUZZ_CHECK(std::fgetc(file) == this->buffer_[position]);
    }
  }
};

}  // namespace fuzzing

#endif
