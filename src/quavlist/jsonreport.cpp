/*
 * Builds the one-line JSON object for a file out of the facts gathered from its bytes. fileline()
 * runs the reader, measures the length and passes both to fileobject(), which writes the file-wide
 * values first and then the listed tracks with their channels; unopenedline() writes the short
 * object for a file that was not opened. The helpers share one JsonWriter, where a key goes out
 * just before its value and an object or array that is begun must also be ended. Unknown values
 * appear as null, so their keys stay present.
 */
#include "jsonreport.h"

#include <cstdio>
#include <cstring>

#include "names.h"
#include "utf8text.h"

namespace {

// A setting of the analyser, null while unset.
void setting(JsonWriter& out, const char* key, int16_t value) {
  // 0 is a real setting and is written as a number; only negative values count as unset.
  out.key(key);
  if (value < 0) {
    out.null();
  } else {
    out.number(int64_t{value});
  }
}

// Any mode other than GS and XG is reported as GM.
const char* modename(int16_t mode) {
  switch (mode) {
    case GS: return "GS";
    case XG: return "XG";
    default: return "GM";
  }
}

// Writes the value only, so the caller has to write the key first. The sign selects the form: 480
// gives 480 ticks per quarter, a negative value holds frames and ticks in its two bytes.
void division(JsonWriter& out, int16_t unitsperbeat) {
  out.beginobject();
  if (unitsperbeat >= 0) {
    out.key("ticks_per_quarter").number(int64_t{unitsperbeat});
  } else {
    // For the bytes E7 28 the high byte is -25 as a signed number, negated to 25 frames per
    // second, and the low byte gives 40 ticks per frame. Going through uint16_t keeps the sign out
    // of the shift and the mask.
    const uint16_t bits = static_cast<uint16_t>(unitsperbeat);
    out.key("frames_per_second").number(int64_t{-static_cast<int8_t>(bits >> 8)});
    out.key("ticks_per_frame").number(int64_t{bits & 0xFF});
  }
  out.endobject();
}

// The key's name, as "Eb major" or "C# minor".
const char* keyname(int16_t sharps, int16_t minor) {
  // Ordered by fifths from 7 flats to 7 sharps, with C major in the middle at index 7.
  static const char* const majors[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                         "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  static const char* const minors[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                         "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
  static char text[16];
  // Guards the index below: -3 becomes 4, "Eb" in majors and "C" in minors.
  if (sharps < -7 || sharps > 7) return nullptr;
  std::snprintf(text, sizeof text, "%s %s", (minor ? minors : majors)[sharps + 7],
                minor ? "minor" : "major");
  return text;
}

void messages(JsonWriter& out, const char* key, const std::vector<std::string>& list) {
  out.key(key).beginarray();
  for (const std::string& message : list) out.string(replacedutf8(message));
  out.endarray();
}

// k counts from 0 and is printed from 1. An unset program is looked up as program 0, so
// "instrument" can hold a name while "program" is null.
void channelobject(JsonWriter& out, const TrackInfo& info, int16_t k, int16_t mode,
                   int32_t notes) {
  const char* name = instrumentname(k, info.bankmsb_[k], info.banklsb_[k], info.program_[k], mode);
  out.beginobject();
  out.key("channel").number(int64_t{k + 1});
  out.key("instrument").string(name ? name : "???");
  setting(out, "program", info.program_[k]);
  setting(out, "bank_msb", info.bankmsb_[k]);
  setting(out, "bank_lsb", info.banklsb_[k]);
  setting(out, "volume", info.volume_[k]);
  setting(out, "balance", info.balance_[k]);
  setting(out, "chorus", info.chorus_[k]);
  setting(out, "reverb", info.reverb_[k]);
  out.key("notes").number(int64_t{notes});
  out.endobject();
}

}  // namespace

// Ill-formed text is written twice, so that the original bytes can be recovered: the bytes 43 61
// 66 E9 under "name" give "Caf" with U+FFFD, and "name_hex" gives "436166e9". The second key
// appears only in that case.
void writetext(JsonWriter& out, const char* key, const std::string& text) {
  out.key(key);
  if (isutf8(text)) {
    out.string(text);
    return;
  }
  out.string(replacedutf8(text));
  const std::string hexkey = std::string(key) + "_hex";
  out.key(hexkey.c_str()).string(hexbytes(text));
}

void unopenedfile(JsonWriter& out, const std::string& name, int errorcode) {
  out.beginobject();
  writetext(out, "file", name);
  out.key("opened").boolean(false);
  out.key("open_error").string(replacedutf8(std::strerror(errorcode)));
  out.endobject();
}

void fileobject(JsonWriter& out, const std::string& name, const FactsReader& facts,
                const FileLength& length) {
  out.beginobject();
  writetext(out, "file", name);
  out.key("opened").boolean(true);
  out.key("bytes").number(int64_t{facts.midilength()});
  // Without a header the format, track count and division are written as null instead of whatever
  // the reader holds.
  const bool header = facts.headerseen_;
  out.key("format");
  if (header) {
    out.number(int64_t{facts.format()});
  } else {
    out.null();
  }
  out.key("tracks");
  if (header) {
    out.number(int64_t{facts.ntracksdeclared_});
  } else {
    out.null();
  }
  out.key("division");
  if (header) {
    division(out, facts.unitsperbeat());
  } else {
    out.null();
  }
  out.key("mode").string(modename(facts.mode_));

  // Unknown when the merged reader could not index the track chunks (then
  // it delivers no event at all).
  const bool timed = header && length.timed;
  out.key("duration_seconds");
  // A negative ms makes only the duration null; the ticks are still written. 1500 ms becomes 1.5.
  if (timed && length.ms >= 0) {
    out.number(static_cast<double>(length.ms) / 1000.0);
  } else {
    out.null();
  }
  out.key("ticks");
  if (timed) {
    out.number(int64_t{length.ticks});
  } else {
    out.null();
  }

  // The first tempo as the report gives it: the first that is not 0, else
  // 120 beats a minute; beats per minute truncated to hundredths.
  const int32_t t = facts.firsttempo_ > 0 ? facts.firsttempo_ : 500000;
  // Microseconds in a minute times 100, a product too large for 32 bits. 500000 gives 12000, thus
  // 120.0; 350000 gives 17142, thus 171.42.
  const int64_t hundredths = static_cast<int64_t>(6000000000LL / t);
  out.key("tempo").beginobject();
  out.key("us_per_quarter").number(int64_t{t});
  out.key("bpm").number(static_cast<double>(hundredths) / 100.0);
  out.key("count").number(int64_t{facts.ntempos_});
  out.endobject();

  // Without a time signature 4/4 is written, and a count of 0 tells this default from a real 4/4.
  const bool anytime = facts.ntimesigs_ > 0;
  out.key("time_signature").beginobject();
  out.key("numerator").number(int64_t{anytime ? facts.firstnum_ : int16_t{4}});
  out.key("denominator").number(int64_t{anytime ? facts.firstdenom_ : int16_t{4}});
  out.key("count").number(int64_t{facts.ntimesigs_});
  out.endobject();

  out.key("key_signature").beginobject();
  // Unlike tempo and time signature, a missing key signature gets no default: null keeps it apart
  // from C major, which has 0 sharps.
  if (facts.nkeysigs_ > 0) {
    out.key("sharps").number(int64_t{facts.firstsharps_});
    out.key("minor").boolean(facts.firstminor_ != 0);
    const char* name = keyname(facts.firstsharps_, facts.firstminor_);
    out.key("name");
    if (name) {
      out.string(name);
    } else {
      out.null();
    }
  } else {
    out.key("sharps").null();
    out.key("minor").null();
    out.key("name").null();
  }
  out.key("count").number(int64_t{facts.nkeysigs_});
  out.endobject();

  // These totals cover all of trackfacts_, including tracks that the list below leaves out.
  int64_t notes = 0, texts = 0, lyrics = 0, markers = 0;
  for (const TrackFacts& track : facts.trackfacts_) {
    for (int32_t n : track.notes) notes += n;
    texts += track.texts;
    lyrics += track.lyrics;
    markers += track.markers;
  }
  out.key("notes").number(notes);
  out.key("texts").number(texts);
  out.key("lyrics").number(lyrics);
  out.key("markers").number(markers);

  // The tracks the report lists: those whose chunk was reached.
  out.key("track_list").beginarray();
  // Stands in for a track that has an info but no counts, so the code below needs no null test.
  static const TrackFacts none;
  for (int32_t n = 1; n <= facts.ntrackinfos_; ++n) {
    const int16_t number = static_cast<int16_t>(n);
    const TrackInfo* info = facts.trackinfo(number);
    // Skipped tracks leave gaps, so "number" identifies a track, not its place in the array.
    if (!info) continue;
    const TrackFacts* counted = facts.trackfacts(number);
    if (!counted) counted = &none;
    out.beginobject();
    out.key("number").number(int64_t{n});
    writetext(out, "name", info->name());
    // A first track that has a name is not marked, even in format 1.
    out.key("tempo_track").boolean(n == 1 && facts.format() == 1 && info->name()[0] == '\0');
    out.key("channel").string(TrackInfoReader::channeltext(info->channel_));
    int64_t tracknotes = 0;
    for (int32_t count : counted->notes) tracknotes += count;
    out.key("notes").number(tracknotes);
    out.key("texts").number(int64_t{counted->texts});
    out.key("lyrics").number(int64_t{counted->lyrics});
    out.key("markers").number(int64_t{counted->markers});
    out.key("channels").beginarray();
    for (int16_t k = 0; k < 16; ++k) {
      // Either sign is enough: a channel marked as used is listed even with 0 notes.
      if (!info->used_[k] && counted->notes[k] == 0) continue;
      channelobject(out, *info, k, facts.mode_, counted->notes[k]);
    }
    out.endarray();
    out.endobject();
  }
  out.endarray();
  messages(out, "errors", facts.errors_);
  messages(out, "warnings", facts.warnings_);
  out.endobject();
}

// Replaces whatever line held before.
void unopenedline(std::string& line, const std::string& name, int errorcode) {
  line.clear();
  JsonWriter out(line);
  unopenedfile(out, name, errorcode);
}

// The line is complete whatever the result; false means that the reader recorded an error, while
// warnings alone still give true.
bool fileline(std::string& line, const std::string& name, const uint8_t* data, int32_t length) {
  const FactsReader facts(data, length);
  line.clear();
  JsonWriter out(line);
  fileobject(out, name, facts, filelength(facts, data, length));
  return facts.errors_.empty();
}
