// The report as the built tool prints it: both forms, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "run.h"

namespace {

using namespace testing_tonvia;

// Format 1, division 96, a tempo track and three tracks that play.
Bytes fourtracks() {
  // The // notes sit inside the literals, and adjacent literals join into one string, so each note
  // needs its \n or it would take in the bytes after it. Literals without one join with no space,
  // as in 4060, and are still two bytes. The delta 60 is 96 ticks, one quarter note at division
  // 96.
  return cat({
      mthd(1, 4, 96),
      mtrk(hex("00 FF 51 03 07 A1 20      // tempo 500000\n"
               "00 FF 58 04 03 02 18 08   // time signature 3/4\n"
               "00 FF 2F 00")),
      mtrk(hex("00 FF 03 05 'Piano'       // track name\n"
               "00 C0 00                  // program 0, first channel\n"
               "00 B0 07 64               // volume 100\n"
               "00 B0 0A 40               // pan 64\n"
               "00 90 3C 40"
               "60 80 3C 40"
               "00 FF 2F 00")),
      mtrk(hex("00 FF 03 05 'Drums'"
               "00 C9 00                  // program 0, tenth channel\n"
               "00 99 24 64"
               "60 89 24 40"
               "00 FF 2F 00")),
      mtrk(hex("00 C1 21                  // program 33, second channel\n"
               "00 C2 30                  // program 48, third channel\n"
               "00 B2 07 5A               // volume 90 on the third\n"
               "00 91 28 64"
               "00 92 3C 64"
               "60 81 28 40"
               "00 82 3C 40"
               "00 FF 2F 00")),
  });
}

// The numbers follow from the bytes: 07 A1 20 is 500000 microseconds a quarter note, and 60000000
// / 500000 = 120.00; the time signature's 03 02 is 3 over 2 to the power 2; 1/384 is 4 * 96.
// Channels print one above their value in the status byte, so C9 gives channel 10, where program 0
// reads GM Drums instead of GrandPno. The fourth track plays on two channels and so gets a block
// for each; having no name event, it has no name line.
TEST(ToolReport, FourTracksFullForm) {
  std::string path = tempfile(fourtracks());
  RunResult r = runquavlist({"-verbose", path});
  // clang-format off
  EXPECT_EQ(r.out, "File " + path + ":\n"
                   "Midi format 1 (tempo track and channel separated tracks)\n"
                   "Tempo: 120.00 beats/min\n"
                   "Tact: 3/4\n"
                   "Resolution: 1/384\n"
                   "Track 1:\n"
                   "  channel: NOCHANNEL\n"
                   "  tempo track\n"
                   "Track 2:\n"
                   "  channel: 1\n"
                   "  name: \"Piano\"\n"
                   "  program: GrandPno\n"
                   "  volume: 100  (0=mute,127=full)\n"
                   "  balance: 64 (0=left, 64=mid, 127=right)\n"
                   "Track 3:\n"
                   "  channel: 10\n"
                   "  name: \"Drums\"\n"
                   "  program: GM Drums\n"
                   "Track 4:\n"
                   "  channel: MULTICHANNEL\n"
                   "channel 2\n"
                   "  program: FngrBass\n"
                   "channel 3\n"
                   "  program: Ensmble1\n"
                   "  volume: 90  (0=mute,127=full)\n");
  // clang-format on
  EXPECT_EQ(r.err, "");
  // EXPECT rather than ASSERT, so that a wrong report still shows the error text and the status of
  // the same run.
  EXPECT_EQ(r.status, 0);
}

// The same bytes without the option: no format, tempo or resolution lines, and no volume or
// balance. Two details are easily lost in an edit: the space before the newline after "tempo
// track", and the colon, which stands after the bracket for NOCHANNEL or a single channel but
// before it for MULTICHANNEL. A missing name leaves empty quotes here, where the full form drops
// the line.
TEST(ToolReport, FourTracksShortForm) {
  std::string path = tempfile(fourtracks());
  RunResult r = runquavlist({path});
  // clang-format off
  EXPECT_EQ(r.out, "File " + path + ":\n"
                   "Track 1 [NOCHANNEL]: tempo track \n"
                   "Track 2 [1]: \"Piano\" (GrandPno)\n"
                   "Track 3 [10]: \"Drums\" (GM Drums)\n"
                   "Track 4: [MULTICHANNEL] \"\"\n"
                   " [2]: (FngrBass)\n"
                   " [3]: (Ensmble1)\n");
  // clang-format on
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Short lines of many tracks through the one line buffer: tracks that
// share a channel with and without settings of their own, a track without
// channel events, a name longer than the buffer, and enough tracks that the
// buffer is written out between lines.
TEST(ToolReport, ShortLinesOfManyTracks) {
  // Each track built below ends with this event, so it is kept apart from the notes.
  const Bytes end = hex("00 FF 2F 00");
  // Note on, then note off 0x60 = 96 ticks later, on the first channel; note2 is the same on the
  // second.
  const Bytes note1 = hex("00 90 3C 40 60 80 3C 40");
  const Bytes note2 = hex("00 91 3C 40 60 81 3C 40");
  const std::string longname(1500, 'x');
  // The name event is put together by hand because its length needs more than one byte: 1500 = 11
  // * 128 + 92, which as a variable-length quantity is 8B 5C.
  Bytes longmeta = hex("00 FF 03");
  const Bytes length = var(static_cast<uint32_t>(longname.size()));
  longmeta.insert(longmeta.end(), length.begin(), length.end());
  longmeta.insert(longmeta.end(), longname.begin(), longname.end());
  // Order matters, as the expected lines number the tracks by position. Tracks 2 to 4 share
  // channel 1, and 6 and 7 share channel 2; only 2 and 4 set a program.
  std::vector<Bytes> tracks = {
      mtrk(cat({hex("00 FF 51 03 07 A1 20"), end})),
      mtrk(cat({hex("00 FF 03 04 'Lead' 00 C0 21"), note1, end})),
      mtrk(cat({note1, end})),
      mtrk(cat({hex("00 C0 21"), note1, end})),
      mtrk(cat({hex("00 FF 03 05 'Words'"), end})),
      mtrk(cat({longmeta, note2, end})),
      mtrk(cat({note2, end})),
  };
  // Track 3 must read GrandPno although track 2 set program 33 on the same channel: a setting made
  // in one track does not show in the line of another.
  std::string expected =
      "Track 1 [NOCHANNEL]: tempo track \n"
      "Track 2 [1]: \"Lead\" (FngrBass)\n"
      "Track 3 [1]: \"\" (GrandPno)\n"
      "Track 4 [1]: \"\" (FngrBass)\n"
      "Track 5 [NOCHANNEL]: \"Words\" \n"
      "Track 6 [2]: \"" + longname + "\" (GrandPno)\n"
      "Track 7 [2]: \"\" (GrandPno)\n";
  // Then tracks on every channel in turn, each line about 25 bytes.
  for (int n = 8; n <= 400; ++n) {
    // Zero-based, as in a status byte: n = 8 gives 8, printed as 9, and n = 16 wraps to 0, printed
    // as 1.
    const int channel = n % 16;
    // Seven tracks stand before the loop, so the one pushed for n is the nth of the file and its
    // line number agrees.
    tracks.push_back(mtrk(cat({hex("00 C0 00 00 90 3C 40 00 80 3C 40"), end})));
    // This reference holds only until the next push_back, which may move the vector's elements, so
    // it is taken anew in each pass.
    Bytes& events = tracks.back();
    // The offsets count from the start of the chunk, whose tag and length take 8 bytes: the delta
    // is at 8, C0 at 9, 90 at 12 and 80 at 16. Their low four bits are 0, so OR puts the channel
    // in; for n = 9 they become C9, 99 and 89. A change to the event string above must move these
    // offsets too.
    for (size_t k : {9u, 12u, 16u}) events[k] = static_cast<uint8_t>(events[k] | channel);
    // The program is 0 on each of these tracks; the drum channel alone names it differently.
    const char* program = channel == 9 ? "GM Drums" : "GrandPno";
    expected += "Track " + std::to_string(n) + " [" + std::to_string(channel + 1) + "]: \"\" (" +
                program + ")\n";
  }
  // The header's count is 16 bits wide and is taken from the vector, here 400, so it stays right
  // when tracks are added.
  Bytes file = mthd(1, static_cast<uint16_t>(tracks.size()), 96);
  for (const Bytes& track : tracks) file.insert(file.end(), track.begin(), track.end());
  const std::string path = tempfile(file);
  RunResult r = runquavlist({path});
  // One comparison of the whole output, so a line lost, doubled or cut where the buffer is written
  // out fails the test.
  EXPECT_EQ(r.out, "File " + path + ":\n" + expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The verbose lines of the track whose name is longer than the buffer.
  r = runquavlist({"-verbose", path});
  // Only this stretch is searched for. It runs on to the heading of track 7, so the long name must
  // be complete and the lines after it must still be in place.
  EXPECT_NE(r.out.find("Track 6:\n  channel: 2\n  name: \"" + longname +
                       "\"\n  program: GrandPno\nTrack 7:\n"),
            std::string::npos);
  EXPECT_EQ(r.status, 0);
}

// The file lines: tempo and resolution for one tempo track of format 1.
TEST(ToolReport, FileLines) {
  struct Case {
    const char* name;
    const char* tempo;  // Set Tempo event, or "" for none
    // The header field as it stands. With the top bit clear it is ticks a quarter note, printed
    // four times as large: 0x7FFF gives 1/131068. With it set, the high byte is a negative number:
    // 0xE728 is E7 = -25 and 28 = 40, so 25 frames of 40 ticks. E3 = -29 prints as 29.97.
    uint16_t division;
    // Kept as one text because the number of lines varies: division 0 has no resolution line.
    const char* lines;  // the tempo, time signature and resolution lines
  };
  // Tempos are 60000000 over the event's value, cut after two decimals: 60000000 / 461539 is
  // 129.9998 and prints 129.99, where rounding would give 130.00. The number is padded to five
  // characters, hence the two spaces before 5.00. Without an event, 120.00 and 4/4 are printed.
  const Case cases[] = {
      {"no tempo", "", 96, "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"},
      {"700000", "00 FF 51 03 0A AE 60", 96,
       "Tempo: 85.71 beats/min\nTact: 4/4\nResolution: 1/384\n"},
      {"461539 truncated", "00 FF 51 03 07 0A E3", 96,
       "Tempo: 129.99 beats/min\nTact: 4/4\nResolution: 1/384\n"},
      {"12000000 padded", "00 FF 51 03 B7 1B 00", 480,
       "Tempo:  5.00 beats/min\nTact: 4/4\nResolution: 1/1920\n"},
      // Values beyond 16 bits are printed at their true value.
      {"1000", "00 FF 51 03 00 03 E8", 96,
       "Tempo: 60000.00 beats/min\nTact: 4/4\nResolution: 1/384\n"},
      {"1", "00 FF 51 03 00 00 01", 8192,
       "Tempo: 60000000.00 beats/min\nTact: 4/4\nResolution: 1/32768\n"},
      // An SMPTE division: minus the frames per second in the high byte, the
      // ticks per frame in the low one; the tempo does not set the time.
      {"SMPTE 25 x 40", "00 FF 51 03 07 A1 20", 0xE728,
       "Tempo: 120.00 beats/min (not used: the time is in SMPTE frames)\nTact: 4/4\n"
       "Resolution: 25 frames/s, 40 ticks/frame\n"},
      {"SMPTE 24 x 4", "", 0xE804,
       "Tempo: 120.00 beats/min (not used: the time is in SMPTE frames)\nTact: 4/4\n"
       "Resolution: 24 frames/s, 4 ticks/frame\n"},
      {"SMPTE 29.97 drop frame", "", 0xE350,
       "Tempo: 120.00 beats/min (not used: the time is in SMPTE frames)\nTact: 4/4\n"
       "Resolution: 29.97 frames/s, 80 ticks/frame\n"},
      {"SMPTE 30 x 255", "", 0xE2FF,
       "Tempo: 120.00 beats/min (not used: the time is in SMPTE frames)\nTact: 4/4\n"
       "Resolution: 30 frames/s, 255 ticks/frame\n"},
      {"top bit alone: 128 frames, 0 ticks", "", 0x8000,
       "Tempo: 120.00 beats/min (not used: the time is in SMPTE frames)\nTact: 4/4\n"
       "Resolution: 128 frames/s, 0 ticks/frame\n"},
      {"largest ticks per quarter", "", 0x7FFF,
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/131068\n"},
      {"division 0", "", 0, "Tempo: 120.00 beats/min\nTact: 4/4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty tempo text adds no bytes, which leaves a track of nothing but its end event; it is
    // still listed as the tempo track.
    std::string path =
        tempfile(cat({mthd(1, 1, c.division), mtrk(cat({hex(c.tempo), hex("00 FF 2F 00")}))}));
    // The short spelling of the option, where the other tests use -verbose; the form expected is
    // the same.
    RunResult r = runquavlist({"-v", path});
    EXPECT_EQ(r.out, "File " + path + ":\n" +
                         "Midi format 1 (tempo track and channel separated tracks)\n" + c.lines +
                         "Track 1:\n  channel: NOCHANNEL\n  tempo track\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Whole reports of small files, in one form or the other.
TEST(ToolReport, Entries) {
  struct Case {
    const char* name;
    // The whole file with its header, since format and track count decide the outcome: an unnamed
    // first track is a tempo track in format 1, even if it plays notes, but not in format 0. A
    // count of 0 leaves the heading alone.
    Bytes file;
    // Some files appear twice, once in each form. An empty name event gives no name line in the
    // full form but a pair of quotes in the short one.
    bool verbose;
    const char* out;  // after the heading line
    // The complete error output, so "" means none may appear. Program 128, one past the largest of
    // 127, gives a single warning here while the report shows question marks.
    const char* err;
  };
  // clang-format off
  const Case cases[] = {
      {"format 0 has no tempo track", cat({mthd(0, 1, 96), mtrk(hex("00 FF 2F 00"))}), true,
       "Midi format 0 (single multichannel track)\n"
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
       "Track 1:\n  channel: NOCHANNEL\n",
       ""},
      {"NOCHANNEL prints nothing after the name", cat({mthd(0, 1, 96), mtrk(hex("00 FF 2F 00"))}),
       false, "Track 1 [NOCHANNEL]: \"\" \n", ""},
      {"format 2, named first track",
       cat({mthd(2, 1, 96), mtrk(hex("00 FF 03 04 'Lead' 00 C0 49 00 90 3C 40 00 FF 2F 00"))}),
       true,
       "Midi format 2 (each track is a song)\n"
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
       "Track 1:\n  channel: 1\n  name: \"Lead\"\n  program: Flute\n",
       ""},
      {"named first track of format 1",
       cat({mthd(1, 1, 96), mtrk(hex("00 FF 03 09 'Conductor' 00 FF 2F 00"))}), false,
       "Track 1 [NOCHANNEL]: \"Conductor\" \n", ""},
      {"empty name event, full form",
       cat({mthd(1, 2, 96), mtrk(hex("00 FF 2F 00")),
            mtrk(hex("00 FF 03 00  00 C3 18  00 93 3C 40  00 FF 2F 00"))}),
       true,
       "Midi format 1 (tempo track and channel separated tracks)\n"
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
       "Track 1:\n  channel: NOCHANNEL\n  tempo track\n"
       "Track 2:\n  channel: 4\n  program: NylonGtr\n",
       ""},
      {"empty name event, short form",
       cat({mthd(1, 2, 96), mtrk(hex("00 FF 2F 00")),
            mtrk(hex("00 FF 03 00  00 C3 18  00 93 3C 40  00 FF 2F 00"))}),
       false, "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [4]: \"\" (NylonGtr)\n", ""},
      {"a channel with only pitch bends is not listed",
       cat({mthd(0, 1, 96),
            mtrk(hex("00 90 3C 40  00 E1 00 40  00 80 3C 40  00 FF 2F 00"))}),
       false, "Track 1: [MULTICHANNEL] \"\"\n [1]: (GrandPno)\n", ""},
      {"unset program, melodic and drum channel in GM; an unnamed track 1 is the tempo track",
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 40 00 FF 2F 00")),
            mtrk(hex("00 99 24 40 00 FF 2F 00"))}),
       false, "Track 1 [1]: tempo track (GrandPno)\nTrack 2 [10]: \"\" (GM Drums)\n", ""},
      {"unset program on the drum channel in GS",
       cat({mthd(0, 1, 96),
            mtrk(hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  // GS reset\n"
                     "00 99 24 40 00 FF 2F 00"))}),
       false, "Track 1 [10]: \"\" (Standard)\n", ""},
      {"unset program on the drum channel in XG",
       cat({mthd(0, 1, 96),
            mtrk(hex("00 F0 08 43 10 4C 00 00 7E 00 F7        // XG on\n"
                     "00 99 24 40 00 FF 2F 00"))}),
       false, "Track 1 [10]: \"\" (Standard)\n", ""},
      {"program 128, full form",
       cat({mthd(0, 1, 96), mtrk(hex("00 C0 80  00 90 3C 40  00 FF 2F 00"))}), true,
       "Midi format 0 (single multichannel track)\n"
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
       "Track 1:\n  channel: 1\n  program: ???\n",
       "warning: invalid program used\n"},
      {"program 128, short form",
       cat({mthd(0, 1, 96), mtrk(hex("00 C0 80  00 90 3C 40  00 FF 2F 00"))}), false,
       "Track 1 [1]: \"\" (?\?\?)\n", "warning: invalid program used\n"},
      {"settings of 0 are printed, in their order",
       cat({mthd(0, 1, 96),
            mtrk(hex("00 B5 5B 00   // reverb 0\n"
                     "00 B5 5D 01   // chorus 1\n"
                     "00 B5 0A 00   // pan 0\n"
                     "00 B5 07 00   // volume 0\n"
                     "00 95 3C 40  00 FF 2F 00"))}),
       true,
       "Midi format 0 (single multichannel track)\n"
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
       "Track 1:\n  channel: 6\n  program: GrandPno\n"
       "  volume: 0  (0=mute,127=full)\n"
       "  balance: 0 (0=left, 64=mid, 127=right)\n"
       "  chorus: 1 (0-127)\n"
       "  reverb: 0 (0-127)\n",
       ""},
      {"multi-channel track with a name, full form",
       cat({mthd(0, 1, 96),
            mtrk(hex("00 FF 03 03 'Mix'  00 C0 38  00 CF 29  00 90 3C 40  00 9F 3C 40"
                     "00 BF 5B 28  00 FF 2F 00"))}),
       true,
       "Midi format 0 (single multichannel track)\n"
       "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
       "Track 1:\n  channel: MULTICHANNEL\n  name: \"Mix\"\n"
       "channel 1\n  program: Trumpet\n"
       "channel 16\n  program: Viola\n  reverb: 40 (0-127)\n",
       ""},
      {"header declares 0 tracks", mthd(1, 0, 96), true, "", ""},
      {"a name with bytes beyond ASCII and an embedded NUL",
       cat({mthd(0, 1, 96), mtrk(hex("00 FF 03 06 C3 A9 'ab' 00 'c'  00 FF 2F 00"))}), false,
       "Track 1 [NOCHANNEL]: \"\xC3\xA9" "ab\" \n", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tempfile(c.file);
    RunResult r = c.verbose ? runquavlist({"-verbose", path}) : runquavlist({path});
    // The path is known only at run time, so the heading is put in front here and left out of the
    // cases.
    EXPECT_EQ(r.out, "File " + path + ":\n" + c.out);
    EXPECT_EQ(r.err, c.err);
    // Holds for the warning cases too: an invalid program does not make the run fail.
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
