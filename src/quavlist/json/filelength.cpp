#include "json/filelength.h"

#include "json/durationreader.h"
#include "json/roundedms.h"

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
