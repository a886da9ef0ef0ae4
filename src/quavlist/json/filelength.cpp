#include "json/filelength.h"

#include <utility>
#include <vector>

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

Timeline mergedtimeline(const FactsReader& facts) {
  // The analyser lists the tempo events track by track, each track's in
  // rising ticks; the map's stable sort by tick then puts those of one tick
  // in the order of their tracks, as the merged reader delivers them.
  std::vector<Timeline::Change> changes;
  changes.reserve(facts.tempos_.size());
  for (const TempoEvent& e : facts.tempos_) {
    changes.push_back(Timeline::Change{e.tick, e.usperquarter});
  }
  return Timeline(facts.unitsperbeat(), std::move(changes));
}

bool trackedlength(const FactsReader& facts, const Timeline& merged, FileLength& length) {
  // Both readers then take the same events from every track: the merged
  // reader indexes the chunks where the analyser found them and decodes
  // each event as the analyser did. The last event it delivers is the one
  // of the highest tick (the ticks of no track wrapped). Its time: the
  // merged reader advances by each step between two ticks at the tempo of
  // the last tempo event delivered before, exactly (whole milliseconds and
  // a remainder, 64 bits wide), and the tempo events of one tick come in
  // the order of their tracks; the merged map gives that time exactly.
  if (!facts.headerseen_ || facts.aborted() || !facts.errors_.empty()) return false;
  if (facts.ntracksdeclared_ < 0 || facts.tracksended_ != facts.ntracksdeclared_) return false;
  if (facts.tickswrapped_) return false;
  const int16_t division = facts.unitsperbeat();
  length.timed = true;
  length.ticks = facts.lastticks_;
  // The map's exact time as whole milliseconds and a remainder, rounded as
  // the merged reader's; with another division the time follows from the
  // ticks alone, or there is none.
  int64_t us = 0;
  int64_t fraction = 0;  // [1/division us]
  int32_t divisor = 0;   // [1/divisor ms]
  if (division > 0) {
    merged.exact(facts.lastticks_, us, fraction);
    divisor = 1000 * int32_t{division};
  }
  const int32_t remainder = static_cast<int32_t>(us % 1000 * division + fraction);
  length.ms = roundedms(division, facts.lastticks_, us / 1000, remainder, divisor);
  return true;
}

bool trackedlength(const FactsReader& facts, FileLength& length) {
  return trackedlength(facts, mergedtimeline(facts), length);
}

FileLength filelength(const FactsReader& facts, const Timeline& merged, const uint8_t* data,
                      int32_t length) {
  FileLength out;
  if (trackedlength(facts, merged, out)) return out;
  return mergedlength(data, length);
}

FileLength filelength(const FactsReader& facts, const uint8_t* data, int32_t length) {
  return filelength(facts, mergedtimeline(facts), data, length);
}
