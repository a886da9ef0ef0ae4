// Benchmark workloads: a large dense file and small files of varied shape,
// all written with MidiWriter and all reading back without any message.
#include "workload.h"

#include <cstdio>
#include <cstring>

#include "tonvia/reader.h"
#include "tonvia/writer.h"

namespace tonviabench {

Random::Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
  if (state_ == 0) state_ = 1;
}

uint32_t Random::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

uint32_t Random::below(uint32_t n) { return next() % n; }

int16_t Random::range(int16_t lo, int16_t hi) {
  return static_cast<int16_t>(lo + static_cast<int32_t>(below(static_cast<uint32_t>(hi - lo + 1))));
}

bool Random::chance(uint32_t percent) { return below(100) < percent; }

namespace {

constexpr int16_t DRUMS = 9;

void name(tonvia::MidiWriter& w, int16_t type, const char* text) {
  w.textevent(type, static_cast<uint16_t>(std::strlen(text)),
              reinterpret_cast<const uint8_t*>(text));
}

// A GS parameter message (data set, address 40 1x 15: part mode), with its
// checksum, as many files send it before their notes.
void gsparameter(tonvia::MidiWriter& w, int16_t channel, int16_t value) {
  uint8_t data[10] = {0x41, 0x10, 0x42, 0x12, 0x40, 0, 0x15, 0, 0, 0xF7};
  data[5] = static_cast<uint8_t>(0x10 + ((channel + 1) & 0x0F));
  data[7] = static_cast<uint8_t>(value & 0x7F);
  const int32_t sum = data[4] + data[5] + data[6] + data[7];
  data[8] = static_cast<uint8_t>((128 - sum % 128) & 0x7F);
  w.sysex(static_cast<int16_t>(sizeof data), data);
}

// A long vendor message, larger than the reader's 8192-byte window.
void longsysex(tonvia::MidiWriter& w, Random& rnd, int16_t length) {
  static uint8_t data[16384];
  data[0] = 0x7D;  // non-commercial id
  for (int16_t k = 1; k < length - 1; ++k) data[k] = static_cast<uint8_t>(rnd.below(128));
  data[length - 1] = 0xF7;
  w.sysex(length, data);
}

struct TrackShape {
  int16_t channel;   // 0..15
  int16_t channels;  // 1: single channel; more: channel, channel + 1, ... in turn
  int32_t bars;
  int16_t step;         // ticks between note starts
  int16_t steps;        // per bar
  uint32_t notechance;  // percent of steps with a note or chord
  int16_t maxchord;     // notes per chord, 1..4
  uint32_t extras;      // percent chance per bar of controllers, bends, pressure
};

int16_t pickchannel(const TrackShape& shape, int32_t counter) {
  return static_cast<int16_t>((shape.channel + counter % shape.channels) & 0x0F);
}

// The set-up a track sends before its notes.
void trackprelude(tonvia::MidiWriter& w, Random& rnd, int16_t channel) {
  w.bankselect(channel, channel == DRUMS ? 0 : rnd.range(0, 3) == 0 ? 8 : 0);
  w.bankselectlsb(channel, 0);
  w.programchange(channel, channel == DRUMS ? 0 : rnd.range(0, 127));
  w.volume(channel, rnd.range(70, 120));
  w.balance(channel, rnd.range(20, 108));
  w.reverb(channel, rnd.range(0, 80));
  w.chorus(channel, rnd.range(0, 40));
  w.pitchbendrange(channel, 2);
}

// The notes of one track; time advances by shape.step * shape.steps a bar.
void trackbody(tonvia::MidiWriter& w, Random& rnd, const TrackShape& shape) {
  uint32_t pending = 0;  // ticks before the next event
  int32_t counter = 0;
  int16_t notes[4];
  for (int32_t bar = 0; bar < shape.bars; ++bar) {
    if (rnd.chance(shape.extras)) {
      const int16_t channel = pickchannel(shape, counter);
      w.deltatime(pending);
      pending = 0;
      switch (rnd.below(6)) {
        case 0: w.modulation(channel, rnd.range(0, 127)); break;
        case 1: w.expression(channel, rnd.range(40, 127)); break;
        case 2: w.sustain(channel, rnd.chance(50) ? 127 : 0); break;
        case 3:
          for (int k = 0; k < 4; ++k) {
            w.pitchbend(channel, rnd.range(0, 16383));
            w.deltatime(static_cast<uint32_t>(shape.step / 8));
          }
          w.pitchbend(channel, 8192);
          break;
        case 4: w.channelpressure(channel, rnd.range(0, 127)); break;
        default: w.controlchange(channel, rnd.range(12, 31), rnd.range(0, 127)); break;
      }
    }
    if (bar % 16 == 15) {
      w.deltatime(pending);
      pending = 0;
      const int16_t channel = pickchannel(shape, counter);
      w.programchange(channel, channel == DRUMS ? 0 : rnd.range(0, 127));
    }
    if (bar % 64 == 63) {
      w.deltatime(pending);
      pending = 0;
      gsparameter(w, pickchannel(shape, counter), rnd.range(0, 2));
    }
    for (int16_t s = 0; s < shape.steps; ++s) {
      if (!rnd.chance(shape.notechance)) {
        pending += static_cast<uint32_t>(shape.step);
        continue;
      }
      const int16_t channel = pickchannel(shape, counter++);
      const int16_t count = rnd.range(1, shape.maxchord);
      const int16_t low = channel == DRUMS ? 35 : rnd.range(36, 84);
      for (int16_t k = 0; k < count; ++k) {
        notes[k] = channel == DRUMS ? rnd.range(35, 81) : static_cast<int16_t>(low + 4 * k);
        w.deltatime(pending);
        pending = 0;
        w.noteon(channel, notes[k], rnd.range(1, 127));
      }
      if (rnd.chance(4)) w.keypressure(channel, notes[0], rnd.range(0, 127));
      // Held for part of the step, sometimes across the next (2-byte deltas).
      const uint32_t held = rnd.chance(10) ? static_cast<uint32_t>(shape.step) + rnd.below(160)
                                           : 1 + rnd.below(static_cast<uint32_t>(shape.step) - 1);
      w.deltatime(held);
      for (int16_t k = 0; k < count; ++k) w.noteoff(channel, notes[k], 0);
      const uint32_t full = static_cast<uint32_t>(shape.step);
      pending = held < full ? full - held : 0;
    }
  }
  w.deltatime(pending);
}

// Tempo map: a tempo and sometimes a marker at every bar.
void tempotrack(tonvia::MidiWriter& w, Random& rnd, int32_t bars, int32_t barticks,
                const char* title) {
  name(w, 3, title);
  name(w, 2, "generated for benchmarks");
  w.timesignature(4, 4, 24, 8);
  w.keysignature(rnd.range(-7, 7), rnd.range(0, 1));
  for (int32_t bar = 0; bar < bars; ++bar) {
    w.tempo(400000 + static_cast<int32_t>(rnd.below(300000)));
    if (bar % 32 == 0) {
      char marker[24];
      std::snprintf(marker, sizeof marker, "bar %ld", static_cast<long>(bar + 1));
      name(w, 6, marker);
    }
    w.deltatime(static_cast<uint32_t>(barticks));
  }
}

// Written bytes per bar of one channel track of the big file, measured.
constexpr int32_t BIGBARBYTES = 173;

constexpr int16_t SIXTEENDIVISION = 480;  // [ticks per quarter note]

// A format 1 file of 16 tracks, about megabytes in all: the tempo track with
// the given title, then one track per channel, named "Part n", whose events
// body writes.
template <class Body>
int16_t writesixteentracks(const char* path, uint64_t seed, int32_t megabytes, int32_t barbytes,
                           const char* title, Body body) {
  Random rnd(seed);
  tonvia::MidiWriter w(path);
  if (!w.file()) return 0;
  const int16_t division = SIXTEENDIVISION;
  const int16_t tracks = 16;
  const int64_t target = static_cast<int64_t>(megabytes) * 1024 * 1024;
  int32_t bars = static_cast<int32_t>(target / (tracks - 1) / barbytes);
  if (bars < 1) bars = 1;
  w.header(1, tracks, division);

  w.trackstart();
  tempotrack(w, rnd, bars, 16 * division / 4, title);
  w.trackend();

  for (int16_t t = 2; t <= tracks; ++t) {
    const int16_t channel = static_cast<int16_t>(t - 2);
    w.trackstart();
    char part[16];
    std::snprintf(part, sizeof part, "Part %d", static_cast<int>(t - 1));
    name(w, 3, part);
    body(w, rnd, channel, bars);
    w.trackend();
  }
  return 1;
}

}  // namespace

int16_t writebigfile(const char* path, int32_t megabytes) {
  return writesixteentracks(
      path, static_cast<uint64_t>(megabytes), megabytes, BIGBARBYTES, "dense benchmark file",
      [](tonvia::MidiWriter& w, Random& rnd, int16_t channel, int32_t bars) {
        if (channel == 0) w.gsreset();
        trackprelude(w, rnd, channel);
        TrackShape shape{channel, 1,  bars, static_cast<int16_t>(SIXTEENDIVISION / 4),
                         16,      85, 3,    30};
        trackbody(w, rnd, shape);
      });
}

namespace {

// One channel track of the dense file: notes on one channel with running
// status throughout (a note ends with a note-on of velocity 0), 1-byte
// deltas, and now and then a controller or pitch bend, which interrupts the
// running status.
void densetrack(tonvia::MidiWriter& w, Random& rnd, int16_t channel, int32_t bars) {
  uint32_t pending = 0;
  int16_t notes[3];
  for (int32_t bar = 0; bar < bars; ++bar) {
    if (rnd.chance(20)) {
      w.deltatime(pending);
      pending = 0;
      if (rnd.chance(50)) {
        w.expression(channel, rnd.range(40, 127));
      } else {
        w.pitchbend(channel, rnd.range(0, 16383));
      }
    }
    for (int16_t s = 0; s < 16; ++s) {
      const int16_t count = rnd.range(1, 3);
      const int16_t low = rnd.range(36, 84);
      for (int16_t k = 0; k < count; ++k) {
        notes[k] = static_cast<int16_t>(low + 4 * k);
        w.deltatime(pending);
        pending = 0;
        w.noteon(channel, notes[k], rnd.range(1, 127));
      }
      const uint32_t held = 1 + rnd.below(100);
      w.deltatime(held);
      for (int16_t k = 0; k < count; ++k) w.noteon(channel, notes[k], 0);
      pending = 120 - held;
    }
  }
  w.deltatime(pending);
}

// Written bytes per bar of one channel track of the dense file, measured.
constexpr int32_t DENSEBARBYTES = 194;

}  // namespace

int16_t writedensefile(const char* path, int32_t megabytes) {
  return writesixteentracks(path, 0xDE5Eull + static_cast<uint64_t>(megabytes), megabytes,
                            DENSEBARBYTES, "dense benchmark file, running status",
                            [](tonvia::MidiWriter& w, Random& rnd, int16_t channel, int32_t bars) {
                              trackprelude(w, rnd, channel);
                              densetrack(w, rnd, channel, bars);
                            });
}

int16_t writemanytracksfile(const char* path, int16_t tracks) {
  tonvia::MidiWriter w(path);
  if (!w.file()) return 0;
  w.header(1, static_cast<int16_t>(tracks + 1), 480);
  w.trackstart();
  w.tempo(500000);
  w.trackend();
  for (int16_t t = 0; t < tracks; ++t) {
    w.trackstart();
    const int16_t channel = static_cast<int16_t>(t & 0x0F);
    // A tempo event outside the tempo track: the length in time is the
    // merged reader's.
    if (t == 0) w.tempo(500000);
    // Track t plays at the ticks t + k * tracks: no two tracks at one tick.
    for (int16_t n = 0; n < 16; ++n) {
      w.deltatime(n == 0 ? static_cast<uint32_t>(t) : static_cast<uint32_t>(tracks));
      w.noteon(channel, static_cast<int16_t>(36 + (t + n) % 48), 90);
      w.deltatime(static_cast<uint32_t>(tracks));
      w.noteon(channel, static_cast<int16_t>(36 + (t + n) % 48), 0);
    }
    w.trackend();
  }
  return w.finish();
}

int16_t writetempomapfile(const char* path, int32_t changes, int16_t tracks) {
  tonvia::MidiWriter w(path);
  if (!w.file()) return 0;
  w.header(1, static_cast<int16_t>(tracks + 1), 480);
  w.trackstart();
  for (int32_t k = 0; k < changes; ++k) {
    w.deltatime(k == 0 ? 0 : 10);
    w.tempo(400000 + (k % 7) * 25000);
  }
  w.trackend();
  const uint32_t last = 10u * static_cast<uint32_t>(changes) + 480;
  for (int16_t t = 0; t < tracks; ++t) {
    w.trackstart();
    const int16_t channel = static_cast<int16_t>(t & 0x0F);
    w.noteon(channel, 60, 90);
    w.deltatime(240);
    w.noteon(channel, 60, 0);
    w.deltatime(last - 240);
    w.noteon(channel, 64, 90);
    w.deltatime(240);
    w.noteon(channel, 64, 0);
    w.trackend();
  }
  return w.finish();
}

int16_t writesmallfile(const char* path, uint32_t seed) {
  Random rnd(0x5EED0000ull + seed);
  tonvia::MidiWriter w(path);
  if (!w.file()) return 0;
  static const int16_t DIVISIONS[] = {96, 120, 192, 240, 384, 480, 960};
  const int16_t division = DIVISIONS[rnd.below(7)];
  const uint32_t f = rnd.below(100);
  const int16_t format = f < 40 ? 0 : f < 95 ? 1 : 2;
  const uint32_t size = rnd.below(100);
  // Tiny, ordinary and long songs; the long ones have few tracks.
  const int32_t bars = size < 20   ? rnd.range(1, 4)
                       : size < 85 ? rnd.range(8, 48)
                                   : rnd.range(64, 128);
  int16_t tracks = 1;
  if (format == 1)
    tracks = size < 20 ? rnd.range(2, 4) : size < 85 ? rnd.range(2, 12) : rnd.range(2, 5);
  if (format == 2) tracks = rnd.range(1, 4);
  const uint32_t reset = rnd.below(4);  // none, GM, GS, XG
  const bool longmessage = rnd.chance(2);
  w.header(format, tracks, division);

  int16_t nextchannel = 0;
  for (int16_t t = 1; t <= tracks; ++t) {
    w.trackstart();
    if (format == 1 && t == 1) {
      tempotrack(w, rnd, rnd.chance(50) ? 1 : bars, 4 * division, "small benchmark file");
      if (rnd.chance(20)) w.smpteoffset(1, 1, 0, 0, 0, 0);
      w.trackend();
      continue;
    }
    if (format != 1) {
      name(w, 3, "song");
      w.tempo(300000 + static_cast<int32_t>(rnd.below(600000)));
      w.timesignature(rnd.range(2, 7), rnd.chance(70) ? 4 : 8, 24, 8);
    } else {
      char title[16];
      std::snprintf(title, sizeof title, "Track %d", static_cast<int>(t));
      if (rnd.chance(90)) name(w, 3, title);
      if (rnd.chance(10)) name(w, 4, "instrument");
    }
    if (t == (format == 1 ? 2 : 1)) {
      if (reset == 1) w.gmon();
      if (reset == 2) w.gsreset();
      if (reset == 3) w.xgon();
    }
    TrackShape shape;
    shape.channels = format == 0 ? rnd.range(2, 16) : rnd.chance(5) ? 2 : 1;
    shape.channel = format == 0 ? 0 : nextchannel;
    nextchannel = static_cast<int16_t>((nextchannel + shape.channels) & 0x0F);
    shape.bars = bars;
    shape.step = static_cast<int16_t>(division / (rnd.chance(50) ? 4 : 2));
    shape.steps = static_cast<int16_t>(4 * division / shape.step);
    shape.notechance = 30 + rnd.below(70);
    shape.maxchord = rnd.range(1, 4);
    shape.extras = rnd.below(60);
    for (int16_t k = 0; k < shape.channels; ++k) {
      trackprelude(w, rnd, static_cast<int16_t>((shape.channel + k) & 0x0F));
    }
    if (longmessage && t == tracks) longsysex(w, rnd, rnd.range(9000, 12000));
    if (rnd.chance(10)) name(w, 5, "la la la");
    trackbody(w, rnd, shape);
    w.trackend();
  }
  return 1;
}

namespace {

// Counts what the reader reports; overrides nothing else.
class CheckReader : public tonvia::MidiReader {
 public:
  explicit CheckReader(const char* path) : tonvia::MidiReader(path) {}
  void error(const char* message) override {
    ++errors_;
    std::fprintf(stderr, "error: %s\n", message);
  }
  void warning(const char* message) override {
    ++warnings_;
    std::fprintf(stderr, "warning: %s\n", message);
  }
  void deltatime(int32_t) override { ++events_; }
  void progress(int16_t percent) override { percent_seen_ = percent; }

  int32_t errors_ = 0;
  int32_t warnings_ = 0;
  int64_t events_ = 0;
  int16_t percent_seen_ = 0;
};

}  // namespace

ReadCheck checkfile(const char* path) {
  CheckReader reader(path);
  ReadCheck check{0, 0, 0, 0, 0};
  if (!reader.file()) return check;
  check.result = reader.read();
  check.errors = reader.errors_;
  check.warnings = reader.warnings_;
  check.events = reader.events_;
  check.percent = reader.percent_seen_;
  return check;
}

}  // namespace tonviabench
