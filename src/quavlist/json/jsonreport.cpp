#include "json/jsonreport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "input/largepages.h"
#include "json/timeline.h"
#include "json/utf8text.h"
#include "names/gmnames.h"
#include "names/names.h"

namespace {

const char* modename(int16_t mode) {
  switch (mode) {
    case GS: return "GS";
    case XG: return "XG";
    default: return "GM";
  }
}

void division(JsonWriter& out, int16_t unitsperbeat) {
  out.beginobject();
  if (unitsperbeat >= 0) {
    out.key("ticks_per_quarter").number(int64_t{unitsperbeat});
  } else {
    const uint16_t bits = static_cast<uint16_t>(unitsperbeat);
    out.key("frames_per_second").number(int64_t{-static_cast<int8_t>(bits >> 8)});
    out.key("ticks_per_frame").number(int64_t{bits & 0xFF});
  }
  out.endobject();
}

// The key's name, as "Eb major" or "C# minor"; null outside -7..7 sharps.
const char* keyname(int32_t sharps, bool minor) {
  static const char* const majors[15] = {
      "Cb major", "Gb major", "Db major", "Ab major", "Eb major", "Bb major", "F major", "C major",
      "G major",  "D major",  "A major",  "E major",  "B major",  "F# major", "C# major"};
  static const char* const minors[15] = {
      "Ab minor", "Eb minor", "Bb minor", "F minor",  "C minor",  "G minor",  "D minor", "A minor",
      "E minor",  "B minor",  "F# minor", "C# minor", "G# minor", "D# minor", "A# minor"};
  if (sharps < -7 || sharps > 7) return nullptr;
  return (minor ? minors : majors)[sharps + 7];
}

void messages(JsonWriter& out, const char* key, const std::vector<std::string>& list) {
  out.key(key).beginarray();
  for (const std::string& message : list) {
    if (isutf8(message)) {
      out.string(message);
    } else {
      out.string(replacedutf8(message));
    }
  }
  out.endarray();
}

// A count or value, null when negative.
void orNull(JsonWriter& out, const char* key, int64_t value) {
  out.key(key);
  if (value < 0) {
    out.null();
  } else {
    out.number(value);
  }
}

void orNull(JsonWriter& out, const char* key, const char* text) {
  out.key(key);
  if (text) {
    out.string(text);
  } else {
    out.null();
  }
}

// Beats a minute truncated to hundredths, as the report gives them, at p
// (null for no tempo); returns the end.
char* putbpm(char* p, int32_t usperquarter) {
  return usperquarter <= 0 ? JsonWriter::put(p, "null")
                           : JsonWriter::putdecimal(p, 6000000000LL / usperquarter, 2);
}

void bpm(JsonWriter& out, int32_t usperquarter) {
  out.key("bpm");
  out.endrun(putbpm(out.run(JsonWriter::DECIMALROOM), usperquarter));
}

// The type of a text event (1..9) with its closing quote and the key of
// its text, and its length: each copied at the fixed length of the longest.
struct TextType {
  char text[32];
  size_t length;
};
constexpr size_t TEXTTYPEROOM = sizeof(TextType::text);
const TextType TEXTTYPES[10] = {{"", 0},
                                {"text\",\"text\":", 13},
                                {"copyright\",\"text\":", 18},
                                {"track_name\",\"text\":", 19},
                                {"instrument_name\",\"text\":", 24},
                                {"lyric\",\"text\":", 14},
                                {"marker\",\"text\":", 15},
                                {"cue_point\",\"text\":", 18},
                                {"program_name\",\"text\":", 21},
                                {"device_name\",\"text\":", 20}};

// The times of ticks: one sequence for formats 0 and 1, in which the tempo
// events of all tracks make one map; in format 2 one per track, each from
// the default tempo with its own tempo events.
class Times {
 public:
  explicit Times(const FactsReader& facts) : sequences_(facts.format() == 2 && facts.headerseen_) {
    if (!sequences_) {
      lines_.push_back(mergedtimeline(facts));
      return;
    }
    const int16_t division = facts.unitsperbeat();
    const size_t count = facts.trackfacts_.size();
    std::vector<std::vector<Timeline::Change>> changes(count);
    for (const TempoEvent& e : facts.tempos_) {
      const size_t k = static_cast<size_t>(e.track - 1);
      if (k < count) changes[k].push_back(e);
    }
    lines_.reserve(count);
    for (std::vector<Timeline::Change>& list : changes)
      lines_.emplace_back(division, std::move(list));
  }
  bool sequences() const { return sequences_; }
  // The one map of formats 0 and 1 (the merged reader's order).
  const Timeline& merged() const { return lines_.front(); }
  // Microseconds of tick in track's sequence, -1 when it has no time.
  int64_t us(int32_t track, uint64_t tick) const {
    const size_t k = sequences_ ? static_cast<size_t>(track - 1) : 0;
    if (k >= lines_.size() || !lines_[k].timed()) return -1;
    // The start takes no time at any tempo (as of the many empty tracks).
    if (tick == 0) return 0;
    return lines_[k].microseconds(tick);
  }
  // The members that place an event, "track", "tick" and "seconds", at p
  // in a run; returns the end (at most PLACEROOM bytes).
  static constexpr size_t PLACEROOM = 8 + 8 + 11 + 2 * JsonWriter::INTEGERROOM + JsonWriter::DECIMALROOM;
  char* putplace(char* p, const EventPlace& at) const {
    return putplace(p, at, us(at.track, at.tick));
  }
  // The same for an event whose time is known: t microseconds, -1 for
  // none.
  static char* putplace(char* p, const EventPlace& at, int64_t t) {
    p = JsonWriter::put(p, "\"track\":");
    p = JsonWriter::putinteger(p, at.track);
    p = JsonWriter::put(p, ",\"tick\":");
    p = JsonWriter::putinteger(p, static_cast<int64_t>(at.tick));
    p = JsonWriter::put(p, ",\"seconds\":");
    return t < 0 ? JsonWriter::put(p, "null") : JsonWriter::putmicroseconds(p, t);
  }
  // Whether the tempo events (in the order given) are the changes of the
  // one map in that order, so that the n-th one's time is merged()'s
  // atchange(n).
  bool tempoinorder() const { return !sequences_ && lines_.front().inorder(); }
  void place(JsonWriter& out, const EventPlace& at) const {
    out.endrun(putplace(out.run(PLACEROOM), at));
  }

 private:
  bool sequences_;
  std::vector<Timeline> lines_;
};

// The number of the lowest bit set of bits (not 0): the bit alone, times a
// de Bruijn sequence, gives each of the 32 places a top five bits of its
// own.
int16_t lowestbit(uint32_t bits) {
  static constexpr int8_t PLACE[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                       15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                       16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
  return PLACE[((bits & (0u - bits)) * 0x077CB531u) >> 27];
}

// A setting of the analyser at p, null while unset; returns the end.
char* putsetting(char* p, int16_t value) {
  return value < 0 ? JsonWriter::put(p, "null") : JsonWriter::putinteger(p, value);
}

// The names of instruments as JSON strings, quotes and all, kept for the
// last names written: the names are constant texts (instrumentname(),
// gmfullname()), found again by where they stand, and a file's channels and
// programs mostly name few instruments, again and again.
class NameTexts {
 public:
  // The longest text written from a slot.
  static constexpr size_t ROOM = 48;
  // The text of name (null for none) at p, where there is room for ROOM
  // bytes; returns its end, or null when the name is too long for a slot.
  char* put(char* p, const char* name) {
    if (!name) return JsonWriter::put(p, "null");
    const uintptr_t at = reinterpret_cast<uintptr_t>(name);
    Slot& slot = slots_[(at ^ at >> 4 ^ at >> 9) & (SLOTS - 1)];
    if (slot.name != name) {
      const size_t length = std::strlen(name);
      if (JsonWriter::STRINGROOM(length) > sizeof scratch_) return nullptr;
      const char* end = JsonWriter::putstring(scratch_, name, length);
      const size_t n = static_cast<size_t>(end - scratch_);
      if (n > ROOM) return nullptr;
      std::memcpy(slot.text, scratch_, ROOM);
      slot.length = static_cast<uint8_t>(n);
      slot.name = name;
    }
    // All of the slot at once: a copy of fixed length.
    std::memcpy(p, slot.text, ROOM);
    return p + slot.length;
  }

 private:
  static constexpr size_t SLOTS = 32;
  struct Slot {
    const char* name = nullptr;  // null while the slot holds no text
    uint8_t length = 0;
    char text[ROOM];
  };
  Slot slots_[SLOTS];
  char scratch_[JsonWriter::STRINGROOM(ROOM)];
};

// A name at the end of a run (which ends in its key), or null there; the
// run has room for NameTexts::ROOM bytes more.
void nameornull(JsonWriter& out, NameTexts& names, char* p, const char* name) {
  if (char* end = names.put(p, name)) {
    out.endrun(end);
    return;
  }
  out.endrun(p);
  out.string(name);
}

// A record of a track that sets nothing.
const TrackInfo UNSETTRACK;

// Written in runs, as the objects of the track list.
void programobject(JsonWriter& out, const Times& times, NameTexts& names, const ProgramEvent& e,
                   int16_t mode, bool drums) {
  char* p = out.run(192 + NameTexts::ROOM);
  p = times.putplace(JsonWriter::put(p, "{"), e);
  p = JsonWriter::put(p, ",\"program\":");
  p = JsonWriter::putinteger(p, e.program);
  p = JsonWriter::put(p, ",\"bank_msb\":");
  p = putsetting(p, e.bankmsb);
  p = JsonWriter::put(p, ",\"bank_lsb\":");
  p = putsetting(p, e.banklsb);
  p = JsonWriter::put(p, ",\"instrument\":");
  nameornull(out, names, p, instrumentname(e.channel, e.bankmsb, e.banklsb, e.program, mode));
  p = out.run(16 + NameTexts::ROOM);
  p = JsonWriter::put(p, "\"gm_name\":");
  nameornull(out, names, p, drums ? nullptr : gmfullname(e.program));
  out.endobject();
}

void channelobject(JsonWriter& out, const FactsReader& facts, const Times& times,
                   NameTexts& names, const TrackInfo& info, int16_t k, int32_t notes,
                   const ProgramEvent* first, const ProgramEvent* last) {
  const int16_t mode = facts.mode_;
  // The settings taken once: many tracks set none of them, and then share
  // the settings of a record without any.
  const ChannelSettings& settings = info.settings();
  int16_t program = -1, bankmsb = -1, banklsb = -1, volume = -1, balance = -1, chorus = -1,
          reverb = -1;
  if (&settings != &UNSETTRACK.settings()) {
    program = settings.program[k];
    bankmsb = settings.bankmsb[k];
    banklsb = settings.banklsb[k];
    volume = settings.volume[k];
    balance = settings.balance[k];
    chorus = settings.chorus[k];
    reverb = settings.reverb[k];
  }
  const char* name = instrumentname(k, bankmsb, banklsb, program, mode);
  if (!name) name = "???";
  const bool set = program >= 0;
  bool drums = facts.drums(k, bankmsb);
  for (const ProgramEvent* e = first; e != last; ++e) {
    if (e->channel == k && facts.drums(k, e->bankmsb)) drums = true;
  }
  // In one run with its name, unless that is too long to be kept.
  constexpr size_t RESTROOM = 256;
  char* p = out.run(64 + NameTexts::ROOM + RESTROOM);
  p = JsonWriter::put(p, "{\"channel\":");
  p = JsonWriter::putinteger(p, k + 1);
  p = set ? JsonWriter::put(p, ",\"instrument\":")
          : JsonWriter::put(p, ",\"instrument\":null,\"default_instrument\":");
  if (char* end = names.put(p, name)) {
    p = JsonWriter::put(end, ",");
  } else {
    out.endrun(p);
    out.string(name);
    p = out.run(RESTROOM);
  }
  // Each -1 or 0..255: all of them -1 when their bits and'ed are negative.
  if ((program & bankmsb & banklsb & volume & balance & chorus & reverb) < 0) {
    // None set, as in most tracks: one piece of fixed text.
    p = JsonWriter::put(p,
                        "\"program\":null,\"bank_msb\":null,\"bank_lsb\":null,\"volume\":null,"
                        "\"balance\":null,\"chorus\":null,\"reverb\":null,\"notes\":");
  } else {
    p = set ? JsonWriter::put(p, "\"default_instrument\":null,\"program\":")
            : JsonWriter::put(p, "\"program\":");
    p = putsetting(p, program);
    p = JsonWriter::put(p, ",\"bank_msb\":");
    p = putsetting(p, bankmsb);
    p = JsonWriter::put(p, ",\"bank_lsb\":");
    p = putsetting(p, banklsb);
    p = JsonWriter::put(p, ",\"volume\":");
    p = putsetting(p, volume);
    p = JsonWriter::put(p, ",\"balance\":");
    p = putsetting(p, balance);
    p = JsonWriter::put(p, ",\"chorus\":");
    p = putsetting(p, chorus);
    p = JsonWriter::put(p, ",\"reverb\":");
    p = putsetting(p, reverb);
    p = JsonWriter::put(p, ",\"notes\":");
  }
  p = JsonWriter::putinteger(p, notes);
  p = drums ? JsonWriter::put(p, ",\"drums\":true,\"programs\":[")
            : JsonWriter::put(p, ",\"drums\":false,\"programs\":[");
  bool programs = false;
  for (const ProgramEvent* e = first; e != last; ++e) {
    if (e->channel != k) continue;
    if (!programs) out.endrun(p);
    programs = true;
    programobject(out, times, names, *e, mode, facts.drums(k, e->bankmsb));
  }
  if (!programs) {
    // No program change on the channel: the list and the object closed
    // in the run.
    out.endrun(JsonWriter::put(p, "]}"));
    return;
  }
  out.endarray();
  out.endobject();
}

// The first valid event of a list, or null.
template <class Event>
const Event* firstvalid(const std::vector<Event>& list) {
  const auto found = std::find_if(list.begin(), list.end(), [](const Event& e) { return e.valid; });
  return found != list.end() ? &*found : nullptr;
}

// The summaries of the first tempo, time and key signature, null where the
// file has none.
void summaries(JsonWriter& out, const FactsReader& facts) {
  const auto tempo = std::find_if(facts.tempos_.begin(), facts.tempos_.end(),
                                  [](const TempoEvent& e) { return e.usperquarter > 0; });
  const int32_t first = tempo != facts.tempos_.end() ? tempo->usperquarter : -1;
  out.key("tempo").beginobject();
  orNull(out, "us_per_quarter", first);
  bpm(out, first);
  out.key("count").number(static_cast<int64_t>(facts.tempos_.size()));
  out.endobject();

  const TimeSignatureEvent* time = firstvalid(facts.timesignatures_);
  out.key("time_signature").beginobject();
  orNull(out, "numerator", time ? time->numerator : -1);
  orNull(out, "denominator", time ? time->denominator : -1);
  out.key("count").number(static_cast<int64_t>(facts.timesignatures_.size()));
  out.endobject();

  const KeySignatureEvent* key = firstvalid(facts.keysignatures_);
  out.key("key_signature").beginobject();
  if (key) {
    out.key("sharps").number(int64_t{key->sharps});
    out.key("minor").boolean(key->minor != 0);
    orNull(out, "name", keyname(key->sharps, key->minor != 0));
  } else {
    out.key("sharps").null();
    out.key("minor").null();
    out.key("name").null();
  }
  out.key("count").number(static_cast<int64_t>(facts.keysignatures_.size()));
  out.endobject();
}

// The members of a tempo map entry that follow its place and its end,
// ,"us_per_quarter":N,"bpm":B}, with a comma after it, which depend on the
// tempo alone: their text
// kept for the last tempos written (a tempo map mostly holds few tempos,
// again and again), each in a slot of its own found by a hash.
class TempoTexts {
 public:
  // The longest text: the keys, a 32-bit integer, a decimal, the bracket
  // and the comma.
  static constexpr size_t ROOM = 18 + 11 + 7 + JsonWriter::DECIMALROOM + 2;
  // The text for usperquarter at p (ROOM bytes written, whatever its
  // length); returns its end.
  char* put(char* p, int32_t usperquarter) {
    Slot& slot = slots_[(static_cast<uint32_t>(usperquarter) * 2654435761u) >> (32 - SLOTBITS)];
    if (slot.length == 0 || slot.usperquarter != usperquarter) {
      char* end = JsonWriter::put(slot.text, ",\"us_per_quarter\":");
      end = JsonWriter::putinteger(end, usperquarter);
      end = putbpm(JsonWriter::put(end, ",\"bpm\":"), usperquarter);
      end = JsonWriter::put(end, "},");
      slot.usperquarter = usperquarter;
      slot.length = static_cast<uint8_t>(end - slot.text);
    }
    // All of the slot at once: a copy of fixed length, for the text of
    // any length.
    std::memcpy(p, slot.text, ROOM);
    return p + slot.length;
  }

 private:
  static constexpr int SLOTBITS = 5;
  struct Slot {
    int32_t usperquarter = 0;
    uint8_t length = 0;  // 0 while the slot holds no text
    char text[ROOM];
  };
  Slot slots_[1 << SLOTBITS];
};

// Every tempo, time and key signature and text event.
void changes(JsonWriter& out, const FactsReader& facts, const Times& times) {
  // A file may hold a hundred thousand of them: each written as one run.
  out.key("tempo_map").beginarray();
  TempoTexts texts;
  // The times of the map's own changes, where they are its changes in the
  // order given, without a search.
  const bool inorder = times.tempoinorder();
  const size_t count = facts.tempos_.size();
  if (inorder) {
    // Several whole objects to a run, each with a comma after it, of which
    // the run's last is taken back (run() writes the one before the run).
    // Their first members, {"track":N,"tick":, kept as text while the track
    // stays the same (a tempo map is one track's), and copied at a fixed
    // length.
    constexpr size_t ENTRYROOM = 3 + Times::PLACEROOM + TempoTexts::ROOM;
    constexpr size_t PERRUN = JsonWriter::RUNROOM / ENTRYROOM;
    static_assert(PERRUN >= 1, "a run holds an entry");
    constexpr size_t HEADROOM = 10 + JsonWriter::INTEGERROOM + 8;
    char head[HEADROOM] = {};
    size_t headlength = 0;
    int32_t headtrack = 0;
    const int64_t* const at = times.merged().atchanges();
    const TempoEvent* const tempos = facts.tempos_.data();
    for (size_t n = 0; n < count;) {
      const size_t stop = count - n < PERRUN ? count : n + PERRUN;
      char* p = out.run((stop - n) * ENTRYROOM);
      for (size_t k = n; k < stop; ++k) {
        const TempoEvent& e = tempos[k];
        if (headlength == 0 || e.track != headtrack) {
          char* h = JsonWriter::put(head, "{\"track\":");
          h = JsonWriter::put(JsonWriter::putinteger(h, e.track), ",\"tick\":");
          headlength = static_cast<size_t>(h - head);
          headtrack = e.track;
        }
        std::memcpy(p, head, HEADROOM);
        p = JsonWriter::putcount(p + headlength, e.tick);
        p = JsonWriter::put(p, ",\"seconds\":");
        // A change at tick 0 takes no time at any tempo.
        const int64_t t = e.tick == 0 ? 0 : at[k];
        p = JsonWriter::putmicroseconds(p, t);
        p = texts.put(p, e.usperquarter);
      }
      out.endrun(p - 1);
      n = stop;
    }
  } else {
    for (size_t n = 0; n < count; ++n) {
      const TempoEvent& e = facts.tempos_[n];
      // The whole object, its closing bracket with it.
      char* p = JsonWriter::put(out.run(2 + Times::PLACEROOM + TempoTexts::ROOM), "{");
      p = times.putplace(p, placeof(e));
      out.endrun(texts.put(p, e.usperquarter) - 1);
    }
  }
  out.endarray();

  out.key("time_signatures").beginarray();
  for (const TimeSignatureEvent& e : facts.timesignatures_) {
    out.beginobject();
    times.place(out, e);
    orNull(out, "numerator", e.numerator);
    orNull(out, "denominator", e.denominator);
    orNull(out, "clocks", e.clocks);
    orNull(out, "thirtyseconds", e.thirtyseconds);
    out.key("valid").boolean(e.valid);
    out.endobject();
  }
  out.endarray();

  out.key("key_signatures").beginarray();
  for (const KeySignatureEvent& e : facts.keysignatures_) {
    out.beginobject();
    times.place(out, e);
    out.key("sharps");
    if (e.hassharps) {
      out.number(int64_t{e.sharps});
    } else {
      out.null();
    }
    out.key("minor");
    if (e.minor < 0) {
      out.null();
    } else {
      out.boolean(e.minor != 0);
    }
    orNull(out, "name", e.valid ? keyname(e.sharps, e.minor != 0) : nullptr);
    out.key("valid").boolean(e.valid);
    out.endobject();
  }
  out.endarray();

  out.key("text_events").beginarray();
  // Lyrics and the like come in bunches at one tick: the time worked out
  // once for them all (in formats 0 and 1 the time of a tick is that of
  // every track).
  bool timed = false;  // at holds the place whose time is us
  EventPlace at;
  int64_t us = 0;
  for (const TextEvent& e : facts.texts_) {
    if (!timed || e.tick != at.tick || (e.track != at.track && times.sequences())) {
      at = e;
      us = times.us(e.track, e.tick);
      timed = true;
    }
    char* p = out.run(Times::PLACEROOM + 12 + TEXTTYPEROOM);
    p = Times::putplace(JsonWriter::put(p, "{"), e, us);
    p = JsonWriter::put(p, ",\"type\":\"");
    const TextType& type = TEXTTYPES[e.type];
    std::memcpy(p, type.text, TEXTTYPEROOM);
    p += type.length;
    const std::string_view text = facts.text(e);
    if (isutf8(text)) {
      // As nearly every text is: after its key in the run.
      out.endrun(p);
      out.string(text.data(), text.size());
    } else {
      // Without its key, which writetext() writes, with that of its bytes.
      out.endrun(p - 8);
      writetext(out, "text", text);
    }
    out.endobject();
  }
  out.endarray();
}

// Room for the whole line, so that it does not grow by copies: more than
// the object takes with counts, ticks and times of up to ten digits, from
// the lengths of what it lists (a track object takes 224 bytes and its
// name, the text of one of its text events; a channel object 224 with the
// longest instrument name, a program change 192, a tempo event 100, a text
// its bytes up to 6 times over, escaped or in hexadecimal as well). Near
// enough that the line of a file of 65535 tracks stays within the storage
// that a thread keeps for its next line; room not written to costs no
// memory.
size_t roomfor(const std::string& name, const FactsReader& facts) {
  size_t room = 2048 + 8 * name.size();
  room += 128 * (facts.tempos_.size() + facts.timesignatures_.size() + facts.keysignatures_.size());
  room += (192 + 224) * facts.programs_.size();
  // Each track record, with the channels of the tracks read to their end
  // and all 16 of the one the read may have stopped in.
  room += 224 * (size_t{static_cast<uint32_t>(facts.ntrackinfos_)} + facts.channelsused_ + 16);
  // A track's name is the text of one of its text events, and listed again.
  room += 128 * facts.texts_.size() + 12 * facts.textbytes_.size();
  for (const std::string& m : facts.errors_) room += 8 + 6 * m.size();
  for (const std::string& m : facts.warnings_) room += 8 + 6 * m.size();
  return room;
}

// The fixed part of every object before what only a read file has.
void nulls(JsonWriter& out, const char* const* keys) {
  for (; *keys; ++keys) out.key(*keys).null();
}

}  // namespace

void writetext(JsonWriter& out, const char* key, size_t keylength, std::string_view text) {
  out.key(key, keylength);
  if (isutf8(text)) {
    out.string(text.data(), text.size());
    return;
  }
  out.string(replacedutf8(text));
  // The key of the bytes, made where it stands for the writer's own keys.
  char hexkey[64];
  if (keylength + 4 <= sizeof hexkey) {
    std::memcpy(hexkey, key, keylength);
    std::memcpy(hexkey + keylength, "_hex", 4);
    out.key(hexkey, keylength + 4);
  } else {
    const std::string longkey = std::string(key, keylength) + "_hex";
    out.key(longkey.data(), longkey.size());
  }
  out.hexstring(text.data(), text.size());
}

void unopenedfile(JsonWriter& out, const std::string& name, int errorcode) {
  unopenedfile(out, name, std::string(std::strerror(errorcode)));
}

void unopenedfile(JsonWriter& out, const std::string& name, const std::string& reason) {
  const std::string message = replacedutf8(reason);
  out.beginobject();
  out.key("schema").number(int64_t{2});
  writetext(out, "file", name);
  out.key("opened").boolean(false);
  out.key("open_error").string(message);
  static const char* const unread[] = {"bytes", "format", "tracks", "division", "mode", nullptr};
  nulls(out, unread);
  out.key("resets").beginarray();
  out.endarray();
  out.key("complete").boolean(false);
  out.key("duration_seconds").null();
  out.key("ticks").null();
  out.key("tempo").beginobject();
  out.key("us_per_quarter").null();
  out.key("bpm").null();
  out.key("count").number(int64_t{0});
  out.endobject();
  out.key("time_signature").beginobject();
  out.key("numerator").null();
  out.key("denominator").null();
  out.key("count").number(int64_t{0});
  out.endobject();
  out.key("key_signature").beginobject();
  out.key("sharps").null();
  out.key("minor").null();
  out.key("name").null();
  out.key("count").number(int64_t{0});
  out.endobject();
  for (const char* list : {"tempo_map", "time_signatures", "key_signatures", "text_events"}) {
    out.key(list).beginarray();
    out.endarray();
  }
  for (const char* count : {"notes", "texts", "lyrics", "markers"})
    out.key(count).number(int64_t{0});
  out.key("track_list").beginarray();
  out.endarray();
  out.key("errors").beginarray();
  out.string(message);
  out.endarray();
  out.key("warnings").beginarray();
  out.endarray();
  out.endobject();
}

namespace {

// The text after the name of the last track written that has nothing of
// its own: no name, no channel listed, no text events. A file of thousands
// of tracks mostly holds such tracks, one after another with the same
// channel and ticks: then the text is taken as it stands. Not for format 2,
// where each track has a time of its own.
struct BareTrack {
  // The longest such text is 195 bytes: the copy takes the whole of text,
  // a copy of fixed length, for the text of any length.
  static constexpr size_t ROOM = 208;
  bool held = false;
  bool tempotrack = false;
  int16_t channel = 0;
  uint64_t lastticks = 0;
  size_t length = 0;
  char text[ROOM] = {};

  bool same(bool tempo, int16_t kind, uint64_t ticks) const {
    return held && tempotrack == tempo && channel == kind && lastticks == ticks;
  }
  void keep(bool tempo, int16_t kind, uint64_t ticks, const char* from, size_t n) {
    held = n <= ROOM;
    if (!held) return;
    tempotrack = tempo;
    channel = kind;
    lastticks = ticks;
    length = n;
    std::memcpy(text, from, n);
  }
};

// One track of the track list: its facts, and its channels with the
// program changes among first..last (those of the track); bare is the text
// kept of the last track before it that had nothing of its own.
void trackobject(JsonWriter& out, const FactsReader& facts, const Times& times, int32_t n,
                 const TrackInfo& info, const TrackFacts& counted, const ProgramEvent* first,
                 const ProgramEvent* last, BareTrack& bare, NameTexts& names) {
  // Written in runs: most of the object is the same from track to track.
  uint32_t programmed = 0;  // bit k: a program change on channel k
  for (const ProgramEvent* e = first; e != last; ++e) programmed |= 1u << e->channel;
  const uint32_t listed = info.used_.bits() | counted.noted | programmed;
  const char* name = info.name();
  // A track without a name (most of the many in a file of thousands) in
  // one run up to its channels: {"number":N,"name":"", in 32 bytes, then the
  // rest, or the whole of a bare track's kept text.
  static_assert(BareTrack::ROOM <= 320, "a bare track's text is copied whole in the run");
  char* p = out.run(32 + 320);
  p = JsonWriter::put(p, "{\"number\":");
  p = JsonWriter::putinteger(p, n);
  if (name[0] == '\0') {
    p = JsonWriter::put(p, ",\"name\":\"\",");
  } else {
    out.endrun(p);
    writetext(out, "name", name);
    p = out.run(320);
  }
  const bool tempotrack = n == 1 && facts.format() == 1 && name[0] == '\0';
  const int16_t channel = info.channel_;
  const bool nothing = name[0] == '\0' && listed == 0 &&
                       (counted.texts | counted.lyrics | counted.markers) == 0 &&
                       !times.sequences();
  if (nothing && bare.same(tempotrack, channel, counted.lastticks)) {
    std::memcpy(p, bare.text, BareTrack::ROOM);
    out.endrun(p + bare.length);
    return;
  }
  char* const after = p;  // the name
  p = tempotrack ? JsonWriter::put(p, "\"tempo_track\":true,\"channel\":")
                 : JsonWriter::put(p, "\"tempo_track\":false,\"channel\":");
  if (channel >= 0 && channel <= 15) {
    p = JsonWriter::putinteger(p, channel + 1);
    p = JsonWriter::put(p, ",\"channel_kind\":\"single\"");
  } else if (channel == tonvia::MULTICHANNEL) {
    p = JsonWriter::put(p, "null,\"channel_kind\":\"multi\"");
  } else if (channel == tonvia::NOCHANNEL) {
    p = JsonWriter::put(p, "null,\"channel_kind\":\"none\"");
  } else {
    p = JsonWriter::put(p, "null,\"channel_kind\":\"single\"");
  }
  p = JsonWriter::put(p, ",\"duration_seconds\":");
  const int64_t us = times.us(n, counted.lastticks);
  p = us < 0 ? JsonWriter::put(p, "null") : JsonWriter::putmicroseconds(p, us);
  p = JsonWriter::put(p, ",\"ticks\":");
  p = JsonWriter::putinteger(p, static_cast<int64_t>(counted.lastticks));
  int64_t tracknotes = 0;
  for (uint32_t bits = counted.noted; bits != 0; bits &= bits - 1) {
    tracknotes += counted.notes[lowestbit(bits)];
  }
  p = JsonWriter::put(p, ",\"notes\":");
  p = JsonWriter::putinteger(p, tracknotes);
  if ((counted.texts | counted.lyrics | counted.markers) == 0) {
    // As most tracks have: one piece of fixed text.
    p = JsonWriter::put(p, ",\"texts\":0,\"lyrics\":0,\"markers\":0,\"channels\":[");
  } else {
    p = JsonWriter::put(p, ",\"texts\":");
    p = JsonWriter::putinteger(p, counted.texts);
    p = JsonWriter::put(p, ",\"lyrics\":");
    p = JsonWriter::putinteger(p, counted.lyrics);
    p = JsonWriter::put(p, ",\"markers\":");
    p = JsonWriter::putinteger(p, counted.markers);
    p = JsonWriter::put(p, ",\"channels\":[");
  }
  if (listed == 0) {
    p = JsonWriter::put(p, "]}");
    if (nothing) {
      bare.keep(tempotrack, channel, counted.lastticks, after, static_cast<size_t>(p - after));
    }
    out.endrun(p);
    return;
  }
  out.endrun(p);
  for (uint32_t bits = listed; bits != 0; bits &= bits - 1) {
    const int16_t k = lowestbit(bits);
    channelobject(out, facts, times, names, info, k, counted.notes[k], first, last);
  }
  out.endarray();
  out.endobject();
}

void writeobject(JsonWriter& out, const std::string& name, const FactsReader& facts,
                 const Times& times, const FileLength& length, int64_t filebytes) {
  out.beginobject();
  out.key("schema").number(int64_t{2});
  writetext(out, "file", name);
  out.key("opened").boolean(true);
  out.key("open_error").null();
  out.key("bytes").number(filebytes);
  const bool header = facts.headerseen_;
  if (header) {
    out.key("format").number(int64_t{facts.format()});
    out.key("tracks").number(int64_t{facts.ntracksdeclared_});
    out.key("division");
    division(out, facts.unitsperbeat());
    out.key("mode").string(modename(facts.mode_));
  } else {
    static const char* const unread[] = {"format", "tracks", "division", "mode", nullptr};
    nulls(out, unread);
  }
  out.key("resets").beginarray();
  for (int16_t reset : facts.resets_) out.string(modename(reset));
  out.endarray();
  out.key("complete").boolean(facts.complete());

  out.key("duration_seconds");
  if (times.sequences()) {
    // Format 2: the sequences played one after the other.
    int64_t us = 0, ticks = 0;
    bool timed = true;
    for (size_t k = 0; k < facts.trackfacts_.size(); ++k) {
      const int64_t t = times.us(static_cast<int32_t>(k + 1), facts.trackfacts_[k].lastticks);
      if (t < 0) timed = false;
      if (t > 0) us = us > INT64_MAX - t ? INT64_MAX : us + t;
      const uint64_t last = facts.trackfacts_[k].lastticks;
      ticks = last > static_cast<uint64_t>(INT64_MAX - ticks) ? INT64_MAX
                                                              : ticks + static_cast<int64_t>(last);
    }
    if (timed) {
      out.decimal(us / 1000 + (us % 1000 >= 500 ? 1 : 0), 3);
    } else {
      out.null();
    }
    out.key("ticks").number(ticks);
  } else {
    // Unknown when the merged reader could not index the track chunks (then
    // it delivers no event at all).
    const bool timed = header && length.timed;
    if (timed && length.ms >= 0) {
      out.decimal(length.ms, 3);
    } else {
      out.null();
    }
    out.key("ticks");
    if (timed) {
      out.number(int64_t{length.ticks});
    } else {
      out.null();
    }
  }

  summaries(out, facts);
  changes(out, facts, times);

  out.key("notes").number(facts.notestotal_);
  out.key("texts").number(facts.textstotal_);
  out.key("lyrics").number(facts.lyricstotal_);
  out.key("markers").number(facts.markerstotal_);

  // The tracks the report lists: those whose chunk was reached. The program
  // changes come in the order read, track by track.
  // Mostly they are in track order already: then taken where they are.
  const auto bytrack = [](const ProgramEvent& a, const ProgramEvent& b) {
    return a.track < b.track;
  };
  std::vector<ProgramEvent> sorted;
  const std::vector<ProgramEvent>* programs = &facts.programs_;
  if (!std::is_sorted(programs->begin(), programs->end(), bytrack)) {
    sorted = facts.programs_;
    std::stable_sort(sorted.begin(), sorted.end(), bytrack);
    programs = &sorted;
  }
  out.key("track_list").beginarray();
  static const TrackFacts none;
  BareTrack bare;
  NameTexts names;
  const ProgramEvent* next = programs->data();
  const ProgramEvent* const end = next + programs->size();
  for (int32_t n = 1; n <= facts.ntrackinfos_; ++n) {
    // The program changes of track n, met in the order of the tracks.
    const ProgramEvent* first = next;
    while (first != end && first->track < n) ++first;
    const ProgramEvent* last = first;
    while (last != end && last->track == n) ++last;
    next = last;
    const int16_t number = static_cast<int16_t>(static_cast<uint16_t>(n));
    const TrackInfo* info = facts.trackinfo(number);
    if (!info) continue;
    const TrackFacts* counted = facts.trackfacts(number);
    if (!counted) counted = &none;
    // A track with nothing of its own like the one before it, as most of
    // the thousands of a file of many: its number and the text kept, here
    // without the call (trackobject() takes the same way).
    if ((info->used_.bits() | counted->noted) == 0 && first == last && bare.held &&
        info->name()[0] == '\0' &&
        (counted->texts | counted->lyrics | counted->markers) == 0 && !times.sequences() &&
        bare.same(n == 1 && facts.format() == 1, info->channel_, counted->lastticks)) {
      char* p = out.run(32 + BareTrack::ROOM);
      p = JsonWriter::put(p, "{\"number\":");
      p = JsonWriter::putinteger(p, n);
      p = JsonWriter::put(p, ",\"name\":\"\",");
      std::memcpy(p, bare.text, BareTrack::ROOM);
      out.endrun(p + bare.length);
      continue;
    }
    trackobject(out, facts, times, n, *info, *counted, first, last, bare, names);
  }
  out.endarray();
  messages(out, "errors", facts.errors_);
  messages(out, "warnings", facts.warnings_);
  out.endobject();
}

}  // namespace

void fileobject(JsonWriter& out, const std::string& name, const FactsReader& facts,
                const FileLength& length) {
  writeobject(out, name, facts, Times(facts), length, int64_t{facts.midilength()});
}

void unopenedline(std::string& line, const std::string& name, int errorcode) {
  line.clear();
  JsonWriter out(line);
  unopenedfile(out, name, errorcode);
}

void unopenedline(std::string& line, const std::string& name, const std::string& reason) {
  line.clear();
  JsonWriter out(line);
  unopenedfile(out, name, reason);
}

bool fileline(std::string& line, const std::string& name, const uint8_t* data, int32_t length,
              int64_t filebytes) {
  const FactsReader facts(data, length);
  line.clear();
  const size_t had = line.capacity();
  line.reserve(roomfor(name, facts));
  if (line.capacity() != had) uselargepages(line.data(), line.capacity());
  JsonWriter out(line);
  const Times times(facts);
  // A format 2 file is timed per sequence from the read alone.
  const FileLength timed =
      times.sequences() ? FileLength() : filelength(facts, times.merged(), data, length);
  writeobject(out, name, facts, times, timed, filebytes);
  return facts.errors_.empty();
}
