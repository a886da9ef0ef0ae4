// The analyser with the further facts that the JSON output gives: note
// counts, every tempo, time and key signature, program change and text
// event with its track and tick, the reset messages, and the error and
// warning messages, kept instead of printed.
#ifndef QUAVLIST_FACTSREADER_H
#define QUAVLIST_FACTSREADER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/timeline.h"
#include "report/trackinforeader.h"

// Per track, counted over the whole track (also after its first note). One
// per declared track: ordered so that it packs into 88 bytes.
struct TrackFacts {
  int32_t notes[16] = {};  // note-ons with a velocity above 0, per channel
  int32_t texts = 0;       // text events (meta type 1)
  int32_t lyrics = 0;      // meta type 5
  int32_t markers = 0;     // meta type 6
  bool ended = false;      // read to its declared end
  uint16_t noted = 0;      // bit k: notes[k] is not 0
  uint64_t lastticks = 0;  // of the track's last event, not wrapped at 2^32
};

// Where an event stands: its track (from 1) and its tick in that track.
struct EventPlace {
  int32_t track = 0;
  uint64_t tick = 0;
};

// A tempo event: its tick, its tempo and its track, in 16 bytes (a file
// may hold a hundred thousand of them), as the map of times takes them in
// place.
using TempoEvent = Timeline::Change;

inline EventPlace placeof(const TempoEvent& event) {
  EventPlace at;
  at.track = event.track;
  at.tick = event.tick;
  return at;
}

// A time signature; a field the event does not hold (one of another length
// than 4) is -1.
struct TimeSignatureEvent : EventPlace {
  int32_t numerator = -1;
  int32_t denominator = -1;  // 2 to the stored power; 0 when that does not fit 16 bits
  int32_t clocks = -1;
  int32_t thirtyseconds = -1;
  bool valid = true;  // 4 bytes long
};

// A key signature; minor -1 when its second byte is neither 0 nor 1.
struct KeySignatureEvent : EventPlace {
  bool hassharps = true;  // the event holds its first byte
  int32_t sharps = 0;     // -128..127
  int32_t minor = -1;
  bool valid = true;  // 2 bytes, -7..7 sharps, major or minor
};

struct ProgramEvent : EventPlace {
  int16_t channel = 0;  // 0..15
  int16_t program = 0;  // 0..127
  int16_t bankmsb = -1;  // the bank select of the same track in force, -1 when none
  int16_t banklsb = -1;
};

// A text event; its bytes are those of the file where the reader gave them
// from the file's data, else kept with the file's other texts
// (FactsReader::text()).
struct TextEvent : EventPlace {
  int16_t type = 0;     // 1..9
  bool infile = false;  // at is a place in the file's data, not in textbytes_
  size_t at = 0;        // where its bytes begin
  size_t length = 0;
};

class FactsReader : public TrackInfoReader {
 public:
  // Reads a whole file held in memory, as TrackInfoReader does, but prints
  // nothing: errors and warnings are kept in errors_ and warnings_.
  FactsReader(const uint8_t* data, int32_t length);

  void error(const char* message) override;
  void warning(const char* message) override;
  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override;
  void trackstart(int16_t track, int32_t length, int16_t channel) override;
  void metaevent(int16_t type, int16_t length, const uint8_t* data) override;
  void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) override;
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override;
  void tempo(int32_t microseconds) override;
  void keysignature(int16_t sharps, int16_t minor) override;
  void programchange(int16_t channel, int16_t program) override;
  void bankselect(int16_t channel, int16_t value) override;
  void bankselectlsb(int16_t channel, int16_t value) override;
  void sysex(int16_t length, const uint8_t* data) override;
  void xgon() override;
  void gmon() override;
  void gsreset() override;
  void trackend(int16_t track) override;

  // The bytes of a text event of texts_.
  std::string_view text(const TextEvent& event) const {
    const char* base = event.infile ? reinterpret_cast<const char*>(data_) : textbytes_.data();
    return std::string_view(base + event.at, event.length);
  }

  // Facts of track n (from 1; its 16 bits, as the reader's track numbers), or null.
  const TrackFacts* trackfacts(int16_t track) const {
    const size_t n = static_cast<uint16_t>(track);
    return n >= 1 && n <= trackfacts_.size() ? &trackfacts_[n - 1] : nullptr;
  }

  int16_t format() const { return format_; }
  int16_t unitsperbeat() const { return unitsperbeat_; }
  // The read failed half way.
  bool aborted() const { return abort_ != 0; }
  // Every declared track was read to its declared end without an error.
  bool complete() const;
  // Channel k (0..15) is a drum part: channel 10, or made one by a GS
  // message; in XG mode also a channel whose bank select MSB is 127.
  bool drums(int16_t channel, int16_t bankmsb) const;

  bool headerseen_;  // the header chunk was read
  int32_t ntracksdeclared_;  // the header's count, unsigned: 0..65535
  std::vector<TrackFacts> trackfacts_;  // one per declared track

  // Every event of its kind in the order read.
  std::vector<TempoEvent> tempos_;
  std::vector<TimeSignatureEvent> timesignatures_;
  std::vector<KeySignatureEvent> keysignatures_;
  std::vector<ProgramEvent> programs_;
  std::vector<TextEvent> texts_;
  std::string textbytes_;  // the bytes of the text events not given from the file's data
  std::vector<int16_t> resets_;  // GM, GS or XG, as the messages came
  int8_t gsrhythm_[16];          // per channel: 1 drum part, 0 not, -1 unset by GS messages

  // The end of the tracks read, for the length of the file in time.
  int32_t tracksended_;    // tracks 1, 2, ... read to their end, in order
  bool tickswrapped_;      // a track's ticks passed 2^32 - 1
  uint32_t lastticks_;     // of the last event of the track that ends latest
  // The counts of all records of trackfacts_ added up, kept as they change.
  int64_t notestotal_;
  int64_t textstotal_;
  int64_t lyricstotal_;
  int64_t markerstotal_;
  // The channels that the tracks read to their end use, added up over the
  // tracks: the channel objects of the track list, but for those of a track
  // the read stopped in.
  size_t channelsused_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  // The first error came while a track's events were read (after its
  // trackstart(), not in its pre-scan or its chunk's header).
  bool errorinevents_;

 private:
  EventPlace place() const;
  // Room in tempos_ for every tempo event the rest of the track can hold,
  // up to a bound, so that a long tempo map is not copied again and again
  // as it grows.
  void growtempos();
  TrackFacts* currentfacts();
  // Takes the reader's note-on counts of the current track into its facts.
  void takenotes(TrackFacts& facts);
  const uint8_t* data_;  // the file's data, which outlive the FactsReader
  size_t length_;
  int16_t bankmsb_[16];  // the current track's last bank selects, -1 none
  int16_t banklsb_[16];
};

#endif
