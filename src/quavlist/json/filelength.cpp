#include "json/filelength.h"

#include "json/durationreader.h"

int64_t roundedms(int16_t unitsperbeat, uint32_t ticks, int64_t ms, int32_t remainder,
                  int32_t divisor) {
  if (unitsperbeat == 0) return -1;
  if (unitsperbeat < 0) {
    // SMPTE division: frames per second (negative, in the high byte) and
    // ticks per frame; the tempo does not count. 29 stands for 30 frames
    // with drop frame, 29.97 a second.
    const int32_t fps = -static_cast<int8_t>(static_cast<uint16_t>(unitsperbeat) >> 8);
    const int32_t perframe = static_cast<uint16_t>(unitsperbeat) & 0xFF;
    if (fps <= 0 || perframe == 0) return -1;
    const int64_t persecond100 = (fps == 29 ? 2997 : fps * 100) * static_cast<int64_t>(perframe);
    return (static_cast<int64_t>(ticks) * 100000 + persecond100 / 2) / persecond100;
  }
  return ms + (2 * static_cast<int64_t>(remainder) >= divisor ? 1 : 0);
}

FileLength mergedlength(const uint8_t* data, int32_t length) {
  const DurationReader duration(data, length);
  FileLength out;
  out.timed = duration.indexed();
  out.ticks = static_cast<uint32_t>(duration.lastticks());
  out.ms = duration.lastms();
  return out;
}

bool trackedlength(const FactsReader& facts, FileLength& length) {
  // Both readers then take the same events from every track: the merged
  // reader indexes the chunks where the analyser found them and decodes
  // each event as the analyser did. The last event it delivers is the one
  // of the highest tick (the ticks of no track wrapped), whose time is the
  // same in every track that reaches that tick.
  if (!facts.headerseen_ || facts.aborted() || !facts.errors_.empty()) return false;
  if (facts.ntracksdeclared_ < 0 || facts.tracksended_ != facts.ntracksdeclared_) return false;
  if (facts.tickswrapped_) return false;
  const int16_t division = facts.unitsperbeat();
  if (division > 0) {
    // The analyser's time is 32 bits wide: it holds where even the slowest
    // tempo (2^24 - 1 microseconds per quarter note) keeps the last tick
    // below 2^32 ms; beyond, the merged reader's 64-bit time counts.
    const uint64_t slowest = static_cast<uint64_t>(facts.lastticks_) * 0xFFFFFF / 1000 / division;
    if (slowest >> 32) return false;
    // The merged reader times all tracks by every tempo event in time order.
    // The analyser times a single track by its own events, the later tracks
    // of a format 1 file by the first track's tempo map, and without any
    // tempo event every track at the default: the same times. Other tempo
    // events (in a later track, in a format 0 or 2 file of several tracks)
    // time the tracks differently.
    const bool onemap = facts.latertempos_ == 0 &&
                        (facts.format() == 1 || facts.ntracksdeclared_ <= 1 || facts.ntempos_ == 0);
    if (!onemap) return false;
  }
  length.timed = true;
  length.ticks = facts.lastticks_;
  length.ms = roundedms(division, facts.lastticks_, static_cast<uint32_t>(facts.lastms_),
                        facts.lastremainder_, facts.timedivisor());
  return true;
}

FileLength filelength(const FactsReader& facts, const uint8_t* data, int32_t length) {
  FileLength out;
  if (trackedlength(facts, out)) return out;
  return mergedlength(data, length);
}
