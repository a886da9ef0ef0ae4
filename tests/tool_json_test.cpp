// The tool's --json output over crafted files, field by field, its exit
// statuses, standard input, the options --help and --version, and failed
// writes of the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "json.h"
#include "json/utf8text.h"
#include "names/names.h"
#include "run.h"
#include "tonvia/version.h"

namespace {

using namespace testing_tonvia;
using json = Json;

const char* const USAGE = "usage: quavlist [-verbose] filename.mid\n";
const char* const FULL = "quavlist: write error: No space left on device\n";

// Format 1 at 96 ticks per quarter note. Track 1: tempo 500000, 3/4, key
// C minor, marker; at tick 96 tempo 250000, 6/8, another marker. Track 2
// "Piano" on the first channel after a GS reset: bank 8/0, program 4,
// volume 100, pan 40, two notes and two lyrics, last event at tick 288.
// Track 3 plays on the second and third channel, with a text event.
Bytes song() {
  return cat({mthd(1, 3, 96),
              mtrk(hex("00 FF 51 03 07 A1 20"
                       "00 FF 58 04 03 02 18 08"
                       "00 FF 59 02 FD 01"
                       "00 FF 06 05 'Intro'"
                       "60 FF 51 03 03 D0 90"
                       "00 FF 58 04 06 03 18 08"
                       "00 FF 06 05 'Verse'"
                       "00 FF 2F 00")),
              mtrk(hex("00 FF 03 05 'Piano'"
                       "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"
                       "00 B0 00 08  00 B0 20 00  00 C0 04  00 B0 07 64  00 B0 0A 28"
                       "00 90 3C 40  00 FF 05 02 'la'"
                       "60 80 3C 40"
                       "00 90 3E 40  00 FF 05 02 'lu'"
                       "81 40 90 3E 00"
                       "00 FF 2F 00")),
              mtrk(hex("00 C1 21  00 C2 30  00 B2 07 5A"
                       "00 FF 01 04 'text'"
                       "00 91 30 50  00 92 40 50  10 81 30 00  00 91 32 50  10 82 40 00"
                       "00 81 32 00  00 FF 2F 00"))});
}

// A complete file with a warning only: a note velocity of 128.
Bytes warned() { return cat({mthd(0, 1, 96), mtrk(hex("00 90 3C 80  60 80 3C 40  00 FF 2F 00"))}); }

// A track that declares more bytes than the file holds.
Bytes truncated() {
  return cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 40  00 90 3C 40  60 80 3C")});
}

// A status byte that cannot stand in a file, after one note.
Bytes badcommand() {
  return cat({mthd(0, 1, 96), mtrk(hex("00 90 3C 40  60 80 3C 40  00 F4  00 FF 2F 00"))});
}

json parseline(const std::string& line) {
  json object = json::parse(line);
  EXPECT_TRUE(object.valid()) << line;
  return object;
}

// The objects of a run's output, one a line; every line must parse.
std::vector<json> objects(const std::string& out) {
  std::vector<json> list;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "last line without its end";
    if (end == std::string::npos) end = out.size();
    list.push_back(parseline(out.substr(start, end - start)));
    start = end + 1;
  }
  return list;
}

json onefile(const std::string& path) {
  RunResult r = runquavlist({"--json", path});
  EXPECT_EQ(r.err, "");
  std::vector<json> list = objects(r.out);
  EXPECT_EQ(list.size(), 1u);
  return list.empty() ? json() : list[0];
}

TEST(ToolJson, SongFieldByField) {
  const std::string path = tempfile(song());
  const json o = onefile(path);
  EXPECT_EQ(o["file"], path);
  EXPECT_FALSE(o.contains("file_hex"));
  EXPECT_EQ(o["opened"], true);
  EXPECT_EQ(o["bytes"], song().size());
  EXPECT_EQ(o["format"], 1);
  EXPECT_EQ(o["tracks"], 3);
  EXPECT_EQ(o["division"], json::parse(R"({"ticks_per_quarter":96})"));
  EXPECT_EQ(o["mode"], "GS");
  EXPECT_EQ(o["resets"], json::parse(R"(["GS"])"));
  EXPECT_EQ(o["complete"], true);
  // Worked out by hand: 96 ticks at 500000 us a quarter of 96 ticks, 0.5 s.
  EXPECT_EQ(o["tempo_map"], json::parse(R"([
      {"track":1,"tick":0,"seconds":0.0,"us_per_quarter":500000,"bpm":120.0},
      {"track":1,"tick":96,"seconds":0.5,"us_per_quarter":250000,"bpm":240.0}])"));
  EXPECT_EQ(o["time_signatures"], json::parse(R"([
      {"track":1,"tick":0,"seconds":0.0,"numerator":3,"denominator":4,"clocks":24,
       "thirtyseconds":8,"valid":true},
      {"track":1,"tick":96,"seconds":0.5,"numerator":6,"denominator":8,"clocks":24,
       "thirtyseconds":8,"valid":true}])"));
  EXPECT_EQ(o["key_signatures"], json::parse(R"([{"track":1,"tick":0,"seconds":0.0,
      "sharps":-3,"minor":true,"name":"C minor","valid":true}])"));
  EXPECT_EQ(o["text_events"], json::parse(R"([
      {"track":1,"tick":0,"seconds":0.0,"type":"marker","text":"Intro"},
      {"track":1,"tick":96,"seconds":0.5,"type":"marker","text":"Verse"},
      {"track":2,"tick":0,"seconds":0.0,"type":"track_name","text":"Piano"},
      {"track":2,"tick":0,"seconds":0.0,"type":"lyric","text":"la"},
      {"track":2,"tick":96,"seconds":0.5,"type":"lyric","text":"lu"},
      {"track":3,"tick":0,"seconds":0.0,"type":"text","text":"text"}])"));
  // 96 ticks at 500000 us, then 192 at 250000 us.
  EXPECT_EQ(o["duration_seconds"], 1.0);
  EXPECT_EQ(o["ticks"], 288);
  EXPECT_EQ(o["tempo"], json::parse(R"({"us_per_quarter":500000,"bpm":120.0,"count":2})"));
  EXPECT_EQ(o["time_signature"], json::parse(R"({"numerator":3,"denominator":4,"count":2})"));
  EXPECT_EQ(o["key_signature"],
            json::parse(R"({"sharps":-3,"minor":true,"name":"C minor","count":1})"));
  EXPECT_EQ(o["notes"], 5);
  EXPECT_EQ(o["texts"], 1);
  EXPECT_EQ(o["lyrics"], 2);
  EXPECT_EQ(o["markers"], 2);
  EXPECT_EQ(o["errors"], json::array());
  EXPECT_EQ(o["warnings"], json::array());

  const json& tracks = o["track_list"];
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0], json::parse(R"({"number":1,"name":"","tempo_track":true,
      "channel":null,"channel_kind":"none","duration_seconds":0.5,"ticks":96,
      "notes":0,"texts":0,"lyrics":0,"markers":2,"channels":[]})"));
  EXPECT_EQ(tracks[1], json::parse(R"({"number":2,"name":"Piano","tempo_track":false,
      "channel":1,"channel_kind":"single","duration_seconds":1.0,"ticks":288,
      "notes":2,"texts":0,"lyrics":2,"markers":0,"channels":[
      {"channel":1,"instrument":"Chor.EP1","default_instrument":null,"program":4,
       "bank_msb":8,"bank_lsb":0,"volume":100,"balance":40,"chorus":null,"reverb":null,
       "notes":2,"drums":false,"programs":[{"track":2,"tick":0,"seconds":0.0,"program":4,
       "bank_msb":8,"bank_lsb":0,"instrument":"Chor.EP1","gm_name":"Electric Piano 1"}]}]})"));
  const json& multi = tracks[2];
  EXPECT_EQ(multi["channel"], nullptr);
  EXPECT_EQ(multi["channel_kind"], "multi");
  EXPECT_EQ(multi["name"], "");
  EXPECT_EQ(multi["tempo_track"], false);
  EXPECT_EQ(multi["notes"], 3);
  EXPECT_EQ(multi["texts"], 1);
  ASSERT_EQ(multi["channels"].size(), 2u);
  const json& second = multi["channels"][0];
  const json& third = multi["channels"][1];
  EXPECT_EQ(second["channel"], 2);
  EXPECT_EQ(second["instrument"], instrumentname(1, -1, -1, 33, GS));
  EXPECT_EQ(second["program"], 33);
  EXPECT_EQ(second["volume"], nullptr);
  EXPECT_EQ(second["notes"], 2);
  EXPECT_EQ(third["channel"], 3);
  EXPECT_EQ(third["instrument"], instrumentname(2, -1, -1, 48, GS));
  EXPECT_EQ(third["program"], 48);
  EXPECT_EQ(third["volume"], 90);
  EXPECT_EQ(third["bank_msb"], nullptr);
  EXPECT_EQ(third["notes"], 1);
}

// Texts that are not UTF-8 come with replacement characters and their
// bytes in hex; the line stays valid UTF-8.
TEST(ToolJson, TextsThatAreNotUtf8) {
  const Bytes file = cat({mthd(1, 3, 96), mtrk(hex("00 FF 03 04 'Caf' E9  00 FF 2F 00")),
                          mtrk(hex("00 FF 03 04 83 70 83 6D  00 FF 2F 00")),
                          mtrk(hex("00 FF 03 06 'Gr' C3 BC 'n' 21  00 FF 2F 00"))});
  const std::string path = tempfile(file, "-caf\xE9.mid");
  RunResult r = runquavlist({"--json", path});
  EXPECT_TRUE(isutf8(r.out));
  std::vector<json> list = objects(r.out);
  ASSERT_EQ(list.size(), 1u);
  const json& o = list[0];
  EXPECT_EQ(o["file"], replacedutf8(path));
  EXPECT_NE(o["file"], path);
  EXPECT_EQ(o["file_hex"], hexbytes(path));
  const json& tracks = o["track_list"];
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0]["name"], "Caf\xEF\xBF\xBD");
  EXPECT_EQ(tracks[0]["name_hex"], "436166e9");
  EXPECT_EQ(tracks[1]["name"], "\xEF\xBF\xBDp\xEF\xBF\xBDm");
  EXPECT_EQ(tracks[1]["name_hex"], "8370836d");
  EXPECT_EQ(tracks[2]["name"], "Gr\xC3\xBCn!");  // UTF-8 already: no hex
  EXPECT_FALSE(tracks[2].contains("name_hex"));
}

TEST(ToolJson, Utf8Replacement) {
  struct Case {
    std::string in;
    bool valid;
    std::string out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"},
      {"a\xE9z", false, "a" + R + "z"},
      {"\xE2\x82", false, R},                      // cut short at the end: one replacement
      {"\xE2\x82x", false, R + "x"},               // cut short before a character
      {"\xC0\xAF", false, R + R},                  // overlong
      {"\xED\xA0\x80", false, R + R + R},          // surrogate
      {"\xF4\x90\x80\x80", false, R + R + R + R},  // beyond U+10FFFF
      {"\x80\xBF", false, R + R},                  // continuation bytes alone
      {std::string("nul\0in", 6), true, std::string("nul\0in", 6)},
      // After runs of plain ASCII as long as a word and more, and across
      // the end of a word.
      {"abcdefg\xC3\xA9", true, "abcdefg\xC3\xA9"},
      {"abcdefgh\xE9", false, "abcdefgh" + R},
      {"abcdefghijklmno\xE2\x82", false, "abcdefghijklmno" + R},
      {"abcdefgh\xF0\x9F\x8E\xB5ijklmnop", true, "abcdefgh\xF0\x9F\x8E\xB5ijklmnop"},
      {"abcdefghijklmnop\xC0\xAFqrstuvwx", false, "abcdefghijklmnop" + R + R + "qrstuvwx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hexbytes(c.in));
    EXPECT_EQ(isutf8(c.in), c.valid);
    EXPECT_EQ(replacedutf8(c.in), c.out);
    EXPECT_TRUE(isutf8(replacedutf8(c.in)));
  }
  EXPECT_EQ(hexbytes(std::string("\x00\x7F\xFF", 3)), "007fff");
}

// Damaged files: the errors and warnings are the report's lines, in order.
TEST(ToolJson, DamagedFilesGiveTheReportsMessages) {
  const std::string text = tempfile(hex("'just some text' 0A"), ".mid");
  const std::string cut = tempfile(truncated());
  const std::string warn = tempfile(warned());
  const std::string bad = tempfile(badcommand());

  const json t = onefile(text);
  EXPECT_EQ(t["opened"], true);
  EXPECT_EQ(t["errors"], json::parse(R"(["missing midi header MThd"])"));
  EXPECT_EQ(t["format"], nullptr);
  EXPECT_EQ(t["tracks"], nullptr);
  EXPECT_EQ(t["division"], nullptr);
  EXPECT_EQ(t["duration_seconds"], nullptr);
  EXPECT_EQ(t["ticks"], nullptr);
  EXPECT_EQ(t["track_list"], json::array());

  const json c = onefile(cut);
  EXPECT_EQ(c["errors"], json::parse(R"(["unexpected end of file"])"));
  EXPECT_EQ(c["format"], 0);
  EXPECT_EQ(c["track_list"].size(), 1u);

  // A track chunk missing: the merged reader cannot index the file, so the
  // length is unknown; the tracks before the gap are reported.
  const json gap = onefile(tempfile(cat({mthd(1, 2, 96), mtrk(hex("60 FF 2F 00"))})));
  EXPECT_FALSE(gap["errors"].empty());
  EXPECT_EQ(gap["duration_seconds"], nullptr);
  EXPECT_EQ(gap["ticks"], nullptr);
  EXPECT_EQ(gap["track_list"].size(), 1u);

  // What was read before the error is kept.
  const json b = onefile(bad);
  EXPECT_EQ(b["errors"], json::parse(R"(["unexpected command byte F4"])"));
  EXPECT_EQ(b["notes"], 1);
  EXPECT_EQ(b["ticks"], 96);
  EXPECT_EQ(b["duration_seconds"], 0.5);

  const json w = onefile(warn);
  EXPECT_EQ(w["errors"], json::array());
  EXPECT_EQ(w["warnings"], json::parse(R"(["invalid note velocity used"])"));

  // The same messages as the report prints: errors on standard output
  // before the heading, warnings on standard error.
  for (const std::string& path : {text, cut, warn, bad}) {
    SCOPED_TRACE(path);
    RunResult report = runquavlist({path});
    std::string errors, warnings;
    const json o = onefile(path);
    for (const json& m : o["errors"]) errors += "error: " + m.string() + "\n";
    for (const json& m : o["warnings"]) warnings += "warning: " + m.string() + "\n";
    EXPECT_EQ(report.out.substr(0, errors.size()), errors);
    EXPECT_EQ(report.out.compare(errors.size(), 5, "File "), 0);
    EXPECT_EQ(report.err, warnings);
  }
}

// A long tempo map of more distinct tempos than the writer keeps texts
// for, again and again in an order that makes them meet in its slots, with
// tempos of every length and one of 0 (no beats a minute), some at one
// tick: every entry as worked out from its tempo and the exact time at its
// tick.
TEST(ToolJson, EveryEntryOfALongTempoMap) {
  std::vector<uint32_t> tempos = {0, 1, 99, 100, 999999, 0xFFFFFF};
  for (uint32_t k = 0; k < 40; ++k) tempos.push_back(400000 + 25000 * k);
  Bytes body;
  std::vector<uint32_t> used;
  for (uint32_t n = 0; n < 600; ++n) {
    const uint32_t tempo = tempos[(n * 7 + n / 46) % tempos.size()];
    body = cat({body, var(n % 5), hex("FF 51 03"),
                Bytes{static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                      static_cast<uint8_t>(tempo)}});
    used.push_back(tempo);
  }
  body = cat({body, hex("00 FF 2F 00")});
  const json o = onefile(tempfile(cat({mthd(0, 1, 96), mtrk(body)})));
  const json& map = o["tempo_map"];
  ASSERT_EQ(map.size(), used.size());
  uint64_t tick = 0;
  uint64_t units = 0;  // [1/96 us]
  uint32_t before = 500000;
  for (uint32_t n = 0; n < used.size(); ++n) {
    const uint32_t delta = n % 5;  // 0 now and then: changes at one tick
    tick += delta;
    units += static_cast<uint64_t>(delta) * before;
    before = used[n];
    const uint64_t us = units / 96 + (2 * (units % 96) >= 96 ? 1 : 0);
    json entry = json::object();
    entry["track"] = 1;
    entry["tick"] = tick;
    entry["seconds"] = static_cast<double>(us) / 1e6;
    entry["us_per_quarter"] = used[n];
    // Truncated to hundredths.
    entry["bpm"] = used[n] == 0 ? json(nullptr)
                                : json(static_cast<double>(6000000000ull / used[n]) / 100.0);
    EXPECT_EQ(map[static_cast<size_t>(n)], entry) << "entry " << n;
  }
}

TEST(ToolJson, SmpteDivision) {
  // 25 frames a second, 40 ticks a frame: 1000 ticks a second.
  const Bytes file =
      cat({mthd(0, 1, 0xE728), mtrk(hex("00 90 3C 40  87 68 80 3C 40  00 FF 2F 00"))});
  const json o = onefile(tempfile(file));
  EXPECT_EQ(o["division"], json::parse(R"({"frames_per_second":25,"ticks_per_frame":40})"));
  EXPECT_EQ(o["ticks"], 1000);
  EXPECT_EQ(o["duration_seconds"], 1.0);
}

TEST(ToolJson, EveryTrackOfACountAboveSignedSixteenBits) {
  // 40000 tracks; track 32768 is named and plays a note, track 40000 ends
  // latest (at tick 192).
  const Bytes file = manytracks(
      40000, {{32768, hex("00 FF 03 04 'Bass'  00 93 30 40  60 83 30 40  00 FF 2F 00")},
              {40000, hex("81 40 FF 2F 00")}});
  const std::string path = tempfile(file);
  const json o = onefile(path);
  EXPECT_EQ(o["tracks"], 40000);
  EXPECT_EQ(o["complete"], true);
  EXPECT_EQ(o["notes"], 1);
  EXPECT_EQ(o["ticks"], 192);
  EXPECT_EQ(o["errors"].size(), 0u);
  const json& list = o["track_list"];
  ASSERT_EQ(list.size(), 40000u);
  for (size_t k : {size_t{0}, size_t{32766}, size_t{32767}, size_t{39999}}) {
    EXPECT_EQ(list[k]["number"], static_cast<long long>(k + 1));
  }
  EXPECT_EQ(list[32767]["name"], "Bass");
  EXPECT_EQ(list[32767]["channel"], 4);
  // The report lists the same tracks, numbered as read.
  const RunResult report = runquavlist({path});
  EXPECT_NE(report.out.find("\nTrack 32768 [4]: \"Bass\""), std::string::npos);
  EXPECT_NE(report.out.find("\nTrack 40000 [NOCHANNEL]: \"\" \n"), std::string::npos);
}

// Every file in the order given, and below a folder every MIDI file by its
// extension in any case, sorted, subfolders where they stand.
TEST(ToolJson, FilesAndFolders) {
  namespace fs = std::filesystem;
  const std::string good = tempfile(song());
  const std::string missing = temppath(".mid");
  const std::string folder = temppath("");
  fs::create_directories(folder + "/sub/deeper");
  fs::create_directories(folder + "/empty");
  const Bytes w = warned();
  for (const char* name : {"b.MID", "a.kar", "A.rmi", "c.txt", "sub/x.midi", "sub/deeper/y.Smf",
                           "sub/a.mid.bak", "z.mid"}) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(w.data(), 1, w.size(), f);
    std::fclose(f);
  }
  RunResult r = runquavlist({"--json", good, missing, folder + "/", good});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 4);
  std::vector<std::string> names;
  for (const json& o : objects(r.out)) names.push_back(o["file"].string());
  const std::vector<std::string> expected = {good,
                                             missing,
                                             folder + "/A.rmi",
                                             folder + "/a.kar",
                                             folder + "/b.MID",
                                             folder + "/sub/deeper/y.Smf",
                                             folder + "/sub/x.midi",
                                             folder + "/z.mid",
                                             good};
  EXPECT_EQ(names, expected);

  // The unopened file says why; the others are read in full.
  std::vector<json> list = objects(r.out);
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_EQ(list[1]["opened"], false);
  EXPECT_EQ(list[1]["open_error"], "No such file or directory");
  EXPECT_EQ(list[1]["errors"], json::parse(R"(["No such file or directory"])"));
  EXPECT_EQ(list[0], list[8]);
  EXPECT_EQ(list[0]["track_list"].size(), 3u);
  EXPECT_EQ(list[3]["warnings"], json::parse(R"(["invalid note velocity used"])"));
}

// A large file without a header (another format named .mid) gives its
// whole size, named or found in a folder, as one that has a header does.
TEST(ToolJson, LargeFileWithoutHeaderGivesItsSize) {
  namespace fs = std::filesystem;
  const std::string folder = temppath("");
  fs::create_directories(folder);
  const Bytes noise(200000, 0xFF);
  Bytes late = song();
  late.insert(late.begin(), 9000, 0);  // the header past the span searched
  late.resize(100000, 0);
  for (const auto& [name, bytes] : {std::pair<const char*, const Bytes&>{"noise.mid", noise},
                                    std::pair<const char*, const Bytes&>{"late.mid", late}}) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  RunResult r = runquavlist({"--json", folder + "/noise.mid", folder});
  EXPECT_EQ(r.err, "");
  std::vector<json> list = objects(r.out);
  ASSERT_EQ(list.size(), 3u);
  const size_t sizes[] = {noise.size(), late.size(), noise.size()};
  for (size_t k = 0; k < list.size(); ++k) {
    SCOPED_TRACE(list[k]["file"].string());
    EXPECT_EQ(list[k]["opened"], true);
    EXPECT_EQ(list[k]["bytes"], sizes[k]);
    EXPECT_EQ(list[k]["errors"], json::parse(R"(["missing midi header MThd"])"));
  }
}

TEST(ToolJson, ExitStatus) {
  const std::string good = tempfile(song());
  const std::string warn = tempfile(warned());
  const std::string text = tempfile(hex("'just some text' 0A"));
  const std::string cut = tempfile(truncated());
  const std::string missing = temppath(".mid");
  const std::string empty = temppath("");
  std::filesystem::create_directories(empty);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    size_t lines;
  };
  const Case cases[] = {
      {"good files", {"--json", good, good}, 0, 2},
      {"a warning only", {"--json", warn}, 0, 1},
      {"an error", {"--json", good, text}, 2, 2},
      {"a cut file", {"--json", cut, good}, 2, 2},
      {"an unopened file", {"--json", missing, good}, 4, 2},
      {"both", {"--json", cut, missing, good}, 6, 3},
      {"an empty folder", {"--json", empty}, 0, 0},
      {"options before --json still count", {"-verbose", "--json", good}, 0, 1},
      {"-- ends the options", {"--json", "--", good}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runquavlist(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(objects(r.out).size(), c.lines);
    EXPECT_EQ(r.err, "");
  }
  RunResult none = runquavlist({"--json"});
  EXPECT_EQ(none.out, USAGE);
  EXPECT_EQ(none.status, 1);
  // A file name beginning with "-" after --.
  RunResult dash = runquavlist({"--json", "--", "-no-such.mid"});
  EXPECT_EQ(dash.status, 4);
  EXPECT_EQ(objects(dash.out).at(0)["file"], "-no-such.mid");
}

TEST(ToolJson, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    RunResult r = runquavlist({option, "ignored.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: quavlist [-verbose] filename.mid...\n", 0), 0u);
    for (const char* listed : {"-verbose", "--verbose", "-version", "--json", "--help, -h",
                               "--version", "--  ", "  -   ", "exit status", "2 a usage error"}) {
      EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
    }
  }
  RunResult v = runquavlist({"--version", "ignored.mid"});
  EXPECT_EQ(v.out, "quavlist " TONVIA_VERSION " (tonvia " TONVIA_VERSION ")\n");
  EXPECT_EQ(v.err, "");
  EXPECT_EQ(v.status, 0);
}

// Every prefix of the example file in one run: each gives its line, the
// whole file reads without an error, and every shorter one with the errors
// of its read.
TEST(ToolJson, EveryTruncationOfTheDemo) {
  const Bytes demo = readfile(TONVIA_SOURCE_DIR "/examples/demo.mid");
  ASSERT_GT(demo.size(), 100u);
  std::vector<std::string> args = {"--json"};
  for (size_t length = 0; length <= demo.size(); ++length) {
    args.push_back(tempfile(Bytes(demo.begin(), demo.begin() + static_cast<long>(length))));
  }
  RunResult r = runquavlist(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");
  std::vector<json> list = objects(r.out);
  ASSERT_EQ(list.size(), demo.size() + 1);
  for (size_t length = 0; length <= demo.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(list[length]["file"], args[length + 1]);
    EXPECT_EQ(list[length]["bytes"], length);
    EXPECT_EQ(list[length]["errors"].empty(), length == demo.size());
  }
}

// "-" reads standard input whole, here from a pipe, in the report and in
// --json; the report of the piped bytes is that of the same bytes in a file.
TEST(ToolJson, StandardInputFromAPipe) {
  // Long enough to need several reads of the pipe and several windows.
  Bytes events;
  for (int n = 0; n < 30000; ++n) {
    const Bytes note = hex("00 90 3C 40  01 80 3C 40");
    events.insert(events.end(), note.begin(), note.end());
  }
  const Bytes tail = hex("00 FF 2F 00");
  events.insert(events.end(), tail.begin(), tail.end());
  const Bytes big = cat({mthd(1, 2, 96), mtrk(hex("00 FF 03 03 'Big' 00 FF 2F 00")), mtrk(events)});
  for (const Bytes& bytes : {song(), big, hex("'just some text' 0A"), Bytes()}) {
    const std::string path = tempfile(bytes);
    SCOPED_TRACE(bytes.size());
    RunStreams piped;
    piped.pipeinput = true;
    piped.input.assign(bytes.begin(), bytes.end());
    for (const std::vector<std::string>& form :
         std::vector<std::vector<std::string>>{{}, {"-verbose"}}) {
      std::vector<std::string> args = form, fileargs = form;
      args.push_back("-");
      fileargs.push_back(path);
      RunResult fromfile = runquavlist(fileargs);
      RunResult frompipe = runquavlist(args, piped);
      std::string expected = fromfile.out;
      const size_t heading = expected.find("File " + path + ":\n");
      ASSERT_NE(heading, std::string::npos);
      expected.replace(heading, path.size() + 7, "File -:\n");
      EXPECT_EQ(frompipe.out, expected);
      EXPECT_EQ(frompipe.err, fromfile.err);
      EXPECT_EQ(frompipe.status, 0);
    }
    json fromfile = onefile(path);
    fromfile["file"] = "-";
    RunResult r = runquavlist({"--json", path, "-", path}, piped);
    std::vector<json> list = objects(r.out);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], fromfile);
    EXPECT_EQ(list[0]["file"], path);
    EXPECT_EQ(list[2]["file"], path);
  }
  // In the report too "-" may stand before other names.
  const std::string path = tempfile(song());
  RunStreams piped;
  piped.pipeinput = true;
  const Bytes bytes = song();
  piped.input.assign(bytes.begin(), bytes.end());
  const RunResult alone = runquavlist({path});
  const RunResult r = runquavlist({"-", path}, piped);
  EXPECT_EQ(r.out, "File -" + alone.out.substr(alone.out.find(":\n")) + alone.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// A failed write of the output, in every mode: the message and status 1.
TEST(ToolJson, WriteErrors) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string good = tempfile(song());
  const std::string text = tempfile(hex("'just some text' 0A"));
  RunStreams full;
  full.outpath = "/dev/full";
  const std::vector<std::vector<std::string>> cases = {
      {good},           {"-verbose", good}, {text}, {"--json", good},
      {"--json", text}, {"--help"},         {"-h"}, {"--version"},
      {"-version"},     {"-version", good}, {},     {"--json"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty() ? std::string("no arguments") : args[0]);
    RunResult r = runquavlist(args, full);
    EXPECT_EQ(r.err, FULL);
    EXPECT_EQ(r.status, 1);
  }
  // Much output: one message, and the run stops.
  std::vector<std::string> many = {"--json"};
  for (int n = 0; n < 200; ++n) many.push_back(good);
  RunResult r = runquavlist(many, full);
  EXPECT_EQ(r.err, FULL);
  EXPECT_EQ(r.status, 1);
  // The report of many files stops at the failed write too: fewer of them
  // are read (each with its warning) than were named.
  const std::string warned = tempfile(cat(
      {mthd(0, 2, 96), mtrk(hex("00 FF 2F 00")), mtrk(hex("00 FF 2F 00"))}));  // "wrong midi type"
  const RunResult report = runquavlist(std::vector<std::string>(200, warned), full);
  EXPECT_EQ(report.status, 1);
  ASSERT_GE(report.err.size(), std::strlen(FULL));
  EXPECT_EQ(report.err.substr(report.err.size() - std::strlen(FULL)), FULL);
  size_t warnings = 0;
  for (size_t at = report.err.find(": warning: "); at != std::string::npos;
       at = report.err.find(": warning: ", at + 1)) {
    ++warnings;
  }
  EXPECT_GT(warnings, 0u);
  EXPECT_LT(warnings, 200u);
  // Nothing written, nothing failed: the status is that of the run.
  RunResult missing = runquavlist({temppath(".mid")}, full);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);
}

// The example object of the README and of the manual page is what the tool
// prints for the example file.
TEST(ToolJson, DocumentedExample) {
  const std::string demo = TONVIA_SOURCE_DIR "/examples/demo.mid";
  json printed = onefile(demo);
  EXPECT_EQ(printed["file"], demo);
  printed["file"] = "examples/demo.mid";

  const Bytes readme = readfile(TONVIA_SOURCE_DIR "/README.md");
  const std::string text(readme.begin(), readme.end());
  const size_t start = text.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = text.find("```", start + 8);
  EXPECT_EQ(json::parse(text.substr(start + 8, end - start - 8)), printed);

  const Bytes manual = readfile(TONVIA_SOURCE_DIR "/doc/quavlist.1");
  const std::string page(manual.begin(), manual.end());
  const size_t from = page.find("{\"schema\":2,\"file\":\"examples/demo.mid\"");
  ASSERT_NE(from, std::string::npos);
  const size_t to = page.find("\n.RE", from);
  EXPECT_EQ(json::parse(page.substr(from, to - from)), printed);
}

}  // namespace
