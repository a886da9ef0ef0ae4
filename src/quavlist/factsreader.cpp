/*
 * Gathers counts, first signatures and messages while a MIDI file in memory is read, all within
 * the constructor. header() sizes the per-track table, the event callbacks add to it or to totals
 * for the file, and trackend() keeps the end time of the longest track. These callbacks then hand
 * their event on to TrackInfoReader, while error() and warning() only store the text.
 */
#include "factsreader.h"

FactsReader::FactsReader(const uint8_t* data, int32_t length)
    : TrackInfoReader(data, length, Deferred()),
      headerseen_(false),
      ntracksdeclared_(0),
      ntempos_(0),
      ntimesigs_(0),
      firstnum_(0),
      firstdenom_(0),
      nkeysigs_(0),
      firstsharps_(0),
      firstminor_(0),
      tracksended_(0),
      latertempos_(0),
      tickswrapped_(false),
      lastticks_(0),
      lastms_(0),
      lastremainder_(0),
      trackticks_(0) {
  keepsreader<FactsReader>();
  // Read here, where this class's callbacks are the ones called.
  collect();
}

void FactsReader::error(const char* message) { errors_.emplace_back(message); }

void FactsReader::warning(const char* message) { warnings_.emplace_back(message); }

void FactsReader::header(int16_t format, int16_t ntracks, int16_t unitsperbeat) {
  headerseen_ = true;
  ntracksdeclared_ = ntracks;
  // A count of 0 or less leaves the table empty, so the bounds tests below then skip the per-track
  // counts.
  trackfacts_.assign(ntracks > 0 ? static_cast<size_t>(ntracks) : 0, TrackFacts());
  trackticks_ = 0;
  TrackInfoReader::header(format, ntracks, unitsperbeat);
}

// Tracks count from 1, so track 1 is element 0. The pointer goes stale when header() assigns the
// table again.
const TrackFacts* FactsReader::trackfacts(int16_t track) const {
  if (track < 1 || static_cast<size_t>(track) > trackfacts_.size()) return nullptr;
  return &trackfacts_[static_cast<size_t>(track - 1)];
}

void FactsReader::textevent(int16_t type, int16_t length, const char* kind, const uint8_t* data) {
  if (track_ >= 1 && static_cast<size_t>(track_) <= trackfacts_.size()) {
    TrackFacts& facts = trackfacts_[static_cast<size_t>(track_ - 1)];
    if (type == 1) ++facts.texts;
    if (type == 5) ++facts.lyrics;
    if (type == 6) ++facts.markers;
  }
  TrackInfoReader::textevent(type, length, kind, data);
}

void FactsReader::timesignature(int16_t numerator, int16_t denom, int16_t clocks,
                                int16_t thirtyseconds) {
  // The test sees the count before this event, so only the first signature is stored.
  if (ntimesigs_++ == 0) {
    firstnum_ = numerator;
    firstdenom_ = denom;
  }
  TrackInfoReader::timesignature(numerator, denom, clocks, thirtyseconds);
}

void FactsReader::tempo(int32_t microseconds) {
  ++ntempos_;
  if (track_ != 1) ++latertempos_;
  TrackInfoReader::tempo(microseconds);
}

void FactsReader::keysignature(int16_t sharps, int16_t minor) {
  if (nkeysigs_++ == 0) {
    firstsharps_ = sharps;
    firstminor_ = minor;
  }
  TrackInfoReader::keysignature(sharps, minor);
}

void FactsReader::noteon(int16_t channel, int16_t note, int16_t velocity) {
  // Guards both indexes: notes has 16 entries, and a track beyond the declared number has no
  // element.
  if (channel >= 0 && channel <= 15 && track_ >= 1 &&
      static_cast<size_t>(track_) <= trackfacts_.size()) {
    ++trackfacts_[static_cast<size_t>(track_ - 1)].notes[channel];
  }
  TrackInfoReader::noteon(channel, note, velocity);
}

// The count of ended tracks advances only in order: after tracks 1 and 2, the end of track 4
// leaves it at 2.
void FactsReader::trackend(int16_t track) {
  // The last delta time read was the last event's: ticks_ and the time are
  // still those of that event (0 for a chunk without events).
  if (track == tracksended_ + 1) ++tracksended_;
  // The 64-bit sum shows what 32 bits would hide: 2^32 + 5 ticks would look like 5.
  if (trackticks_ > UINT32_MAX) tickswrapped_ = true;
  const uint32_t ticks = static_cast<uint32_t>(ticks_);
  // Strictly greater, so of tracks ending at the same tick the first one read keeps its time.
  if (ticks > lastticks_) {
    lastticks_ = ticks;
    lastms_ = timems_;
    lastremainder_ = timeremainder_;
  }
  trackticks_ = 0;
  TrackInfoReader::trackend(track);
}
