// --json over the whole corpus folder in one run: one valid JSON line per
// MIDI file, and for every file the full report rebuilt from its object is
// the report the tool prints: track names, channels, instruments, settings,
// the file lines, the errors and the warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "corpus.h"
#include "input/collection.h"
#include "json.h"
#include "run.h"

namespace {

using namespace testing_tonvia;
using json = Json;

// A text of the object as the file holds it: from its hex when it is not
// UTF-8.
std::string rawtext(const json& object, const std::string& key) {
  if (!object.contains(key + "_hex")) return object[key].string();
  const std::string digits = object[key + "_hex"].string();
  std::string raw;
  for (size_t k = 0; k + 1 < digits.size(); k += 2) {
    raw += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
  }
  return raw;
}

std::string printed(const char* pattern, long value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

void channellines(const json& channel, std::string& out) {
  // A channel without a program change shows the name of the default.
  const json& name =
      channel["program"].is_null() ? channel["default_instrument"] : channel["instrument"];
  EXPECT_TRUE(
      channel[channel["program"].is_null() ? "instrument" : "default_instrument"].is_null());
  out += "  program: " + name.string() + "\n";
  if (!channel["volume"].is_null()) {
    out += printed("  volume: %ld  (0=mute,127=full)\n", channel["volume"].integer());
  }
  if (!channel["balance"].is_null()) {
    out += printed("  balance: %ld (0=left, 64=mid, 127=right)\n", channel["balance"].integer());
  }
  if (!channel["chorus"].is_null()) {
    out += printed("  chorus: %ld (0-127)\n", channel["chorus"].integer());
  }
  if (!channel["reverb"].is_null()) {
    out += printed("  reverb: %ld (0-127)\n", channel["reverb"].integer());
  }
}

// The full report as the tool prints it on standard output, from the
// object: the Tact line shows the last valid time signature, 4/4 when none.
std::string fullreport(const json& o) {
  std::string out;
  for (const json& m : o["errors"]) out += "error: " + m.string() + "\n";
  out += "File " + rawtext(o, "file") + ":\n";
  if (o["format"].is_null() || o["tracks"] == 0) return out;
  const long format = o["format"].integer();
  static const char* const descriptions[] = {"(single multichannel track)",
                                             "(tempo track and channel separated tracks)",
                                             "(each track is a song)"};
  out += "Midi format " + std::to_string(format) + " " + descriptions[format] + "\n";
  // The default the format defines: 500000 microseconds a quarter note.
  const json& first = o["tempo"]["us_per_quarter"];
  const long t = first.is_null() ? 500000 : first.integer();
  const json& division = o["division"];
  const bool smpte = !division.contains("ticks_per_quarter");
  out += printed("Tempo: %2ld.", 60000000 / t) +
         printed("%02ld beats/min", static_cast<long>((60000000LL % t) * 100 / t)) +
         (smpte ? " (not used: the time is in SMPTE frames)\n" : "\n");
  long num = 0, denom = 0;
  for (const json& time : o["time_signatures"]) {
    if (time["valid"] != true) continue;
    num = time["numerator"].integer();
    denom = time["denominator"].integer();
    if (denom == 32768) denom = -32768;  // 2 to the 15th in 16 bits
  }
  if (num == 0 || denom == 0) num = denom = 4;
  out += "Tact: " + std::to_string(num) + "/" + std::to_string(denom) + "\n";
  if (smpte) {
    const long fps = division["frames_per_second"].integer();
    out += (fps == 29 ? std::string("Resolution: 29.97") : "Resolution: " + std::to_string(fps)) +
           " frames/s, " + std::to_string(division["ticks_per_frame"].integer()) + " ticks/frame\n";
  } else if (const long units = division["ticks_per_quarter"].integer()) {
    out += "Resolution: 1/" + std::to_string(units * 4) + "\n";
  }

  for (const json& track : o["track_list"]) {
    out += "Track " + std::to_string(track["number"].integer()) + ":\n";
    const std::string kind = track["channel_kind"].string();
    const std::string channel = kind == "multi"  ? "MULTICHANNEL"
                                : kind == "none" ? "NOCHANNEL"
                                                 : std::to_string(track["channel"].integer());
    EXPECT_EQ(track["channel"].is_null(), kind != "single");
    out += "  channel: " + channel + "\n";
    const std::string name = rawtext(track, "name");
    if (!name.empty()) {
      out += "  name: \"" + name + "\"\n";
    } else if (track["tempo_track"] == true) {
      out += "  tempo track\n";
    }
    if (channel == "MULTICHANNEL") {
      for (const json& c : track["channels"]) {
        out += "channel " + std::to_string(c["channel"].integer()) + "\n";
        channellines(c, out);
      }
    } else if (channel != "NOCHANNEL") {
      bool found = false;
      for (const json& c : track["channels"]) {
        if (std::to_string(c["channel"].integer()) != channel) continue;
        channellines(c, out);
        found = true;
      }
      EXPECT_TRUE(found) << "track " << track["number"] << " has no entry for its channel";
    }
  }
  return out;
}

TEST(ToolJsonCorpus, EveryFileAgreesWithTheReport) {
  TONVIA_NEED_CORPUS();
  RunResult r = run(QUAVLIST_EXE, {"--json", corpusdir()}, RunStreams(), 600);
  EXPECT_EQ(r.err, "");
  // The corpus has damaged files: errors, and every file opens.
  EXPECT_EQ(r.status, 2);

  std::vector<std::string> expected;
  for (const std::string& path : corpusfiles()) {
    if (ismidiname(path)) expected.push_back(path);
  }
  ASSERT_GT(expected.size(), 1000u);

  std::vector<std::string> names;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const json o = json::parse(r.out.substr(start, end - start));
    start = end + 1;
    ASSERT_TRUE(o.valid()) << r.out.substr(start, end - start);
    const std::string path = rawtext(o, "file");
    names.push_back(path);
    SCOPED_TRACE(path);
    ASSERT_EQ(o["opened"], true);

    RunResult report = runquavlist({"-verbose", path});
    // The report's warnings, and those of the signatures that only the
    // object lists.
    std::string warnings;
    for (const json& m : o["warnings"]) {
      if (m == "time signature of another length than 4 bytes" || m == "invalid key signature") {
        continue;
      }
      warnings += "warning: " + m.string() + "\n";
    }
    EXPECT_EQ(report.err, warnings);
    EXPECT_EQ(report.out, fullreport(o));
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
