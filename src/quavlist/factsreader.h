// The analyser with the further facts that the JSON output gives: note
// counts, text, lyric and marker counts, tempo, time and key signatures, and
// the error and warning messages, kept instead of printed.
#ifndef QUAVLIST_FACTSREADER_H
#define QUAVLIST_FACTSREADER_H

#include <cstdint>
#include <string>
#include <vector>

#include "mtrack.h"

// Per track, counted over the whole track (also after its first note).
struct TrackFacts {
  int32_t notes[16] = {};  // note-ons with a velocity above 0, per channel
  int32_t texts = 0;       // text events (meta type 1)
  int32_t lyrics = 0;      // meta type 5
  int32_t markers = 0;     // meta type 6
};

class FactsReader : public TrackInfoReader {
 public:
  // Reads a whole file held in memory, as TrackInfoReader does, but prints
  // nothing: errors and warnings are kept in errors_ and warnings_.
  FactsReader(const uint8_t* data, int32_t length);

  void error(const char* message) override;
  void warning(const char* message) override;
  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override;
  void textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) override;
  void timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                     int16_t thirtyseconds) override;
  void tempo(int32_t microseconds) override;
  void keysignature(int16_t sharps, int16_t minor) override;
  void noteon(int16_t channel, int16_t note, int16_t velocity) override;
  void deltatime(int32_t ticks) override { trackticks_ += static_cast<uint32_t>(ticks); }
  void trackend(int16_t track) override;

  // Facts of track n (from 1), or null.
  const TrackFacts* trackfacts(int16_t track) const;

  int16_t format() const { return format_; }
  int16_t unitsperbeat() const { return unitsperbeat_; }
  int32_t timedivisor() const { return timedivisor_; }
  // The read failed half way.
  bool aborted() const { return abort_ != 0; }

  bool headerseen_;  // the header chunk was read
  int16_t ntracksdeclared_;
  int32_t ntempos_;    // Set Tempo events
  int32_t ntimesigs_;  // time signatures
  int16_t firstnum_;   // first time signature, when ntimesigs_ > 0
  int16_t firstdenom_;
  int32_t nkeysigs_;     // key signatures
  int16_t firstsharps_;  // first key signature, when nkeysigs_ > 0
  int16_t firstminor_;
  std::vector<TrackFacts> trackfacts_;  // one per declared track

  // The end of the tracks read, for the length of the file in time.
  int16_t tracksended_;    // tracks 1, 2, ... read to their end, in order
  int32_t latertempos_;    // Set Tempo events outside the first track
  bool tickswrapped_;      // a track's ticks passed 2^32 - 1
  uint32_t lastticks_;     // of the last event of the track that ends latest
  int32_t lastms_;         // its time [ms] as the read gave it,
  int32_t lastremainder_;  // and the fraction [1/timedivisor() ms]
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;

 private:
  uint64_t trackticks_;  // the current track's delta times so far, unwrapped
};

#endif
