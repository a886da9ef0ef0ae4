// The facts of --json beyond the report on small crafted files: every
// tempo, time and key signature, program change and text event with its
// tick and its seconds worked out by hand, per-track times, format 2 timed
// per sequence, resets, drum parts, and the same keys in every object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "json.h"
#include "run.h"

namespace {

using namespace testing_tonvia;

Json onefile(const Bytes& file, const char* suffix = ".mid") {
  const RunResult r = runquavlist({"--json", tempfile(file, suffix)});
  EXPECT_EQ(r.err, "");
  const Json o = Json::parse(r.out.substr(0, r.out.find('\n')));
  EXPECT_TRUE(o.is_object()) << r.out;
  return o;
}

// The keys of an object, nested objects' keys after a dot, in order (the
// division, one of two forms or null, without its own).
void keypaths(const Json& value, const std::string& prefix, std::vector<std::string>& out) {
  if (value.is_object()) {
    for (size_t k = 0; k < value.size(); ++k) {
      const std::string& key = value.keys()[k];
      if (key.size() > 4 && key.compare(key.size() - 4, 4, "_hex") == 0) continue;
      out.push_back(prefix + key);
      if (key != "division") keypaths(value[k], prefix + key + ".", out);
    }
  }
}

TEST(ToolJsonFacts, TempoMapWorkedOutByHand) {
  // Format 0, 480 ticks a quarter note. 500000 us to tick 960 (1 s), then
  // 1000000 us: tick 1200 at 1.5 s, tick 1440 at 2 s; 750000 us from there,
  // the last event 160 ticks on at 2.25 s.
  const Bytes file = cat({mthd(0, 1, 480),
                          mtrk(hex("00 FF 51 03 07 A1 20"    // 500000 at 0
                                   "87 40 FF 51 03 0F 42 40"  // 1000000 at 960
                                   "81 70 FF 06 01 'm'"       // marker at 1200
                                   "81 70 FF 51 03 0B 71 B0"  // 750000 at 1440
                                   "81 20 FF 2F 00"))});      // end at 1600
  const Json o = onefile(file);
  EXPECT_EQ(o["tempo_map"], Json::parse(R"j([
      {"track":1,"tick":0,"seconds":0.0,"us_per_quarter":500000,"bpm":120.0},
      {"track":1,"tick":960,"seconds":1.0,"us_per_quarter":1000000,"bpm":60.0},
      {"track":1,"tick":1440,"seconds":2.0,"us_per_quarter":750000,"bpm":80.0}])j"));
  EXPECT_EQ(o["text_events"][0]["seconds"], 1.5);
  EXPECT_EQ(o["duration_seconds"], 2.25);
  EXPECT_EQ(o["ticks"], 1600);
  EXPECT_EQ(o["track_list"][0]["duration_seconds"], 2.25);
  EXPECT_EQ(o["track_list"][0]["ticks"], 1600);
  EXPECT_EQ(o["tempo"], Json::parse(R"j({"us_per_quarter":500000,"bpm":120.0,"count":3})j"));

  // Thirds of a quarter note at 1000000 us: rounded to the microsecond.
  const Json thirds = onefile(cat({mthd(0, 1, 3), mtrk(hex("00 FF 51 03 0F 42 40"
                                                            "01 FF 01 01 'a'"
                                                            "01 FF 01 01 'b'  00 FF 2F 00"))}));
  EXPECT_EQ(thirds["text_events"][0]["seconds"], 0.333333);
  EXPECT_EQ(thirds["text_events"][1]["seconds"], 0.666667);

  // A later track of format 1 in the one timeline of the file, its own
  // tempo event included: 0.5 s to tick 96, then 1 s a quarter note.
  const Json later = onefile(cat({mthd(1, 2, 96), mtrk(hex("00 FF 2F 00")),
                                  mtrk(hex("60 FF 51 03 0F 42 40  60 FF 05 01 'x'  00 FF 2F 00"))}));
  EXPECT_EQ(later["text_events"][0]["seconds"], 1.5);
  EXPECT_EQ(later["tempo_map"][0]["seconds"], 0.5);
  EXPECT_EQ(later["duration_seconds"], 1.5);
}

TEST(ToolJsonFacts, ProgramsOfAChannel) {
  // Channel 4 plays programs 34, 37, 34 (bank 1/2 selected before the
  // second, after the first note, among other controllers); the report
  // keeps the one before the first note. Channel 5 sets no
  // program; channel 10 is the drum part.
  const Bytes file = cat({mthd(1, 3, 96), mtrk(hex("00 FF 2F 00")),
                          mtrk(hex("00 C3 22  00 93 3C 40  60 83 3C 40"
                                   "00 B3 00 01  00 B3 07 64  00 B3 20 02  00 B3 40 7F"
                                   "00 C3 25  00 93 3C 40  60 83 3C 40"
                                   "00 C3 22  00 FF 2F 00")),
                          mtrk(hex("00 94 3C 40  00 99 24 40  60 84 3C 40  00 89 24 40"
                                   "00 C9 10  00 FF 2F 00"))});
  const Json o = onefile(file);
  const Json& four = o["track_list"][1]["channels"][0];
  EXPECT_EQ(four["channel"], 4);
  EXPECT_EQ(four["program"], 34);
  EXPECT_EQ(four["instrument"], "PickBass");
  EXPECT_EQ(four["default_instrument"], nullptr);
  EXPECT_EQ(four["drums"], false);
  EXPECT_EQ(four["programs"], Json::parse(R"j([
      {"track":2,"tick":0,"seconds":0.0,"program":34,"bank_msb":null,"bank_lsb":null,
       "instrument":"PickBass","gm_name":"Electric Bass (pick)"},
      {"track":2,"tick":96,"seconds":0.5,"program":37,"bank_msb":1,"bank_lsb":2,
       "instrument":"SlapBas2","gm_name":"Slap Bass 2"},
      {"track":2,"tick":192,"seconds":1.0,"program":34,"bank_msb":1,"bank_lsb":2,
       "instrument":"PickBass","gm_name":"Electric Bass (pick)"}])j"));
  const Json& channels = o["track_list"][2]["channels"];
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0]["channel"], 5);
  EXPECT_EQ(channels[0]["program"], nullptr);
  EXPECT_EQ(channels[0]["instrument"], nullptr);
  EXPECT_EQ(channels[0]["default_instrument"], "GrandPno");
  EXPECT_EQ(channels[0]["programs"], Json::array());
  EXPECT_EQ(channels[1]["channel"], 10);
  EXPECT_EQ(channels[1]["drums"], true);
  EXPECT_EQ(channels[1]["programs"][0]["gm_name"], nullptr);
  EXPECT_EQ(o["resets"], Json::array());
  EXPECT_EQ(o["mode"], "GM");
}

TEST(ToolJsonFacts, DrumPartsAndResets) {
  // GM on, then GS reset and channel 3 made a rhythm part; XG on with bank
  // 127 on channel 2 names a drum part only in XG mode.
  const Bytes gs = cat({mthd(0, 1, 96),
                        mtrk(hex("00 F0 05 7E 7F 09 01 F7"
                                 "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"
                                 "00 F0 0A 41 10 42 12 40 13 15 01 17 F7"
                                 "00 92 3C 40  60 82 3C 40  00 FF 2F 00"))});
  const Json g = onefile(gs);
  EXPECT_EQ(g["resets"], Json::parse(R"j(["GM","GS"])j"));
  EXPECT_EQ(g["mode"], "GS");
  EXPECT_EQ(g["track_list"][0]["channels"][0]["channel"], 3);
  EXPECT_EQ(g["track_list"][0]["channels"][0]["drums"], true);

  const Bytes xg = cat({mthd(0, 1, 96),
                        mtrk(hex("00 F0 08 43 10 4C 00 00 7E 00 F7"
                                 "00 B1 00 7F  00 C1 00  00 91 24 40  60 81 24 40  00 FF 2F 00"))});
  const Json x = onefile(xg);
  EXPECT_EQ(x["resets"], Json::parse(R"j(["XG"])j"));
  const Json& two = x["track_list"][0]["channels"][0];
  EXPECT_EQ(two["drums"], true);
  EXPECT_EQ(two["programs"][0]["gm_name"], nullptr);
}

TEST(ToolJsonFacts, KaraokeLyricsInOrder) {
  // Words in text events, "/" a new line and "\" a new verse, as karaoke
  // files write them, and a lyric event.
  const Bytes file = cat({mthd(1, 2, 96), mtrk(hex("00 FF 01 13 '@KMIDI KARAOKE FILE'  00 FF 2F 00")),
                          mtrk(hex("00 FF 01 04 '\\Twi'  30 FF 01 05 'nkle '  30 FF 01 04 '/lit'"
                                   "30 FF 01 03 'tle'  00 FF 05 04 'star'  00 FF 2F 00"))});
  const Json o = onefile(file, ".kar");
  std::string words;
  std::vector<double> times;
  for (const Json& t : o["text_events"]) {
    if (t["track"] != 2) continue;
    words += t["text"].string();
    times.push_back(t["seconds"].number());
  }
  EXPECT_EQ(words, "\\Twinkle /littlestar");
  EXPECT_EQ(times, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 0.75}));
  EXPECT_EQ(o["text_events"][0]["type"], "text");
  EXPECT_EQ(o["text_events"][5]["type"], "lyric");
  EXPECT_EQ(o["texts"], 5);
  EXPECT_EQ(o["lyrics"], 1);
}

TEST(ToolJsonFacts, TextTypesAndBytes) {
  struct Case {
    const char* meta;
    const char* type;
  };
  const Case cases[] = {{"01", "text"},         {"02", "copyright"},       {"03", "track_name"},
                        {"04", "instrument_name"}, {"05", "lyric"},         {"06", "marker"},
                        {"07", "cue_point"},    {"08", "program_name"},    {"09", "device_name"}};
  std::string events;
  for (const Case& c : cases) events += std::string("00 FF ") + c.meta + " 02 'ab' ";
  events += "00 FF 0A 02 'no'  00 FF 01 02 E9 'x'  00 FF 2F 00";
  const Json o = onefile(cat({mthd(0, 1, 96), mtrk(hex(events))}));
  const Json& list = o["text_events"];
  ASSERT_EQ(list.size(), 10u);  // type 10 is no text event of the list
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(list[k]["type"], cases[k].type);
    EXPECT_EQ(list[k]["text"], "ab");
    EXPECT_FALSE(list[k].contains("text_hex"));
  }
  EXPECT_EQ(list[9]["text"], "\xEF\xBF\xBDx");
  EXPECT_EQ(list[9]["text_hex"], "e978");
}

TEST(ToolJsonFacts, SignaturesTheReportLeavesOut) {
  // sf = 10, a mode of 2, a time signature of 3 bytes: listed, not valid,
  // with a warning each; a sound one beside them.
  const Bytes file = cat({mthd(0, 1, 96), mtrk(hex("00 FF 59 02 0A 00  00 FF 59 02 02 02"
                                                   "00 FF 58 03 05 03 18"
                                                   "00 FF 59 02 FF 00  00 FF 2F 00"))});
  const Json o = onefile(file);
  EXPECT_EQ(o["key_signatures"], Json::parse(R"j([
      {"track":1,"tick":0,"seconds":0.0,"sharps":10,"minor":false,"name":null,"valid":false},
      {"track":1,"tick":0,"seconds":0.0,"sharps":2,"minor":null,"name":null,"valid":false},
      {"track":1,"tick":0,"seconds":0.0,"sharps":-1,"minor":false,"name":"F major","valid":true}])j"));
  EXPECT_EQ(o["time_signatures"], Json::parse(R"j([{"track":1,"tick":0,"seconds":0.0,
      "numerator":5,"denominator":8,"clocks":24,"thirtyseconds":null,"valid":false}])j"));
  EXPECT_EQ(o["key_signature"], Json::parse(R"j({"sharps":-1,"minor":false,"name":"F major","count":3})j"));
  EXPECT_EQ(o["time_signature"], Json::parse(R"j({"numerator":null,"denominator":null,"count":1})j"));
  EXPECT_EQ(o["warnings"], Json::parse(R"j(["invalid key signature","invalid key signature",
      "time signature of another length than 4 bytes"])j"));
  // The report leaves them out, with no warning.
  EXPECT_EQ(runquavlist({tempfile(file)}).err, "");
}

TEST(ToolJsonFacts, FormatTwoTimedPerSequence) {
  // Two sequences at 96 ticks a quarter note: the first at 250000 us, 96
  // ticks in 0.25 s; the second from the default, 96 ticks in 0.5 s, then
  // its own tempo change: 48 ticks at 1000000 us, 0.5 s more. Played one
  // after the other: 1.25 s, 240 ticks.
  const Bytes file = cat({mthd(2, 2, 96),
                          mtrk(hex("00 FF 51 03 03 D0 90  60 FF 01 01 'a'  00 FF 2F 00")),
                          mtrk(hex("60 FF 51 03 0F 42 40  30 FF 01 01 'b'  00 FF 2F 00"))});
  const Json o = onefile(file);
  EXPECT_EQ(o["format"], 2);
  EXPECT_EQ(o["duration_seconds"], 1.25);
  EXPECT_EQ(o["ticks"], 240);
  EXPECT_EQ(o["track_list"][0]["duration_seconds"], 0.25);
  EXPECT_EQ(o["track_list"][1]["duration_seconds"], 1.0);
  EXPECT_EQ(o["track_list"][1]["ticks"], 144);
  EXPECT_EQ(o["tempo_map"][1]["seconds"], 0.5);
  EXPECT_EQ(o["text_events"][0]["seconds"], 0.25);
  EXPECT_EQ(o["text_events"][1]["seconds"], 1.0);
}

// Tracks with nothing of their own but their number, one after another:
// each keeps its own ticks, time and tempo-track flag; in format 2 its own
// time at the same ticks.
TEST(ToolJsonFacts, BareTracksOneAfterAnother) {
  const Bytes end = mtrk(hex("00 FF 2F 00"));
  const Bytes later = mtrk(hex("60 FF 2F 00"));  // ends at tick 96
  const Json o = onefile(cat({mthd(1, 6, 96), end, end, later, later, end,
                              mtrk(hex("00 FF 03 01 'n'  60 FF 2F 00"))}));
  const Json& tracks = o["track_list"];
  ASSERT_EQ(tracks.size(), 6u);
  const struct {
    bool tempotrack;
    int ticks;
    double seconds;
  } expected[] = {{true, 0, 0.0},   {false, 0, 0.0}, {false, 96, 0.5},
                  {false, 96, 0.5}, {false, 0, 0.0}, {false, 96, 0.5}};
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(tracks[k]["number"], static_cast<int>(k + 1));
    EXPECT_EQ(tracks[k]["tempo_track"], expected[k].tempotrack);
    EXPECT_EQ(tracks[k]["ticks"], expected[k].ticks);
    EXPECT_EQ(tracks[k]["duration_seconds"], expected[k].seconds);
    EXPECT_EQ(tracks[k]["channels"], Json::parse("[]"));
  }
  EXPECT_EQ(tracks[5]["name"], "n");

  // 96 ticks at the default tempo, then at 250000 us.
  const Json two = onefile(cat({mthd(2, 2, 96), later,
                                mtrk(hex("00 FF 51 03 03 D0 90  60 FF 2F 00"))}));
  EXPECT_EQ(two["track_list"][0]["duration_seconds"], 0.5);
  EXPECT_EQ(two["track_list"][1]["duration_seconds"], 0.25);
  EXPECT_EQ(two["track_list"][1]["ticks"], 96);
}

// Text events of one tick: in format 1 one time for all tracks, from the
// one map of tempos (250000 us a quarter note from tick 0), in format 2
// each track's own (the first's at the default tempo).
TEST(ToolJsonFacts, TextsAtOneTick) {
  const Bytes first = mtrk(hex("60 FF 05 01 'a'  00 FF 05 01 'b'  00 FF 2F 00"));
  const Bytes second = mtrk(hex("00 FF 51 03 03 D0 90  60 FF 05 01 'c'  00 FF 2F 00"));
  for (int16_t format : {1, 2}) {
    SCOPED_TRACE(format);
    const Json o = onefile(cat({mthd(format, 2, 96), first, second}));
    const Json& texts = o["text_events"];
    ASSERT_EQ(texts.size(), 3u);
    const double early = format == 1 ? 0.25 : 0.5;
    EXPECT_EQ(texts[0]["seconds"], early);
    EXPECT_EQ(texts[1]["seconds"], early);
    EXPECT_EQ(texts[2]["seconds"], 0.25);
    EXPECT_EQ(texts[2]["text"], "c");
  }
}

// The header's count is unsigned: 65535 and 32768 tracks are said as such.
TEST(ToolJsonFacts, UnsignedTrackCount) {
  for (const uint16_t count : {uint16_t{65535}, uint16_t{32768}, uint16_t{32767}}) {
    SCOPED_TRACE(count);
    const Json o = onefile(cat({mthd(1, count, 96), mtrk(hex("00 FF 2F 00"))}));
    EXPECT_EQ(o["tracks"], count);
  }
}

TEST(ToolJsonFacts, NothingInventedAndTheSameKeys) {
  // A file without a header, one that cannot be opened, one without tempo
  // and signatures, and a full one: the same keys in the same order.
  const Json noheader = onefile(hex("'just some text' 0A"));
  EXPECT_EQ(noheader["opened"], true);
  for (const char* key : {"format", "tracks", "division", "mode", "duration_seconds", "ticks"}) {
    EXPECT_EQ(noheader[key], nullptr) << key;
  }
  EXPECT_EQ(noheader["tempo"], Json::parse(R"j({"us_per_quarter":null,"bpm":null,"count":0})j"));
  EXPECT_EQ(noheader["time_signature"],
            Json::parse(R"j({"numerator":null,"denominator":null,"count":0})j"));
  EXPECT_EQ(noheader["complete"], false);

  const RunResult missing = runquavlist({"--json", temppath(".mid")});
  const Json gone = Json::parse(missing.out.substr(0, missing.out.find('\n')));
  EXPECT_EQ(gone["opened"], false);
  EXPECT_EQ(gone["errors"].size(), 1u);
  EXPECT_EQ(gone["bytes"], nullptr);

  const Json plain = onefile(cat({mthd(0, 1, 96), mtrk(hex("00 90 3C 40  60 80 3C 40  00 FF 2F 00"))}));
  EXPECT_EQ(plain["tempo"]["us_per_quarter"], nullptr);
  EXPECT_EQ(plain["complete"], true);
  EXPECT_EQ(plain["duration_seconds"], 0.5);  // at the default the format defines
  EXPECT_EQ(plain["track_list"][0]["channels"][0]["instrument"], nullptr);

  // A cut file is not complete.
  const Json cut = onefile(cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 40  00 90 3C 40")}));
  EXPECT_EQ(cut["complete"], false);

  std::vector<std::string> expected;
  keypaths(plain, "", expected);
  for (const Json* o : {&noheader, &gone, &cut}) {
    std::vector<std::string> keys;
    keypaths(*o, "", keys);
    EXPECT_EQ(keys, expected) << o->dump();
  }
  EXPECT_EQ(plain["schema"], 2);
}

}  // namespace
