#include "json/filelength.h"

#include <utility>
#include <vector>

#include "json/durationreader.h"
#include "json/roundedms.h"

namespace {

// A file of one declared track whose read stopped at an error among the
// track's events, the only one (the track did not end): the merged reader, which then takes the same events of
// the one track in the same order (its index of the chunk holds, as the
// chunk's header was read), stops at the same event, at the tick the
// analyser stopped at, whatever the error: ticks gets that tick. Not where
// the error came before the events (in the chunk's header or the
// pre-scan, where the merged reader reads on) or the ticks wrapped.
bool onetrackfault(const FactsReader& facts, uint32_t& ticks) {
  if (facts.ntracksdeclared_ != 1 || facts.tracksended_ != 0 || facts.errors_.size() != 1 ||
      !facts.errorinevents_) {
    return false;
  }
  const TrackFacts* track = facts.trackfacts(1);
  if (!track || track->lastticks > UINT32_MAX) return false;
  ticks = static_cast<uint32_t>(track->lastticks);
  return true;
}

}  // namespace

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
  // in the order of their tracks, as the merged reader delivers them. Mostly
  // they are in time order already (one tempo track) and taken in place.
  return Timeline(facts.unitsperbeat(), facts.tempos_.data(), facts.tempos_.size());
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
  if (!facts.headerseen_ || facts.tickswrapped_) return false;
  uint32_t ticks = facts.lastticks_;
  if (facts.aborted() || !facts.errors_.empty() || facts.ntracksdeclared_ < 0 ||
      facts.tracksended_ != facts.ntracksdeclared_) {
    if (!onetrackfault(facts, ticks)) return false;
  }
  const int16_t division = facts.unitsperbeat();
  length.timed = true;
  length.ticks = ticks;
  // The map's exact time as whole milliseconds and a remainder, rounded as
  // the merged reader's; with another division the time follows from the
  // ticks alone, or there is none.
  int64_t us = 0;
  int64_t fraction = 0;  // [1/division us]
  int32_t divisor = 0;   // [1/divisor ms]
  if (division > 0) {
    merged.exact(ticks, us, fraction);
    divisor = 1000 * int32_t{division};
  }
  const int32_t remainder = static_cast<int32_t>(us % 1000 * division + fraction);
  length.ms = roundedms(division, ticks, us / 1000, remainder, divisor);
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
