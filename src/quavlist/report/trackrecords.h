// The storage of the analyser's track records: records made in place in
// blocks of 1, 1, 2, 4, ... records, so that a file of many tracks takes a
// handful of allocations where one a track would grow the heap page by
// page, and a file that declares many tracks but holds few takes memory
// for those it holds.
#ifndef QUAVLIST_TRACKRECORDS_H
#define QUAVLIST_TRACKRECORDS_H

#include <cstdint>

class TrackInfo;

class TrackRecords {
 public:
  TrackRecords() = default;
  ~TrackRecords() { release(nullptr, 0); }
  TrackRecords(const TrackRecords&) = delete;
  TrackRecords& operator=(const TrackRecords&) = delete;

  // Sizes the blocks for at most count records (the declared track
  // count): no block holds more than are still to come.
  void reserve(int32_t count) { wanted_ = count; }
  // A new record, constructed, or null when memory is out.
  TrackInfo* make();
  // Destroys the records of entries (count of them, null where none), last
  // first, each one that make() gave and none twice, and frees the blocks.
  void release(TrackInfo* const* entries, int32_t count);

 private:
  // A block of records, filled from its start.
  struct Block {
    TrackInfo* records = nullptr;
    int32_t capacity = 0;
  };
  // 1 + 1 + 2 + ... + 2^15 records cover the 65535 tracks a file can
  // declare.
  static constexpr int32_t BLOCKS = 17;

  // Whether record lies in one of the blocks.
  bool inblock(const TrackInfo* record) const;

  Block blocks_[BLOCKS];
  int32_t nblocks_ = 0;     // blocks in use
  int32_t room_ = 0;        // records the blocks hold in all
  int32_t used_ = 0;        // records made in the last block
  int32_t made_ = 0;        // records made in all
  int32_t single_ = 0;      // records made each alone, outside the blocks
  int32_t wanted_ = 65535;  // records at most
};

#endif
