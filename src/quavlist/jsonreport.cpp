#include "jsonreport.h"

#include <cstring>
#include <utility>

#include "names.h"
#include "utf8text.h"

namespace {

// A setting of the analyser, null while unset.
Json setting(int16_t value) { return value < 0 ? Json(nullptr) : Json(value); }

const char* modename(int16_t mode) {
  switch (mode) {
    case GS: return "GS";
    case XG: return "XG";
    default: return "GM";
  }
}

Json division(int16_t unitsperbeat) {
  Json out = Json::object();
  if (unitsperbeat >= 0) {
    out["ticks_per_quarter"] = unitsperbeat;
  } else {
    const uint16_t bits = static_cast<uint16_t>(unitsperbeat);
    out["frames_per_second"] = -static_cast<int8_t>(bits >> 8);
    out["ticks_per_frame"] = bits & 0xFF;
  }
  return out;
}

// The key's name, as "Eb major" or "C# minor", in a buffer of each thread's
// own.
const char* keyname(int16_t sharps, int16_t minor) {
  static const char* const majors[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                         "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  static const char* const minors[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                         "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
  static thread_local char text[16];
  if (sharps < -7 || sharps > 7) return nullptr;
  std::snprintf(text, sizeof text, "%s %s", (minor ? minors : majors)[sharps + 7],
                minor ? "minor" : "major");
  return text;
}

Json messages(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& message : list) out.push_back(replacedutf8(message));
  return out;
}

Json channelobject(const TrackInfo& info, int16_t k, int16_t mode, int32_t notes) {
  const char* name = instrumentname(k, info.bankmsb_[k], info.banklsb_[k], info.program_[k], mode);
  Json out = Json::object();
  out["channel"] = k + 1;
  out["instrument"] = name ? name : "???";
  out["program"] = setting(info.program_[k]);
  out["bank_msb"] = setting(info.bankmsb_[k]);
  out["bank_lsb"] = setting(info.banklsb_[k]);
  out["volume"] = setting(info.volume_[k]);
  out["balance"] = setting(info.balance_[k]);
  out["chorus"] = setting(info.chorus_[k]);
  out["reverb"] = setting(info.reverb_[k]);
  out["notes"] = notes;
  return out;
}

}  // namespace

void settext(Json& object, const std::string& key, const std::string& text) {
  if (isutf8(text)) {
    object[key] = text;
    return;
  }
  object[key] = replacedutf8(text);
  object[key + "_hex"] = hexbytes(text);
}

Json unopenedfile(const std::string& name, int errorcode) {
  return unopenedfile(name, std::string(std::strerror(errorcode)));
}

Json unopenedfile(const std::string& name, const std::string& reason) {
  Json out = Json::object();
  settext(out, "file", name);
  out["opened"] = false;
  out["open_error"] = replacedutf8(reason);
  return out;
}

Json fileobject(const std::string& name, const FactsReader& facts, const FileLength& length) {
  Json out = Json::object();
  settext(out, "file", name);
  out["opened"] = true;
  out["bytes"] = facts.midilength();
  const bool header = facts.headerseen_;
  out["format"] = header ? Json(facts.format()) : Json(nullptr);
  out["tracks"] = header ? Json(facts.ntracksdeclared_) : Json(nullptr);
  out["division"] = header ? division(facts.unitsperbeat()) : Json(nullptr);
  out["mode"] = modename(facts.mode_);

  // Unknown when the merged reader could not index the track chunks (then
  // it delivers no event at all).
  const bool timed = header && length.timed;
  const int64_t ms = length.ms;
  if (timed && ms >= 0) {
    out["duration_seconds"] = static_cast<double>(ms) / 1000.0;
  } else {
    out["duration_seconds"] = nullptr;
  }
  out["ticks"] = timed ? Json(length.ticks) : Json(nullptr);

  // The first tempo as the report gives it: the first that is not 0, else
  // 120 beats a minute; beats per minute truncated to hundredths.
  Json tempo = Json::object();
  const int32_t t = facts.firsttempo_ > 0 ? facts.firsttempo_ : 500000;
  const int64_t hundredths = static_cast<int64_t>(6000000000LL / t);
  tempo["us_per_quarter"] = t;
  tempo["bpm"] = static_cast<double>(hundredths) / 100.0;
  tempo["count"] = facts.ntempos_;
  out["tempo"] = std::move(tempo);

  Json time = Json::object();
  const bool anytime = facts.ntimesigs_ > 0;
  time["numerator"] = anytime ? facts.firstnum_ : 4;
  time["denominator"] = anytime ? facts.firstdenom_ : 4;
  time["count"] = facts.ntimesigs_;
  out["time_signature"] = std::move(time);

  Json key = Json::object();
  if (facts.nkeysigs_ > 0) {
    key["sharps"] = facts.firstsharps_;
    key["minor"] = facts.firstminor_ != 0;
    const char* name = keyname(facts.firstsharps_, facts.firstminor_);
    key["name"] = name ? Json(name) : Json(nullptr);
  } else {
    key["sharps"] = nullptr;
    key["minor"] = nullptr;
    key["name"] = nullptr;
  }
  key["count"] = facts.nkeysigs_;
  out["key_signature"] = std::move(key);

  int64_t notes = 0, texts = 0, lyrics = 0, markers = 0;
  for (const TrackFacts& track : facts.trackfacts_) {
    for (int32_t n : track.notes) notes += n;
    texts += track.texts;
    lyrics += track.lyrics;
    markers += track.markers;
  }
  out["notes"] = notes;
  out["texts"] = texts;
  out["lyrics"] = lyrics;
  out["markers"] = markers;

  // The tracks the report lists: those whose chunk was reached.
  Json tracks = Json::array();
  static const TrackFacts none;
  for (int32_t n = 1; n <= facts.ntrackinfos_; ++n) {
    const int16_t number = static_cast<int16_t>(n);
    const TrackInfo* info = facts.trackinfo(number);
    if (!info) continue;
    const TrackFacts* counted = facts.trackfacts(number);
    if (!counted) counted = &none;
    Json track = Json::object();
    track["number"] = n;
    settext(track, "name", info->name());
    track["tempo_track"] = n == 1 && facts.format() == 1 && info->name()[0] == '\0';
    track["channel"] = TrackInfoReader::channeltext(info->channel_);
    int64_t tracknotes = 0;
    for (int32_t count : counted->notes) tracknotes += count;
    track["notes"] = tracknotes;
    track["texts"] = counted->texts;
    track["lyrics"] = counted->lyrics;
    track["markers"] = counted->markers;
    Json channels = Json::array();
    for (int16_t k = 0; k < 16; ++k) {
      if (!info->used_[k] && counted->notes[k] == 0) continue;
      channels.push_back(channelobject(*info, k, facts.mode_, counted->notes[k]));
    }
    track["channels"] = std::move(channels);
    tracks.push_back(std::move(track));
  }
  out["track_list"] = std::move(tracks);
  out["errors"] = messages(facts.errors_);
  out["warnings"] = messages(facts.warnings_);
  return out;
}

std::string jsonline(const Json& object) {
  // Every text was made valid UTF-8 above; replacing stays as a safety net
  // so that a slip can never make the output invalid or throw.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}
