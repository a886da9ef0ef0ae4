// A reader that logs every callback with its arguments and the reader's
// state at the time of the call, so that a read on the reader's direct path
// can be compared, call for call and member for member, with the same read
// on the exact path. Header only: the fuzz targets use it as well.
//
//   Traced<Base>       logs every callback but deltatime() and rawevent(),
//                      which it keeps from Base (the path may then decode
//                      whole runs of events without a call)
//   TracedQuiet<Base>  keeps progress() from Base as well (a run may then
//                      pass into later percentages), and logs the others
//   TracedAll<Base>    logs those two as well
//   Direct<T>          declares that T keeps the reader's peek(): the direct
//                      path where T allows it
//   Exact<T>           the same class undeclared: the exact path
//
// With meddle set, some callbacks (chosen by the count of calls so far, so
// that both readers do the same) move the window with peek() or access(),
// pass over bytes or the rest of a track, and change percent_,
// runningstatus_, the time, the tempo, the routing of notes or trackend_, as
// a class may do; the reads must still agree.
#ifndef TONVIA_TEST_PATHTRACE_H
#define TONVIA_TEST_PATHTRACE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "quietpattern.h"
#include "tonvia/reader.h"

namespace tracing {

template <class Base>
class TracedQuiet : public Base {
 public:
  TracedQuiet(const char* filename, FILE* file = nullptr, uint8_t mode = tonvia::READWINDOW)
      : Base(filename, file, mode) {}
  // Over a block in memory that holds the whole file.
  TracedQuiet(const uint8_t* data, int32_t length) : Base(data, length) {}

  std::vector<std::string> log;
  bool meddle = false;
  // The reader's times and tempo left out of the state logged, as for a
  // class that reads no time.
  bool timeless = false;

  // With RAWMARKEDCONTROLLERS also marks the quiet controllers of
  // testing_tonvia::markquietpattern().
  void setoptions(uint16_t options) {
    this->options_ = options;
    if (options & tonvia::RAWMARKEDCONTROLLERS) {
      testing_tonvia::markquietpattern(this->quietcontrollers_);
    }
  }

  void error(const char* message) override { add("error", {}, message); }
  void warning(const char* message) override { add("warning", {}, message); }
  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override {
    add("header", {format, ntracks, unitsperbeat});
    Base::header(format, ntracks, unitsperbeat);
  }
  void trackstart(int16_t track, int32_t length, int16_t channel) override {
    add("trackstart", {track, length, channel});
    Base::trackstart(track, length, channel);
  }
  void trackend(int16_t track) override {
    add("trackend", {track});
    Base::trackend(track);
  }
  void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) override {
    add("rawlongevent", {status, position, length});
    Base::rawlongevent(status, file, position, length);
  }
  void metaevent(int16_t type, int16_t length, const uint8_t* data) override {
    add("metaevent", {type, length}, nullptr, data, length);
    Base::metaevent(type, length, data);
  }
  void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) override {
    add("longmetaevent", {type, position, length});
    Base::longmetaevent(type, file, position, length);
  }
  void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) override {
    add("textevent", {type, length}, kind, data, length);
    Base::textevent(type, length, kind, data);
  }
  void endoftrack() override {
    add("endoftrack", {});
    Base::endoftrack();
  }
  void channelprefix(int16_t channel) override {
    add("channelprefix", {channel});
    Base::channelprefix(channel);
  }
  void portprefix(int16_t port) override {
    add("portprefix", {port});
    Base::portprefix(port);
  }
  void sequencenumber(int16_t number) override {
    add("sequencenumber", {number});
    Base::sequencenumber(number);
  }
  void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds, int16_t frames,
                   int16_t subframes) override {
    add("smpteoffset", {rate, hours, minutes, seconds, frames, subframes});
    Base::smpteoffset(rate, hours, minutes, seconds, frames, subframes);
  }
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override {
    add("timesignature", {numerator, denom, clocks, thirtyseconds});
    Base::timesignature(numerator, denom, clocks, thirtyseconds);
  }
  void tempo(int32_t microseconds) override {
    add("tempo", {microseconds});
    Base::tempo(microseconds);
  }
  void keysignature(int16_t sharps, int16_t minor) override {
    add("keysignature", {sharps, minor});
    Base::keysignature(sharps, minor);
  }
  void programchange(int16_t channel, int16_t program) override {
    add("programchange", {channel, program});
    Base::programchange(channel, program);
  }
  void controlchange(int16_t channel, int16_t controller, int16_t value) override {
    add("controlchange", {channel, controller, value});
    Base::controlchange(channel, controller, value);
  }
#define TRACED_CONTROLLER(name)                        \
  void name(int16_t channel, int16_t value) override { \
    add(#name, {channel, value});                      \
    Base::name(channel, value);                        \
  }
  TRACED_CONTROLLER(bankselect)
  TRACED_CONTROLLER(modulation)
  TRACED_CONTROLLER(breath)
  TRACED_CONTROLLER(foot)
  TRACED_CONTROLLER(portamentotime)
  TRACED_CONTROLLER(dataentry)
  TRACED_CONTROLLER(volume)
  TRACED_CONTROLLER(balance)
  TRACED_CONTROLLER(expression)
  TRACED_CONTROLLER(bankselectlsb)
  TRACED_CONTROLLER(sustain)
  TRACED_CONTROLLER(reverb)
  TRACED_CONTROLLER(chorus)
  TRACED_CONTROLLER(dataincrement)
  TRACED_CONTROLLER(datadecrement)
  TRACED_CONTROLLER(rpnlsb)
  TRACED_CONTROLLER(rpnmsb)
  TRACED_CONTROLLER(pitchbendrange)
#undef TRACED_CONTROLLER
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    add("noteon", {channel, note, velocity});
    Base::noteon(channel, note, velocity);
  }
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override {
    add("noteoff", {channel, note, velocity});
    Base::noteoff(channel, note, velocity);
  }
  void pitchbend(int16_t channel, int16_t value) override {
    add("pitchbend", {channel, value});
    Base::pitchbend(channel, value);
  }
  void keypressure(int16_t channel, int16_t note, int16_t pressure) override {
    add("keypressure", {channel, note, pressure});
    Base::keypressure(channel, note, pressure);
  }
  void channelpressure(int16_t channel, int16_t pressure) override {
    add("channelpressure", {channel, pressure});
    Base::channelpressure(channel, pressure);
  }
  void songposition(int16_t beats) override {
    add("songposition", {beats});
    Base::songposition(beats);
  }
  void songselect(uint8_t song) override {
    add("songselect", {song});
    Base::songselect(song);
  }
#define TRACED_PLAIN(name) \
  void name() override {   \
    add(#name, {});        \
    Base::name();          \
  }
  TRACED_PLAIN(tunerequest)
  TRACED_PLAIN(timingclock)
  TRACED_PLAIN(startsong)
  TRACED_PLAIN(continuesong)
  TRACED_PLAIN(stopsong)
  TRACED_PLAIN(activesensing)
  TRACED_PLAIN(xgon)
  TRACED_PLAIN(gmon)
  TRACED_PLAIN(gsreset)
  TRACED_PLAIN(gsexit)
  TRACED_PLAIN(endoffile)
#undef TRACED_PLAIN
  void sysex(int16_t length, const uint8_t* data) override {
    add("sysex", {length}, nullptr, data, length);
    Base::sysex(length, data);
  }
  void longsysex(FILE* file, int32_t position, int32_t length) override {
    add("longsysex", {position, length});
    Base::longsysex(file, position, length);
  }
  void largepause(int32_t ticks) override {
    add("largepause", {ticks});
    Base::largepause(ticks);
  }
 protected:
  // One line: the name, the arguments, a text, the data bytes, and the
  // reader's state; then, with meddle, what a class may do in a callback.
  void add(const char* name, std::initializer_list<long> args, const char* text = nullptr,
           const uint8_t* data = nullptr, int32_t length = 0) {
    std::string line = name;
    for (long value : args) line += " " + std::to_string(value);
    if (text) line += std::string(" '") + text + "'";
    if (length > 0 && data) {
      char hex[4];
      for (int32_t k = 0; k < length; ++k) {
        std::snprintf(hex, sizeof hex, " %02X", data[k]);
        line += hex;
      }
    }
    line += " |";
    // The note-on and note-off counts, weighted by channel, in one figure.
    long notes = 0;
    for (int16_t k = 0; k < 16; ++k) {
      notes += static_cast<long>(this->noteons(k)) * (k + 1) +
               static_cast<long>(this->noteoffs(k)) * (k + 17);
    }
    for (long value :
         {static_cast<long>(this->pos_), static_cast<long>(this->eventstart_),
          static_cast<long>(this->ticks_), timeless ? 0L : static_cast<long>(this->timems_),
          timeless ? 0L : static_cast<long>(this->timeremainder_),
          static_cast<long>(this->runningstatus_),
          static_cast<long>(this->percent_), static_cast<long>(this->varlength_),
          static_cast<long>(this->trackend_), static_cast<long>(this->abort_),
          static_cast<long>(this->track_), static_cast<long>(this->channel_),
          timeless ? 0L : static_cast<long>(this->tempo_), static_cast<long>(this->chunkstart_),
          static_cast<long>(this->chunklength_), static_cast<long>(this->options_),
          static_cast<long>(this->bufstart_), static_cast<long>(this->buffill_),
          static_cast<long>(this->tickslong() >> 32), notes}) {
      line += " " + std::to_string(value);
    }
    log.push_back(line);
    if (meddle) disturb();
  }

  void disturb() {
    const uint32_t n = static_cast<uint32_t>(log.size()) * 2654435761u;
    switch ((n >> 24) % 23) {
      case 0: this->peek(static_cast<uint16_t>(1 + (n >> 8) % 8192)); break;  // a long look ahead
      case 1:
        this->access(static_cast<int32_t>((n >> 4) % 65536), 16);
        break;  // the window elsewhere
      case 2: this->percent_ = static_cast<int16_t>((n >> 8) % 101); break;
      case 3: this->runningstatus_ = -1; break;
      case 4: this->timeremainder_ = static_cast<int32_t>(n >> 4); break;
      case 5: this->tempo_ = static_cast<int32_t>(1 + (n >> 8) % 2000000); break;
      case 6:
        if ((n >> 8) % 16 == 0) this->trackend_ = 1;
        break;
      case 7:  // bytes passed over, up to the last position there is
        this->pos_ = Base::addposition(this->pos_, (n >> 8) % 3);
        break;
      case 8: this->options_ ^= tonvia::RAWNOTES; break;  // notes routed anew
      default: break;
    }
  }
};

template <class Base>
class Traced : public TracedQuiet<Base> {
 public:
  using TracedQuiet<Base>::TracedQuiet;
  void progress(int16_t percent) override {
    this->add("progress", {percent});
    // Now and then the rest of the track is passed over, as a class that
    // has seen enough of it may do.
    if (this->meddle && this->log.size() % 5 == 0) {
      // The declared end, up to the last position there is.
      this->seek(Base::addposition(this->chunkstart_, this->chunklength_));
    }
    Base::progress(percent);
  }
};

template <class Base>
class TracedAll : public Traced<Base> {
 public:
  using Traced<Base>::Traced;
  void deltatime(int32_t ticks) override {
    this->add("deltatime", {ticks});
    Base::deltatime(ticks);
  }
  void rawevent(int16_t status, int16_t length, const uint8_t* data) override {
    this->add("rawevent", {status, length}, nullptr, data, length);
    Base::rawevent(status, length, data);
  }
};

template <class T>
class Direct : public T {
 public:
  Direct(const char* filename, FILE* file = nullptr, uint8_t mode = tonvia::READWINDOW)
      : T(filename, file, mode) {
    this->template keepsreader<Direct>();
  }
  Direct(const uint8_t* data, int32_t length) : T(data, length) {
    this->template keepsreader<Direct>();
  }
};

// Direct, for a class that declares it reads no time.
template <class T>
class DirectNoTimes : public T {
 public:
  DirectNoTimes(const char* filename, FILE* file = nullptr, uint8_t mode = tonvia::READWINDOW)
      : T(filename, file, mode) {
    declare();
  }
  DirectNoTimes(const uint8_t* data, int32_t length) : T(data, length) { declare(); }

 private:
  void declare() {
    this->template keepsreader<DirectNoTimes>();
    this->readsnotimes();
  }
};

template <class T>
class Exact : public T {
 public:
  using T::T;
};

}  // namespace tracing

#endif
