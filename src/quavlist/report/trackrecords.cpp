// The analyser's track records in blocks (see trackrecords.h).
#include "report/trackrecords.h"

#include <cstdint>
#include <new>

#include "report/trackinforeader.h"

namespace {

// Memory for count records, or null.
TrackInfo* allocate(int32_t count) {
  return static_cast<TrackInfo*>(
      ::operator new(static_cast<size_t>(count) * sizeof(TrackInfo), std::nothrow));
}

}  // namespace

TrackInfo* TrackRecords::make() {
  if (nblocks_ == 0 || used_ == blocks_[nblocks_ - 1].capacity) {
    // The next block of the sequence: as many records as all blocks hold
    // so far (one for the first), no more than are still to come.
    int32_t capacity = room_ > 0 ? room_ : 1;
    if (capacity > wanted_ - made_) capacity = wanted_ - made_;
    if (capacity < 1 || nblocks_ == BLOCKS) capacity = 1;
    TrackInfo* records = nblocks_ < BLOCKS ? allocate(capacity) : nullptr;
    if (records) {
      blocks_[nblocks_].records = records;
      blocks_[nblocks_].capacity = capacity;
      ++nblocks_;
      room_ += capacity;
      used_ = 0;
    } else {
      // A refused block, or none left of the sequence: this record alone,
      // in an allocation of exactly one record's size, as a block of one
      // is. Memory too short for a larger block may still hold a record,
      // so a failed larger block costs nothing; where a record's own
      // allocation fails (a block of one, or this), only this track goes
      // without its record, as when each record was an allocation of its
      // own, and the next track asks again.
      TrackInfo* record = capacity > 1 || nblocks_ == BLOCKS ? allocate(1) : nullptr;
      if (!record) return nullptr;
      ++single_;
      ++made_;
      return new (record) TrackInfo;
    }
  }
  ++made_;
  return new (blocks_[nblocks_ - 1].records + used_++) TrackInfo;
}

bool TrackRecords::inblock(const TrackInfo* record) const {
  for (int32_t n = 0; n < nblocks_; ++n) {
    const TrackInfo* const first = blocks_[n].records;
    // Compared as addresses: the record may lie in another allocation.
    const uintptr_t at = reinterpret_cast<uintptr_t>(record);
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    if (at >= start && at < start + static_cast<uintptr_t>(blocks_[n].capacity) * sizeof(TrackInfo)) {
      return true;
    }
  }
  return false;
}

void TrackRecords::release(TrackInfo* const* entries, int32_t count) {
  for (int32_t n = count - 1; n >= 0; --n) {
    TrackInfo* const record = entries[n];
    if (!record) continue;
    // Records of their own allocation are told apart only where there are
    // any.
    const bool alone = single_ > 0 && !inblock(record);
    record->~TrackInfo();
    if (alone) ::operator delete(record);
  }
  // Last first: each block then lies next to the heap's free end, where
  // freeing it costs least.
  for (int32_t n = nblocks_ - 1; n >= 0; --n) ::operator delete(blocks_[n].records);
  nblocks_ = 0;
  room_ = 0;
  used_ = 0;
  made_ = 0;
  single_ = 0;
}
