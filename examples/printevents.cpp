// printevents: prints every event of a Standard MIDI File, all tracks merged
// in time order, one line each: the time in milliseconds, the track number
// and the event. Channels are printed 1 to 16.
//
//   printevents song.mid
//
//         0   1 tempo 500000
//         0   2 program ch 1 33
//       500   2 noteoff ch 1 60 0
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "tonvia/mergereader.h"

namespace {

// A merged reader prints what it receives: override the callbacks of the
// events you care about, exactly as with MidiReader.
class EventPrinter : public tonvia::MidiMergeReader {
 public:
  explicit EventPrinter(const char* filename) : MidiMergeReader(filename) {}

  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override {
    std::printf("format %d, %d tracks, %d ticks per quarter note\n", format, ntracks, unitsperbeat);
  }

  // Meta events.
  void textevent(int16_t /*type*/, int16_t length, const char* kind, const uint8_t* data) override {
    // The text is not NUL-terminated and is valid only during this call.
    event("%s \"%.*s\"", kind ? kind : "text", length, reinterpret_cast<const char*>(data));
  }
  void metaevent(int16_t type, int16_t length, const uint8_t* /*data*/) override {
    event("meta %02X, %d bytes", type, length);
  }
  void longmetaevent(int16_t type, FILE* /*file*/, int32_t /*position*/, int32_t length) override {
    event("meta %02X, %ld bytes", type, static_cast<long>(length));
  }
  void endoftrack() override { event("end of track"); }
  void channelprefix(int16_t channel) override { event("channel prefix %d", channel); }
  void portprefix(int16_t port) override { event("port prefix %d", port); }
  void sequencenumber(int16_t number) override { event("sequence number %d", number); }
  void smpteoffset(int16_t rate, int16_t hours, int16_t minutes, int16_t seconds, int16_t frames,
                   int16_t subframes) override {
    event("smpte offset rate %d %02d:%02d:%02d %d.%02d", rate, hours, minutes, seconds, frames,
          subframes);
  }
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override {
    event("time signature %d/%d, %d clocks, %d/32 per quarter", numerator, denom, clocks,
          thirtyseconds);
  }
  void tempo(int32_t microseconds) override { event("tempo %ld", static_cast<long>(microseconds)); }
  void keysignature(int16_t sharps, int16_t minor) override {
    event("key signature %d %s", sharps, minor ? "minor" : "major");
  }

  // Channel messages. Every controller arrives at controlchange() unless a
  // named controller callback (volume(), sustain(), ...) is overridden.
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    event("noteon ch %d %d %d", channel + 1, note, velocity);
  }
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override {
    event("noteoff ch %d %d %d", channel + 1, note, velocity);
  }
  void keypressure(int16_t channel, int16_t note, int16_t pressure) override {
    event("keypressure ch %d %d %d", channel + 1, note, pressure);
  }
  void controlchange(int16_t channel, int16_t controller, int16_t value) override {
    event("control ch %d %d %d", channel + 1, controller, value);
  }
  void programchange(int16_t channel, int16_t program) override {
    event("program ch %d %d", channel + 1, program);
  }
  void channelpressure(int16_t channel, int16_t pressure) override {
    event("channelpressure ch %d %d", channel + 1, pressure);
  }
  void pitchbend(int16_t channel, int16_t value) override {
    event("pitchbend ch %d %d", channel + 1, value);
  }

  // System common and real-time messages.
  void songposition(int16_t beats) override { event("song position %d", beats); }
  void songselect(uint8_t song) override { event("song select %d", song); }
  void tunerequest() override { event("tune request"); }
  void timingclock() override { event("timing clock"); }
  void startsong() override { event("start"); }
  void continuesong() override { event("continue"); }
  void stopsong() override { event("stop"); }
  void activesensing() override { event("active sensing"); }

  // System exclusive; the four reset messages have callbacks of their own.
  void sysex(int16_t length, const uint8_t* /*data*/) override { event("sysex %d bytes", length); }
  void longsysex(FILE* /*file*/, int32_t /*position*/, int32_t length) override {
    event("sysex %ld bytes", static_cast<long>(length));
  }
  void gmon() override { event("GM on"); }
  void gsreset() override { event("GS reset"); }
  void gsexit() override { event("GS exit"); }
  void xgon() override { event("XG on"); }

 private:
  // One line: milliseconds since the start of the file, track, event.
  // timems_ and track_ belong to the reader and describe the event at hand.
  void event(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    std::printf("%8ld %3d ", static_cast<long>(timems_), track_);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: printevents song.mid\n");
    return 2;
  }
  EventPrinter printer(argv[1]);
  if (!printer.file()) {
    std::perror(argv[1]);
    return 1;
  }
  // Problems in the file are reported on standard error as they are met.
  return printer.read() ? 0 : 1;
}
