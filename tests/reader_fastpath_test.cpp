// The reader's shortcuts on the per-event path give exactly what the plain
// computation gives: progress at the same events with the same values, every
// byte still taken through peek().
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "pathtrace.h"
#include "recorder.h"
#include "tonvia/copier.h"
#include "tonvia/mergereader.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"

namespace testing_tonvia {
namespace {

// count events of 1 to 3 bytes after deltas of 1 or 2 bytes, so that event
// starts fall on every kind of position.
Bytes events(int count) {
  Bytes body;
  for (int n = 0; n < count; ++n) {
    Bytes delta = var(static_cast<uint32_t>(n % 7 == 0 ? 200 : n % 3));
    body.insert(body.end(), delta.begin(), delta.end());
    switch (n % 4) {
      case 0: body.insert(body.end(), {0x90, 0x3C, 0x40}); break;
      case 1: body.insert(body.end(), {0x3C, 0x00}); break;  // running status
      case 2: body.insert(body.end(), {0xC0, 0x05}); break;
      default: body.insert(body.end(), {0xF8}); break;
    }
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return body;
}

// Checks progress against the percentage of each event's start, computed
// the plain way: progress(p) comes before an event exactly when p, the
// start's pos * 100 / length, differs from percent_ as it stood.
class ProgressCheck : public tonvia::MidiReader {
 public:
  ProgressCheck(const char* name, int16_t reset) : tonvia::MidiReader(name), reset_(reset) {}

  void progress(int16_t percent) override {
    calls.push_back(percent);
    // A class may move percent_ itself; the next event must see that.
    if (reset_ >= 0) percent_ = reset_;
  }
  void deltatime(int32_t) override {
    const int64_t start = pos_ - varlength_;
    int64_t percent = start * 100 / midilength();
    if (percent > 100) percent = 100;
    if (percent != before_) {
      expected.push_back(static_cast<int16_t>(percent));
      before_ = static_cast<int16_t>(reset_ >= 0 ? reset_ : percent);
    }
  }
  // Nothing else moves percent_: what the track starts with is known here.
  void trackstart(int16_t, int32_t, int16_t) override { before_ = percent_; }

  std::vector<int16_t> calls;
  std::vector<int16_t> expected;

 private:
  int16_t reset_;       // value progress() leaves in percent_, -1 none
  int16_t before_ = 0;  // percent_ as the next event finds it
};

TEST(ReaderFastPath, ProgressAsComputedAtEveryEvent) {
  struct Case {
    const char* name;
    int leading;  // bytes before "MThd"
    int tracks;
    int perTrack;  // events a track
  };
  const Case cases[] = {
      {"one event", 0, 1, 1},
      {"short track", 0, 1, 7},
      {"fewer bytes than 100", 0, 2, 3},
      {"about 100 bytes", 13, 1, 25},
      {"thousands of events", 0, 3, 4000},
      {"after other data", 37, 4, 333},
      {"one long track", 5, 1, 30000},
  };
  for (const Case& c : cases) {
    Bytes file(static_cast<size_t>(c.leading), 0x00);
    Bytes header = mthd(1, static_cast<uint16_t>(c.tracks), 96);
    file.insert(file.end(), header.begin(), header.end());
    for (int t = 0; t < c.tracks; ++t) {
      Bytes track = mtrk(events(c.perTrack + t));
      file.insert(file.end(), track.begin(), track.end());
    }
    const std::string path = tempfile(file);
    for (int16_t reset : {-1, 0, 50}) {
      ProgressCheck reader(path.c_str(), reset);
      ASSERT_EQ(reader.read(), 1) << c.name;
      std::vector<int16_t> calls = reader.calls;
      ASSERT_FALSE(calls.empty()) << c.name;
      EXPECT_EQ(calls.back(), 100) << c.name;  // the end of the file
      calls.pop_back();
      EXPECT_EQ(calls, reader.expected) << c.name << ", percent_ reset to " << reset;
    }
  }
}

// Turns channel 0 into channel 5 in the status bytes 90 and C0.
void translate(uint8_t* bytes, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if (bytes[k] == 0x90 || bytes[k] == 0xC0) bytes[k] = static_cast<uint8_t>(bytes[k] | 0x05);
  }
}

// Serves every byte from its own translated copy of the file: if any byte
// bypassed peek(), a channel 0 would show.
class Translating : public Recorder {
 public:
  Translating(const char* name, const Bytes& file) : Recorder(name), copy_(file) {
    translate(copy_.data(), copy_.size());
  }
  uint8_t* peek(uint16_t count) override {
    ++peeks;
    if (pos_ < 0 || static_cast<size_t>(pos_) + count > copy_.size()) return nullptr;
    return copy_.data() + pos_;
  }
  int peeks = 0;

 private:
  Bytes copy_;
};

// The same through the reader's own peek(), translated on the way.
class Wrapping : public Recorder {
 public:
  explicit Wrapping(const char* name) : Recorder(name) {}
  uint8_t* peek(uint16_t count) override {
    ++peeks;
    uint8_t* p = Recorder::peek(count);
    if (!p) return p;
    std::memcpy(out_, p, count);
    translate(out_, count);
    return out_;
  }
  int peeks = 0;

 private:
  uint8_t out_[65536];
};

// The overrides one class further down, and with the reader not the first
// base of the object.
struct Polymorphic {
  virtual ~Polymorphic() = default;
  virtual int kind() const { return 1; }
};
struct Below : Translating {
  using Translating::Translating;
};
struct Second : Polymorphic, Wrapping {
  using Wrapping::Wrapping;
};

template <class Reader>
void expectchannel5(Reader& reader, const Bytes& file, const char* name) {
  reader.logprogress = false;
  ASSERT_EQ(reader.read(), 1) << name;
  int notes = 0;
  for (const std::string& line : reader.log) {
    for (const char* kind : {"noteon ", "noteoff ", "programchange "}) {
      if (line.rfind(kind, 0) == 0) {
        EXPECT_EQ(line.substr(std::strlen(kind), 2), "5 ") << name << ": " << line;
      }
    }
    if (line == "noteon 5 60 64") ++notes;
  }
  EXPECT_EQ(notes, 1250) << name;
  EXPECT_EQ(reader.log[1], "trackstart 1 " + std::to_string(file.size() - 22) + " 5") << name;
  EXPECT_GT(reader.peeks, 5000 * 2) << name;
}

TEST(ReaderFastPath, EveryByteThroughPeek) {
  // Status bytes 90 and C0 only stand as statuses in this file.
  const Bytes file = cat({mthd(0, 1, 96), mtrk(events(5000))});
  const std::string path = tempfile(file);
  Translating own(path.c_str(), file);
  expectchannel5(own, file, "own source");
  Wrapping wrapping(path.c_str());
  expectchannel5(wrapping, file, "reader's peek, translated");
  Below below(path.c_str(), file);
  expectchannel5(below, file, "override one class up");
  Second second(path.c_str());
  expectchannel5(second, file, "reader as second base");
}

// Random tracks of every kind of event, now and then damaged or cut short.
Bytes randomfile(uint32_t seed) {
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const int tracks = 1 + static_cast<int>(next(4));
  Bytes file = mthd(static_cast<uint16_t>(next(3)), static_cast<uint16_t>(tracks), 96);
  for (int t = 0; t < tracks; ++t) {
    Bytes body;
    const int events = static_cast<int>(next(2) ? next(40) : next(6000));
    const uint8_t channels = static_cast<uint8_t>(next(3) ? 1 : 1 + next(16));
    const uint8_t first = static_cast<uint8_t>(next(16));
    for (int n = 0; n < events; ++n) {
      const uint32_t kind = next(100);
      Bytes delta = var(next(4) == 0 ? next(0x200000) : next(3) ? next(128) : 0);
      body.insert(body.end(), delta.begin(), delta.end());
      const uint8_t channel = static_cast<uint8_t>((first + next(channels)) & 0x0F);
      if (kind < 70) {
        const uint8_t statuses[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
        const uint8_t status = static_cast<uint8_t>(statuses[next(7)] | channel);
        if (next(3)) body.push_back(status);  // else running status, or a stray data byte
        body.push_back(static_cast<uint8_t>(next(128)));
        body.push_back(static_cast<uint8_t>(next(10) ? next(128) : next(256)));
      } else if (kind < 78) {
        body.insert(body.end(), {0xFF, 0x51, 0x03, 0x07, static_cast<uint8_t>(next(256)), 0x20});
      } else if (kind < 84) {
        const uint32_t length = next(20) ? next(12) : 8000 + next(3000);
        body.push_back(0xF0);
        Bytes field = var(length + 1);
        body.insert(body.end(), field.begin(), field.end());
        for (uint32_t k = 0; k < length; ++k) body.push_back(static_cast<uint8_t>(next(128)));
        body.push_back(0xF7);
      } else if (kind < 88) {
        const uint8_t system[] = {0xF8, 0xFA, 0xFC, 0xFE, 0xF6};
        body.push_back(system[next(5)]);
      } else if (kind < 92) {
        body.insert(body.end(), {0xFF, 0x01, 0x03, 'a', 'b', 'c'});
      } else if (kind < 94) {
        body.insert(body.end(), {0xB0, 0x65, 0x00, 0x00, 0xB0, 0x64, 0x00, 0x00, 0xB0, 0x06, 0x02});
      } else {
        body.insert(body.end(), {0xF2, static_cast<uint8_t>(next(128)), 0x01});
      }
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes track = mtrk(body);
    file.insert(file.end(), track.begin(), track.end());
  }
  // Damage: a byte changed, or the file cut short.
  if (next(4) == 0)
    file[14 + next(static_cast<uint32_t>(file.size() - 14))] = static_cast<uint8_t>(next(256));
  if (next(4) == 0) file.resize(14 + next(static_cast<uint32_t>(file.size() - 14)));
  return file;
}

// One read of the file on the direct path and one on the exact path, with
// the same options, set-up and meddling: the same result, and the same calls
// with the same state at each.
// The same read of the file on the direct and on the exact path: through
// the stream in open mode mode, or over the whole file in memory.
constexpr uint8_t INMEMORY = 0xFF;

template <class T>
void readboth(tracing::Direct<T>& direct, tracing::Exact<T>& exact, uint16_t options, bool meddle,
              uint8_t expectedpath, const std::string& what) {
  direct.setoptions(options);
  exact.setoptions(options);
  direct.meddle = meddle;
  exact.meddle = meddle;
  const int16_t directresult = direct.read();
  const int16_t exactresult = exact.read();
  ASSERT_EQ(direct.lastkept(), expectedpath) << what;
  ASSERT_EQ(exact.lastkept(), 0) << what;
  ASSERT_EQ(directresult, exactresult) << what;
  ASSERT_EQ(direct.log.size(), exact.log.size()) << what;
  for (size_t k = 0; k < direct.log.size(); ++k) {
    ASSERT_EQ(direct.log[k], exact.log[k]) << what << ", line " << k;
  }
  if (meddle) return;  // a callback may have ended the read
  // Every read ends: a successful one with endoffile(), a failed one having
  // said why.
  if (directresult == 0) {
    bool error = false;
    for (const std::string& line : direct.log) error |= line.rfind("error ", 0) == 0;
    EXPECT_TRUE(error) << what;
  } else {
    ASSERT_FALSE(direct.log.empty()) << what;
    EXPECT_EQ(direct.log.back().rfind("endoffile ", 0), 0u) << what << ": " << direct.log.back();
  }
}

// One read of the file on the direct path and one on the exact path, with
// the same options, set-up and meddling: the same result, and the same calls
// with the same state at each.
template <class T>
void expectsamepath(const std::string& path, const Bytes& bytes, uint16_t options, uint8_t mode,
                    bool meddle, uint8_t expectedpath, const std::string& what) {
  if (mode == INMEMORY) {
    tracing::Direct<T> direct(bytes.data(), static_cast<int32_t>(bytes.size()));
    tracing::Exact<T> exact(bytes.data(), static_cast<int32_t>(bytes.size()));
    readboth(direct, exact, options, meddle, expectedpath, what);
  } else {
    tracing::Direct<T> direct(path.c_str(), nullptr, mode);
    tracing::Exact<T> exact(path.c_str(), nullptr, mode);
    readboth(direct, exact, options, meddle, expectedpath, what);
  }
}

constexpr uint8_t ALLKEPT =
    tonvia::KEEPSPEEK | tonvia::KEEPSREADEVENT | tonvia::KEEPSDELTATIME | tonvia::KEEPSRAWEVENT;
constexpr uint8_t LOGGINGALL = tonvia::KEEPSPEEK | tonvia::KEEPSREADEVENT;

// Every way of reading a file that the direct path treats apart.
void expectsamepaths(const std::string& path, uint16_t options, const std::string& what) {
  const Bytes bytes = readfile(path);
  // A file held whole is one of at most 32767 bytes; a longer one is read
  // through the window in either open mode.
  const bool whole = bytes.size() <= 32767;
  for (bool meddle : {false, true}) {
    for (uint8_t mode : {tonvia::READWINDOW, tonvia::READWHOLE, INMEMORY}) {
      if (mode == tonvia::READWHOLE && !whole) continue;
      const std::string how = what + (meddle ? ", meddling" : "") + ", mode " +
                              std::to_string(mode) + ", options " + std::to_string(options);
      expectsamepath<tracing::Traced<tonvia::MidiReader>>(path, bytes, options, mode, meddle,
                                                          ALLKEPT, how);
      expectsamepath<tracing::TracedAll<tonvia::MidiReader>>(path, bytes, options, mode, meddle,
                                                             LOGGINGALL, how + ", all logged");
      expectsamepath<tracing::Traced<tonvia::MidiMergeReader>>(path, bytes, options, mode, meddle,
                                                               ALLKEPT, how + ", merged");
      expectsamepath<tracing::TracedQuiet<tonvia::MidiReader>>(
          path, bytes, options, mode, meddle, ALLKEPT | tonvia::KEEPSPROGRESS,
          how + ", progress kept");
      expectsamepath<tracing::TracedQuiet<tonvia::MidiMergeReader>>(
          path, bytes, options, mode, meddle, ALLKEPT | tonvia::KEEPSPROGRESS,
          how + ", merged, progress kept");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Options of the random files: none mostly, else raw routes and the rest.
uint16_t randomoptions(uint32_t seed) {
  const uint32_t n = seed * 2246822519u;
  if ((n >> 28) < 6) return 0;
  return static_cast<uint16_t>((n >> 8) & 0x3FFD);  // every bit but SKIPEVENTS
}

TEST(ReaderFastPath, SameTraceAsTheExactPathOnRandomFiles) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    const std::string path = tempfile(randomfile(seed));
    expectsamepaths(path, randomoptions(seed), "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A format 1 file whose first track changes the tempo far more often than
// the recorded part of the map holds, and later tracks of notes with
// running status whose deltas cross those changes, and now and then a
// long one.
Bytes tempomapfile() {
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  Bytes tempi;
  for (int n = 0; n < 3000; ++n) {
    Bytes delta = var(1 + next(300));
    tempi.insert(tempi.end(), delta.begin(), delta.end());
    const uint32_t tempo = 300000 + next(400000);
    tempi.insert(tempi.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16),
                               static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
  }
  tempi.insert(tempi.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes file = cat({mthd(1, 3, 96), mtrk(tempi)});
  for (uint8_t channel : {0, 9}) {
    Bytes notes = {0x00, static_cast<uint8_t>(0x90 | channel), 0x3C, 0x40};
    for (int n = 0; n < 20000; ++n) {
      Bytes delta = var(next(50) == 0 ? 1000 + next(3000) : next(128));
      notes.insert(notes.end(), delta.begin(), delta.end());
      notes.insert(notes.end(), {static_cast<uint8_t>(0x30 + next(40)),
                                 static_cast<uint8_t>(n % 2 ? 0 : 1 + next(126))});
    }
    notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes track = mtrk(notes);
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

TEST(ReaderFastPath, SameTraceAsTheExactPathThroughALongTempoMap) {
  const std::string path = tempfile(tempomapfile());
  for (uint16_t options : {uint16_t{0}, tonvia::RAWNOTES,
                           uint16_t{tonvia::RAWNOTES | tonvia::COUNTNOTES}}) {
    expectsamepaths(path, options, "long tempo map");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A format 1 file whose first track changes the tempo once, many ticks in,
// and whose second track's events reach that change with few bytes each:
// deltas just short of a large pause or of 128 ticks, and running status.
// Where the change is that far ahead, a run may take events without
// looking for it only while none of them can reach it: the percentages
// (runs end at each) span hundreds of events here.
TEST(ReaderFastPath, SameTraceAsTheExactPathForAChangeOfTempoFarAhead) {
  struct Case {
    const char* name;
    uint32_t delta;  // of every event
    bool notes;      // notes of 2 data bytes, else program changes of 1
    int count;       // events
    uint32_t change;  // tick of the change of tempo
  };
  const Case cases[] = {
      {"deltas of 999 ticks, notes", 999, true, 20000, 70000},
      {"deltas of 127 ticks, notes", 127, true, 30000, 70000},
      {"deltas of 999 ticks, program changes", 999, false, 20000, 70000},
      {"the change beyond the last event", 999, false, 100, 200000},
  };
  for (const Case& c : cases) {
    Bytes tempi = var(c.change);
    tempi.insert(tempi.end(), {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    Bytes body = c.notes ? Bytes{0x00, 0x90, 0x3C, 0x40} : Bytes{0x00, 0xC0, 0x05};
    for (int n = 0; n < c.count; ++n) {
      const Bytes delta = var(c.delta);
      body.insert(body.end(), delta.begin(), delta.end());
      body.push_back(static_cast<uint8_t>(n % 100));
      if (c.notes) body.push_back(static_cast<uint8_t>(n % 2 ? 0 : 64));
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const std::string path = tempfile(cat({mthd(1, 2, 96), mtrk(tempi), mtrk(body)}));
    for (uint16_t options : {uint16_t{0}, uint16_t{tonvia::RAWNOTES | tonvia::COUNTNOTES}}) {
      expectsamepaths(path, options, c.name);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The note-ons and then the note-offs of each channel of each track (32
// figures a track), as counted by the reader (COUNTNOTES) and, where they
// reach noteon() and noteoff(), by the class itself.
template <bool Declared>
class NoteCounts : public tonvia::MidiReader {
 public:
  NoteCounts(const char* path, uint16_t options) : tonvia::MidiReader(path) {
    if (Declared) keepsreader<NoteCounts>();
    options_ = options;
  }
  void noteon(int16_t channel, int16_t, int16_t) override { ++own[channel]; }
  void noteoff(int16_t channel, int16_t, int16_t) override { ++own[16 + channel]; }
  void trackend(int16_t) override {
    for (int16_t k = 0; k < 32; ++k) {
      counted.push_back(k < 16 ? noteons(k) : noteoffs(static_cast<int16_t>(k - 16)));
      called.push_back(own[k]);
      own[k] = 0;
    }
  }
  std::vector<uint32_t> counted;
  std::vector<uint32_t> called;
  uint32_t own[32] = {};
};

// Every note-on with a velocity above 0 and every note-off (8n, and 9n of
// velocity 0) is counted, on either path and however notes are routed:
// through runs of notes passed over, deltas that cross the tempo map,
// invalid data bytes and running status.
TEST(ReaderFastPath, NoteOnsCountedOnEveryPath) {
  const Bytes odd = cat({mthd(1, 2, 96), mtrk(hex("00 FF 51 03 07 A1 20  60 FF 51 03 0F 42 40")),
                         mtrk(hex("00 90 3C 40  00 3C 00  10 3E 81  00 91 80 40  70 80 3C 40"
                                  "  00 99 24 7F  00 24 00  00 24 01  00 FF 2F 00"))});
  std::vector<std::string> paths = {tempfile(tempomapfile()), tempfile(odd)};
  for (uint32_t seed = 1; seed <= 40; ++seed) paths.push_back(tempfile(randomfile(seed)));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    NoteCounts<false> called(path.c_str(), tonvia::COUNTNOTES);
    NoteCounts<true> direct(path.c_str(), tonvia::COUNTNOTES);
    NoteCounts<true> passed(path.c_str(), tonvia::COUNTNOTES | tonvia::RAWNOTES);
    NoteCounts<false> exactpassed(path.c_str(), tonvia::COUNTNOTES | tonvia::RAWNOTES);
    NoteCounts<true> uncounted(path.c_str(), 0);
    const int16_t result = called.read();
    EXPECT_EQ(direct.read(), result);
    EXPECT_EQ(passed.read(), result);
    EXPECT_EQ(exactpassed.read(), result);
    EXPECT_EQ(uncounted.read(), result);
    EXPECT_EQ(called.counted, called.called);
    EXPECT_EQ(direct.counted, called.called);
    EXPECT_EQ(passed.counted, called.called);
    EXPECT_EQ(exactpassed.counted, called.called);
    EXPECT_EQ(uncounted.counted, std::vector<uint32_t>(uncounted.called.size(), 0));
    EXPECT_EQ(uncounted.called, called.called);
  }
  // The odd file's second track: 3C, 91 80 (an invalid note value), 99 24
  // and 24 01; 3E 81 has an invalid velocity, which noteon() gets. Note-offs
  // 3C 00, 80 3C 40 and 24 00.
  NoteCounts<true> odd2(paths[1].c_str(), tonvia::COUNTNOTES | tonvia::RAWNOTES);
  ASSERT_EQ(odd2.read(), 1);
  ASSERT_EQ(odd2.counted.size(), 64u);
  EXPECT_EQ(odd2.counted[32 + 0], 2u);
  EXPECT_EQ(odd2.counted[32 + 1], 1u);
  EXPECT_EQ(odd2.counted[32 + 9], 2u);
  EXPECT_EQ(odd2.counted[32 + 16 + 0], 2u);
  EXPECT_EQ(odd2.counted[32 + 16 + 9], 1u);
}

// The note counts of single shapes, on each path and routing: the second
// track of a format 1 file whose first track changes the tempo at tick 32,
// so that a delta of 40 reaches the change.
TEST(ReaderFastPath, NoteOffsCountedBesideNoteOns) {
  struct Case {
    const char* name;
    const char* events;  // of the second track, before its End of Track
    uint32_t ons;        // on channel 2
    uint32_t offs;
    uint32_t others;  // notes on other channels
  };
  const Case cases[] = {
      {"note-on", "00 92 3C 40", 1, 0, 0},
      {"note-off", "00 82 3C 40", 0, 1, 0},
      {"note-off of velocity 0", "00 82 3C 00", 0, 1, 0},
      {"note-on of velocity 0", "00 92 3C 00", 0, 1, 0},
      {"running note-ons and offs", "00 92 3C 40  00 3C 00  00 3E 01  00 3E 00", 2, 2, 0},
      {"running note-offs", "00 82 3C 40  00 3C 00  00 3E 7F", 0, 3, 0},
      {"other channels and kinds", "00 91 3C 40  00 83 3C 40  00 B2 07 64  00 E2 00 40", 0, 0, 2},
      {"invalid bytes", "00 92 3C 81  00 82 80 40  00 92 3C 00", 1, 2, 0},
      {"reaching the tempo change", "28 92 3C 40  28 3C 00  00 82 3C 40", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = cat({mthd(1, 2, 96), mtrk(hex("20 FF 51 03 07 A1 20  00 FF 2F 00")),
                            mtrk(cat({hex(c.events), hex("00 FF 2F 00")}))});
    const std::string path = tempfile(file);
    for (uint16_t options : {tonvia::COUNTNOTES, uint16_t{tonvia::COUNTNOTES | tonvia::RAWNOTES}}) {
      SCOPED_TRACE(options);
      NoteCounts<true> direct(path.c_str(), options);
      NoteCounts<false> exact(path.c_str(), options);
      ASSERT_EQ(direct.read(), 1);
      ASSERT_EQ(exact.read(), 1);
      ASSERT_EQ(direct.counted.size(), 64u);
      EXPECT_EQ(direct.counted, exact.counted);
      EXPECT_EQ(direct.counted[32 + 2], c.ons);
      EXPECT_EQ(direct.counted[32 + 16 + 2], c.offs);
      uint32_t total = 0;
      for (uint32_t count : direct.counted) total += count;
      EXPECT_EQ(total, c.ons + c.offs + c.others);
      if (!(options & tonvia::RAWNOTES)) {
        EXPECT_EQ(direct.called, direct.counted);
      }
    }
  }
}

// Long deltas at and around the large-pause limit of each tempo in force
// (an hour, or 2^24 ticks), which the time step takes up to the limit and
// leaves to the exact step from there: tempos set by the track itself and by
// the first track's map, several divisions, a delta repeated (the step keeps
// the last long delta's time) and one changed.
// pauses receives the count of deltas at the limit or past it, in one track
// of notes.
Bytes longdeltafile(uint16_t division, uint16_t format, int& pauses) {
  const uint32_t tempos[] = {500000, 120000, 16777215, 3000000, 100};
  auto limitof = [division](uint32_t tempo) {
    const uint64_t hour = UINT64_C(3600000) * division * 1000;
    const uint64_t ticks = (hour + tempo - 1) / tempo;
    return static_cast<uint32_t>(ticks < 0x1000000 ? ticks : 0x1000000);
  };
  Bytes map;
  Bytes notes = {0x00, 0x91, 0x3C, 0x40};
  auto tempo = [](Bytes& body, uint32_t delta, uint32_t value) {
    Bytes field = var(delta);
    body.insert(body.end(), field.begin(), field.end());
    body.insert(body.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(value >> 16),
                             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  };
  auto note = [&notes](uint32_t delta, uint8_t velocity) {
    Bytes field = var(delta);
    notes.insert(notes.end(), field.begin(), field.end());
    notes.insert(notes.end(), {0x3C, velocity});  // running status
  };
  uint32_t at = 0;
  for (uint32_t value : tempos) {
    const uint32_t limit = limitof(value);
    const uint32_t deltas[] = {limit - 1, limit - 1, limit, limit + 1, limit - 2,
                               999,       1000,      1000,  1001,      0x0FFFFFF,
                               0x1000000, 127,       128,   limit / 2};
    // In format 1 the map sets the tempo where the notes of this tempo start.
    if (format == 1) {
      tempo(map, at, value);
      at = 0;
    } else {
      tempo(notes, 0, value);
    }
    for (uint32_t delta : deltas) {
      pauses += delta >= limit;
      note(delta, 0x40);
      note(0, 0x00);
      at += delta;
    }
  }
  notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
  map.insert(map.end(), {0x00, 0xFF, 0x2F, 0x00});
  if (format == 0) return cat({mthd(0, 1, division), mtrk(notes)});
  return cat({mthd(1, 3, division), mtrk(map), mtrk(notes), mtrk(notes)});
}

// Meta events in the channel pre-scan, which the direct path passes over
// within the window: before and between channel messages, with length
// fields of one to four bytes, with data that run past the end of the file
// (the scan then reads them as events) and across the end of the window.
TEST(ReaderFastPath, SameTraceAsTheExactPathForMetaEventsInThePreScan) {
  const auto onetrack = [](const Bytes& events) { return cat({mthd(0, 1, 96), mtrk(events)}); };
  const std::string end = " 00 FF 2F 00";
  std::vector<std::pair<std::string, Bytes>> files = {
      {"before and between",
       onetrack(hex("00 FF 03 04 'Name'  00 FF 51 03 07 A1 20  00 C3 05  00 FF 01 01 'x'"
                    "  00 93 3C 40  00 FF 01 00  00 3C 00" +
                    end))},
      {"length field of four bytes",
       onetrack(cat({hex("00 FF 01 80 80 80 03 'abc'  00 C2 01  00 FF 06 81 00"), Bytes(128, 'm'),
                     hex("00 C2 02" + end)}))},
      {"length field of four bytes that all go on",
       onetrack(hex("00 C1 05  00 FF 01 81 81 81 81 00 C4 01" + end))},
      {"data past the end of the file", onetrack(hex("00 C1 05  00 FF 01 7F 'ab'"))},
      {"data one byte past the end of the file, read as events",
       onetrack(hex("00 C1 05  00 FF 01 09  00 C4 01  00 C4 01  00 C4"))},
      {"data up to the end of the file",
       onetrack(hex("00 C1 05  00 FF 01 08  00 C4 01  00 C4 01  00 C4"))},
      {"length field cut by the end of the file", onetrack(hex("00 C1 05  00 FF 01 81"))},
  };
  // A text that ends near the end of the window, and with it the length
  // field or the type of the next meta event, then another channel.
  for (int length : {8160, 8170, 8174, 8175, 8176, 8177, 8178, 8180, 8185, 8190, 8200}) {
    const Bytes events = cat({hex("00 C2 01  00 FF 01"), var(static_cast<uint32_t>(length)),
                              Bytes(static_cast<size_t>(length), 't'), hex("00 FF 01 82 00"),
                              Bytes(256, 'u'), hex("00 C5 01" + end)});
    files.push_back({"text of " + std::to_string(length) + " bytes", onetrack(events)});
  }
  for (const auto& file : files) {
    expectsamepaths(tempfile(file.second), 0, file.first);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ReaderFastPath, SameTraceAsTheExactPathForLongDeltas) {
  for (uint16_t division : {96, 480, 7}) {
    for (uint16_t format : {0, 1}) {
      int pauses = 0;
      const Bytes file = longdeltafile(division, format, pauses);
      const std::string path = tempfile(file);
      const std::string what =
          "division " + std::to_string(division) + ", format " + std::to_string(format);
      for (uint16_t options : {static_cast<uint16_t>(0), tonvia::RAWNOTES}) {
        expectsamepaths(path, options, what);
        if (::testing::Test::HasFatalFailure()) return;
      }
      // The deltas at the limit and past it are reported, those below not;
      // in format 1 also the map's four deltas between its tempos, each
      // longer than 2^24 ticks.
      tracing::Exact<tracing::TracedAll<tonvia::MidiReader>> exact(path.c_str());
      ASSERT_EQ(exact.read(), 1) << what;
      int reported = 0;
      for (const std::string& line : exact.log) reported += line.rfind("largepause ", 0) == 0;
      EXPECT_EQ(reported, format == 1 ? 2 * pauses + 4 : pauses) << what;
      EXPECT_GE(pauses, 5 * 3) << what;
    }
  }
}

// Tempo events and ends of track, which the track loop decodes at once
// where the window holds them, and their neighbours that it leaves to
// readevent(): other lengths, an end of track before the chunk's end, a
// tempo whose bytes run past the chunk's end or the file's.
TEST(ReaderFastPath, SameTraceAsTheExactPathForTempoAndEndOfTrack) {
  const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
  const Bytes notes = {0x60, 0x90, 0x3C, 0x40, 0x81, 0x00, 0x3C, 0x00};
  const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
  const Bytes cases[] = {
      cat({tempo,
           notes,
           tempo,
           tempo,
           {0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
           notes,
           end}),
      cat({tempo, {0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00}, notes, end}),
      cat({tempo, {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, notes, end}),
      cat({notes, end, notes, end}),  // garbage after the end of track
      cat({notes, {0x00, 0xFF, 0x2F, 0x01, 0x00}}),
      cat({notes, tempo}),  // no end of track
  };
  int n = 0;
  for (const Bytes& body : cases) {
    ++n;
    Bytes track = mtrk(body);
    // The last tempo's bytes past the chunk's end, in the next chunk.
    if (n == 6) track[7] = static_cast<uint8_t>(track[7] - 2);
    for (uint16_t format : {0, 1}) {
      Bytes file = format == 0 ? cat({mthd(0, 1, 96), track})
                               : cat({mthd(1, 3, 96), track, mtrk(notes), track});
      for (bool cut : {false, true}) {
        if (cut) file.resize(file.size() - 2);  // the file ends within the last event
        const std::string path = tempfile(file);
        const std::string what = "case " + std::to_string(n) + ", format " +
                                 std::to_string(format) + (cut ? ", cut" : "");
        for (uint16_t options : {uint16_t{0}, tonvia::RAWMETA, tonvia::RAWSYSTEM}) {
          expectsamepaths(path, options, what);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

// Tracks of their end alone, which the channel pre-scan takes at once where
// the window holds them, among their neighbours: other bytes of the same
// length, a track cut by the end of the file, and so many of them that
// some straddle the end of the window.
TEST(ReaderFastPath, SameTraceAsTheExactPathForTracksOfTheirEndAlone) {
  const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
  const Bytes notes = {0x00, 0x91, 0x3C, 0x40, 0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const auto file = [](const std::vector<Bytes>& tracks) {
    Bytes song = mthd(1, static_cast<uint16_t>(tracks.size()), 96);
    for (const Bytes& track : tracks) song = cat({song, mtrk(track)});
    return song;
  };
  std::vector<std::pair<std::string, Bytes>> files = {
      {"among others", file({end, notes, end, end, notes, end})},
      {"of four other bytes",
       file({{0x00, 0xFF, 0x2F, 0x01}, {0x00, 0xFF, 0x2E, 0x00}, {0x01, 0xFF, 0x2F, 0x00},
             {0x00, 0xF0, 0x2F, 0x00}, {0x00, 0xC1, 0x05, 0x00}, end})},
      {"with a byte more", file({cat({end, {0x00}}), end})},
  };
  Bytes cut = file({notes, end});
  cut.resize(cut.size() - 1);
  files.push_back({"cut by the end of the file", cut});
  files.push_back({"a thousand", file(std::vector<Bytes>(1000, end))});
  for (const auto& one : files) {
    for (uint16_t options : {uint16_t{0}, tonvia::RAWMETA, tonvia::RAWSYSTEM}) {
      expectsamepaths(tempfile(one.second), options, one.first);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Moves the position to the end of the track chunk from progress(), as a
// class that has seen enough of a track may do: both paths end the track
// there and go on with the next, decoding nothing past the chunk's end.
template <class Base>
class EndsTrackAtProgress : public Base {
 public:
  using Base::Base;
  void progress(int16_t percent) override {
    Base::progress(percent);
    if (percent > 0 && percent < 100) {
      this->seek(this->chunkstart_ + static_cast<int32_t>(this->chunklength_));
    }
  }
};

TEST(ReaderFastPath, SameTraceWhenProgressMovesToTheChunkEnd) {
  const Bytes file = cat({mthd(1, 3, 96), mtrk(events(400)), mtrk(events(300)), mtrk(events(2))});
  const std::string path = tempfile(file);
  for (uint8_t mode : {tonvia::READWINDOW, INMEMORY}) {
    const std::string what = "mode " + std::to_string(mode);
    expectsamepath<EndsTrackAtProgress<tracing::Traced<tonvia::MidiReader>>>(path, file, 0, mode,
                                                                             false, ALLKEPT, what);
    expectsamepath<EndsTrackAtProgress<tracing::TracedAll<tonvia::MidiReader>>>(
        path, file, 0, mode, false, LOGGINGALL, what + ", all logged");
    if (::testing::Test::HasFatalFailure()) return;
    // Each track ends at its first percentage, and the read goes on to the
    // end of the file.
    tracing::Exact<EndsTrackAtProgress<tracing::TracedAll<tonvia::MidiReader>>> exact(path.c_str());
    ASSERT_EQ(exact.read(), 1) << what;
    int ends = 0;
    size_t noteons = 0;
    for (const std::string& line : exact.log) {
      ends += line.rfind("trackend ", 0) == 0;
      noteons += line.rfind("noteon ", 0) == 0;
    }
    EXPECT_EQ(ends, 3) << what;
    EXPECT_LT(noteons, 300u) << what;
  }
}

// The inputs kept from the fuzz targets, on both paths.
TEST(ReaderFastPath, SameTraceAsTheExactPathOnRegressions) {
  const std::vector<std::string> files =
      filesbelow(std::string(TONVIA_SOURCE_DIR) + "/tests/regressions");
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    for (uint16_t options :
         {uint16_t{0}, tonvia::ALLCONTROLLERS, uint16_t{0x07FC | tonvia::COUNTNOTES},
          uint16_t{tonvia::RAWNOTES | tonvia::RAWOWNCONTROLLERS | tonvia::COUNTNOTES},
          uint16_t{tonvia::RAWMARKEDCONTROLLERS | tonvia::COUNTNOTES}}) {
      expectsamepaths(file, options, file);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Every file of the corpus on both paths, in shards, so that they run side
// by side.
constexpr int CORPUSSHARDS = 16;
class ReaderFastPathCorpus : public ::testing::TestWithParam<int> {};

TEST_P(ReaderFastPathCorpus, SameTraceAsTheExactPath) {
  TONVIA_NEED_CORPUS();
  const std::vector<std::string> files = corpusfiles();
  for (size_t n = static_cast<size_t>(GetParam()); n < files.size(); n += CORPUSSHARDS) {
    expectsamepaths(files[n], randomoptions(static_cast<uint32_t>(n + 1)), files[n]);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ReaderFastPathCorpus, ::testing::Range(0, CORPUSSHARDS));

// What the library's classes keep, and so the path they take; a class below them gets the exact path until it declares what
// it keeps itself.
struct OwnPeekBelow : tonvia::MidiReader {
  using MidiReader::MidiReader;
  uint8_t* peek(uint16_t count) override { return MidiReader::peek(count); }
};
struct NothingDeclared : tonvia::MidiReader {
  using MidiReader::MidiReader;
};
struct Copying : tonvia::MidiCopier {
  Copying(const char* name, tonvia::MidiWriter* writer) : MidiCopier(name) { setwriter(writer); }
};

TEST(ReaderFastPath, TakenExactlyForTheDeclaringClass) {
  const Bytes file = cat({mthd(1, 2, 96), mtrk(events(300)), mtrk(events(50))});
  const std::string path = tempfile(file);
  tonvia::MidiReader plain(path.c_str());
  ASSERT_EQ(plain.read(), 1);
  EXPECT_EQ(plain.lastkept(), ALLKEPT | tonvia::KEEPSPROGRESS);
  EXPECT_EQ(plain.keptmembers(), 0);  // only while a read runs
  tonvia::MidiMergeReader merged(path.c_str());
  ASSERT_EQ(merged.read(), 1);
  EXPECT_EQ(merged.lastkept(), ALLKEPT | tonvia::KEEPSPROGRESS);
  tonvia::MidiWriter writer(nullptr);
  tonvia::MidiCopier copier(path.c_str());
  copier.setwriter(&writer);
  ASSERT_EQ(copier.read(), 1);
  EXPECT_EQ(copier.lastkept(),
            tonvia::KEEPSPEEK | tonvia::KEEPSREADEVENT | tonvia::KEEPSPROGRESS);

  OwnPeekBelow ownpeek(path.c_str());
  ASSERT_EQ(ownpeek.read(), 1);
  EXPECT_EQ(ownpeek.lastkept(), 0);
  NothingDeclared undeclared(path.c_str());
  ASSERT_EQ(undeclared.read(), 1);
  EXPECT_EQ(undeclared.lastkept(), 0);
  Copying copying(path.c_str(), &writer);
  ASSERT_EQ(copying.read(), 1);
  EXPECT_EQ(copying.lastkept(), 0);
}


// The ticks and time of every note-on, on the direct path (the class keeps
// everything but noteon(), so that the reader's runs make the calls) and,
// with Exact, on the exact path of a class with a peek() of its own.
template <bool Exact>
class NoteTicks : public tonvia::MidiReader {
 public:
  explicit NoteTicks(const char* filename) : tonvia::MidiReader(filename) {
    if (!Exact) keepsreader<NoteTicks>();
  }
  void noteon(int16_t, int16_t note, int16_t) override {
    log.push_back(std::to_string(note) + " @" + std::to_string(static_cast<uint32_t>(ticks_)) +
                  " " + std::to_string(timems_) + "." + std::to_string(timeremainder_));
  }
  std::vector<std::string> log;
};

class ExactNoteTicks : public NoteTicks<true> {
 public:
  using NoteTicks::NoteTicks;
  uint8_t* peek(uint16_t count) override { return NoteTicks::peek(count); }
};

TEST(ReaderFastPath, DeltasOfEveryLengthWithinARun) {
  // Each delta before a note on the running status, so that the run
  // decodes them all: 1 to 4 bytes, the largest of each length, leading
  // zero groups, a fourth byte whose high bit the reader ignores, and one
  // of 2^25 - 1 ticks, a large pause the run leaves to the step.
  struct Delta {
    Bytes bytes;
    uint32_t ticks;
  };
  const Delta deltas[] = {
      {hex("7F"), 127},          {hex("81 00"), 128},          {hex("FF 7F"), 16383},
      {hex("81 80 00"), 16384},  {hex("FF FF 7F"), 2097151},   {hex("81 80 80 00"), 2097152},
      {hex("80 80 80 85"), 5},   {hex("80 05"), 5},            {hex("C0 80 80 01"), 134217729},
      {hex("8F FF FF 7F"), 33554431}, {hex("00"), 0},          {hex("01"), 1},
  };
  Bytes body = hex("00 90 30 40");
  std::vector<std::string> expected = {"48 @0"};
  uint32_t ticks = 0;
  uint8_t note = 0x31;
  for (int round = 0; round < 2; ++round) {
    for (const Delta& delta : deltas) {
      body = cat({body, delta.bytes, Bytes{note, 0x40}});
      ticks += delta.ticks;
      expected.push_back(std::to_string(note) + " @" + std::to_string(ticks));
      ++note;
    }
  }
  body = cat({body, hex("00 FF 2F 00")});
  const std::string path = tempfile(cat({mthd(0, 1, 960), mtrk(body)}));
  NoteTicks<false> direct(path.c_str());
  ExactNoteTicks exact(path.c_str());
  ASSERT_EQ(direct.read(), 1);
  ASSERT_EQ(exact.read(), 1);
  EXPECT_EQ(direct.lastkept() & tonvia::KEEPSDELTATIME, tonvia::KEEPSDELTATIME);
  EXPECT_EQ(exact.lastkept(), 0);
  EXPECT_EQ(direct.log, exact.log);
  ASSERT_EQ(direct.log.size(), expected.size());
  for (size_t n = 0; n < expected.size(); ++n) {
    // The ticks as the deltas sum up; the time as the exact path gives it.
    EXPECT_EQ(direct.log[n].substr(0, direct.log[n].find(' ', 3)), expected[n]) << n;
  }
}

// Runs of tempo events, which the track loop takes straight from the
// window, and what ends them: deltas of every length and of 0 (a change at
// the tick of the last), a large pause of 2^24 ticks and one of an hour at
// a slow tempo, a tempo event of another length, a delta that reaches a
// change of the first track's map in a later track, the window's end and
// the next percentage within a run, the ticks' wrap past 2^32 within a
// run, and (with meddling) callbacks that
// change the tempo, the time, the position and the options.
TEST(ReaderFastPath, SameTraceAsTheExactPathForRunsOfTempoEvents) {
  const auto tempo = [](const Bytes& delta, uint32_t microseconds) {
    return cat({delta, Bytes{0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds >> 16),
                             static_cast<uint8_t>(microseconds >> 8),
                             static_cast<uint8_t>(microseconds)}});
  };
  const Bytes edges = cat({tempo(hex("00"), 500000), tempo(hex("7F"), 400000),
                           tempo(hex("81 00"), 450000), tempo(hex("00"), 460000),
                           tempo(hex("FF FF 7F"), 300000), tempo(hex("81 80 80 00"), 310000),
                           tempo(hex("88 80 80 00"), 320000),  // 2^24 ticks
                           tempo(hex("05"), 0xFFFFFF),
                           tempo(hex("A0 00"), 0xFFFFFF),  // an hour and more at 96 per beat
                           tempo(hex("10"), 600000),
                           hex("10 FF 51 04 07 A1 20 00"),  // four bytes: the step's
                           tempo(hex("10"), 610000), tempo(hex("00"), 610000),
                           hex("00 90 3C 40  10 3C 00"), tempo(hex("10"), 620000)});
  // The ticks up to 16 short of 2^32, then a run's delta past the wrap.
  Bytes wrap;
  for (int n = 0; n < 16; ++n) wrap = cat({wrap, tempo(hex("FF FF FF 7F"), 500000 + n)});
  wrap = cat({wrap, tempo(hex("7F"), 400000), tempo(hex("7F"), 410000)});
  // Long enough to cross windows and percentages.
  Bytes many;
  for (uint32_t n = 0; n < 9000; ++n) {
    many = cat({many, tempo(var(n % 5 == 0 ? 0 : n % 11 == 0 ? 300 : 1 + n % 90),
                            400000 + (n % 13) * 10000)});
  }
  const Bytes end = hex("00 FF 2F 00");
  // A later track with tempo events of its own, between the map's changes
  // and on them.
  Bytes later = hex("00 90 3C 40");
  for (uint32_t n = 0; n < 300; ++n) {
    later = cat({later, tempo(var(1 + n % 7 * 13), 700000 + n), hex("05 3C 00")});
  }
  struct Case {
    const char* name;
    uint16_t format;
    Bytes first;
  };
  const Case cases[] = {
      {"edges, format 0", 0, cat({edges, end})},
      {"edges, format 1", 1, cat({edges, end})},
      {"many, format 0", 0, cat({many, end})},
      {"many, format 1", 1, cat({many, edges, end})},
      {"ticks past 2^32", 0, cat({wrap, end})},
  };
  for (const Case& c : cases) {
    const Bytes file = c.format == 0
                           ? cat({mthd(0, 1, 96), mtrk(c.first)})
                           : cat({mthd(1, 3, 96), mtrk(c.first), mtrk(cat({later, end})),
                                  mtrk(cat({c.first, end}))});
    const std::string path = tempfile(file);
    for (uint16_t options : {uint16_t{0}, tonvia::RAWMETA}) {
      expectsamepaths(path, options, c.name);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace testing_tonvia
