// Reader that delivers the events of all tracks merged in time order. Every
// event of every track is delivered, also after a long pause; large pauses
// are judged per track on the file's delta times (a first delta once the
// events at tick 0 are delivered), at the tempo in force.
#ifndef TONVIA_MERGEREADER_H
#define TONVIA_MERGEREADER_H

#include <cstdint>
#include <cstdio>

#include "tonvia/reader.h"

namespace tonvia {

class MidiMergeReader : public MidiReader {
 public:
  // Opens the file. The header is read by read() (index()), so that its
  // messages reach the class's own error() and warning().
  MidiMergeReader(const char* filename, FILE* file = nullptr, uint8_t mode = 0);
  // Over a whole file held in memory, as MidiReader's constructor of the
  // same form: not copied, the whole block is the window.
  MidiMergeReader(const uint8_t* data, int32_t length);

  ~MidiMergeReader() override;
  // Frees the tables, closes and opens the file again, reads the header and
  // allocates the per-track tables; 0 when the header is rejected.
  int16_t init(const char* filename, FILE* file, uint8_t mode) override;
  // index(), nextevent() until nothing is left, finish().
  int16_t read() override;
  void trackstart(int16_t track, int32_t length, int16_t channel) override;
  void trackend(int16_t track) override;

  // New virtual operations, after the reader's.
  // Reads the header (again), allocates the tables when init() did not, and
  // indexes the track chunks; 0 on failure, which has been reported.
  virtual int16_t index();
  virtual int16_t nextevent();
  virtual int16_t finish();

  void freetables();

 private:
  // Tables for ntracks_ tracks; on failure none and ntracks_ 0.
  bool allocatetables();
  // The heap of the tracks with events left, the one whose next event comes
  // first on top (ties to the lowest number): each event costs a log of the
  // track count, not a look at every track. An entry is its track's key,
  // the time of its next event above the track's index, so that entries
  // compare as integers, without a look into the tables.
  static uint64_t heapkey(uint32_t time, uint16_t track) {
    return static_cast<uint64_t>(time) << 16 | track;
  }
  static uint32_t keytime(uint64_t key) { return static_cast<uint32_t>(key >> 16); }
  static uint16_t keytrack(uint64_t key) { return static_cast<uint16_t>(key); }
  void heappush(uint64_t key);
  void heappop();
  // Replaces the top by key and moves it down to its place: a track that
  // stays on the heap costs one pass down instead of a pop and a push.
  void heapreplacetop(uint64_t key);
  // Moves key up from the free place k of the heap to where it belongs.
  void heapsiftup(int32_t k, uint64_t key);

 protected:
  int32_t* trackpos_;       // per track: next event's status byte
  int32_t* trackends_;      // per track: declared chunk end
  uint32_t* tracktime_;     // per track: next event [absolute ticks]
  uint8_t* trackdone_;      // per track: no event left
  int16_t* trackstatus_;    // per track: running status, -1 none
  int16_t longest_;         // index of the longest track (its 16 bits, as track_)
  uint32_t longestlength_;  // its chunk length

 private:
  uint64_t* heap_;       // keys of the tracks, a binary heap, least on top
  uint16_t* deferred_;   // tracks whose ticks wrapped, back on the heap after the round
  uint16_t heapsize_;    // entries of heap_ (at most 65535)
  uint8_t firstpauses_;  // first delta times still to be judged as large pauses
};

}  // namespace tonvia

#endif
