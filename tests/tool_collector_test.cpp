// What the analyser collects while it reads: through the built tool's report,
// and directly on the records where the report does not show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "names/names.h"
#include "report/trackinforeader.h"
#include "run.h"

namespace {

using namespace testing_tonvia;
using tonvia::MULTICHANNEL;
using tonvia::NOCHANNEL;

// Each of these events is a delta time of 0, F0, a length and the bytes it counts, closing F7
// included: 0A covers the ten bytes from 41 to F7. The byte before F7 in the two GS events is a
// checksum of the four bytes ahead of it: 40+00+7F+00 is BF, its low seven bits are 3F, and 80-3F
// gives 41. A changed data byte needs a new checksum. The trailing space keeps the hex pairs apart
// when events are joined.
const char* const GSRESETEVENT = "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7 ";
const char* const GSEXITEVENT = "00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7 ";
const char* const XGONEVENT = "00 F0 08 43 10 4C 00 00 7E 00 F7 ";
const char* const GMONEVENT = "00 F0 05 7E 7F 09 01 F7 ";
// End of track: a meta event of length 0. It closes the event list, so it has no trailing space
// and is appended last.
const char* const END = "00 FF 2F 00";

// A track chunk from commented hex.
Bytes track(const std::string& events) { return mtrk(hex(events)); }

// Tempo and time signature: the file lines of a format-0 file with one
// track that holds the given meta events.
TEST(ToolCollector, TempoAndTimeSignature) {
  // The events are hex text with // comments inside. Such a comment runs to its newline, so a case
  // that has one must end it with \n before END is appended, or END would belong to the comment.
  struct Case {
    const char* name;
    std::string events;
    const char* lines;  // the tempo and time signature lines
  };
  // The tempo is microseconds per quarter note, so 06 1A 80 is 400000 and 60000000 / 400000 gives
  // 150.00. The second byte of a time signature is a power of two: 02 stands for 4 and 03 for 8.
  // The last case has a valid denominator of 8, yet the report says 4/4 and not 4/8: a numerator
  // of 0 discards the whole signature.
  const Case cases[] = {
      {"neither", END, "Tempo: 120.00 beats/min\nTact: 4/4\n"},
      {"tempo 0 does not count",
       "00 FF 51 03 00 00 00  00 FF 51 03 06 1A 80  // 0, then 400000\n" + std::string(END),
       "Tempo: 150.00 beats/min\nTact: 4/4\n"},
      {"the first tempo wins",
       "00 FF 51 03 09 27 C0  00 FF 51 03 06 1A 80  // 600000, then 400000\n" + std::string(END),
       "Tempo: 100.00 beats/min\nTact: 4/4\n"},
      {"the last time signature wins",
       "00 FF 58 04 03 02 18 08  00 FF 58 04 06 03 18 08  // 3/4, then 6/8\n" + std::string(END),
       "Tempo: 120.00 beats/min\nTact: 6/8\n"},
      {"numerator 0 gives 4/4", "00 FF 58 04 00 03 18 08 " + std::string(END),
       "Tempo: 120.00 beats/min\nTact: 4/4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tempfile(cat({mthd(0, 1, 96), track(c.events)}));
    RunResult r = runquavlist({"-verbose", path});
    // The resolution counts ticks per whole note: 96 per quarter note times 4 is 384. The track
    // has no channel events and so reports NOCHANNEL, but in format 0 it does not get the "tempo
    // track" line.
    EXPECT_EQ(r.out, "File " + path + ":\nMidi format 0 (single multichannel track)\n" + c.lines +
                         "Resolution: 1/384\nTrack 1:\n  channel: NOCHANNEL\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Tempo and time signature count across tracks in file order.
TEST(ToolCollector, TempoAndTimeSignatureAcrossTracks) {
  // clang-format off
  std::string path = tempfile(cat({mthd(1, 2, 96),
                                   track("00 FF 58 04 03 02 18 08  // 3/4\n" + std::string(END)),
                                   track("00 FF 51 03 09 27 C0     // 600000\n"
                                         "00 FF 58 04 05 02 18 08  // 5/4\n" +
                                         std::string(END))}));
  // Track 2 supplies both results: its tempo is the first one in the file, and its 5/4 replaces
  // the 3/4 of track 1. The "tempo track" line still belongs to track 1, since it does not depend
  // on where the tempo event is.
  RunResult r = runquavlist({"-verbose", path});
  EXPECT_EQ(r.out, "File " + path + ":\n"
                   "Midi format 1 (tempo track and channel separated tracks)\n"
                   "Tempo: 100.00 beats/min\nTact: 5/4\nResolution: 1/384\n"
                   "Track 1:\n  channel: NOCHANNEL\n  tempo track\n"
                   "Track 2:\n  channel: NOCHANNEL\n");
  // clang-format on
}

// Per-track values, names and the sound-set mode, seen in the short report.
TEST(ToolCollector, TrackRules) {
  // Status bytes carry the channel counted from 0, while the report counts from 1: C9 10 sets
  // program 16 on the channel shown as [10]. That program is the probe for the sound-set mode, as
  // it reads Power under GS, Rock under XG and GM Drums under GM. Programs 5 and 7, ElPiano2 and
  // Clavi., show which of two program changes was taken.
  struct Case {
    const char* name;
    Bytes file;
    // In the multi-channel case C1 07 loses to the earlier C1 05, but C0 07 counts although it
    // follows the notes, because the first channel had no program yet. A single-channel track
    // would have ignored it.
    const char* out;  // after the heading line
  };
  // clang-format off
  const Case cases[] = {
      {"a program after the first note does not count",
       cat({mthd(0, 1, 96), track("00 C0 05  00 90 3C 40  00 C0 07  60 80 3C 40 " +
                                  std::string(END))}),
       "Track 1 [1]: \"\" (ElPiano2)\n"},
      {"a note-on of velocity 0 does not freeze",
       cat({mthd(0, 1, 96), track("00 90 3C 00  00 C0 07  00 90 3C 40 " + std::string(END))}),
       "Track 1 [1]: \"\" (Clavi.)\n"},
      {"a note-off does not freeze",
       cat({mthd(0, 1, 96), track("00 80 3C 40  00 C0 07  00 90 3C 40 " + std::string(END))}),
       "Track 1 [1]: \"\" (Clavi.)\n"},
      {"multi-channel track: the first value per channel wins",
       cat({mthd(0, 1, 96), track("00 C1 05  00 90 3C 40  00 91 3C 40  00 C1 07  00 C0 07 " +
                                  std::string(END))}),
       "Track 1: [MULTICHANNEL] \"\"\n [1]: (Clavi.)\n [2]: (ElPiano2)\n"},
      {"bank select steers the name",
       cat({mthd(0, 1, 96),
            track(GSRESETEVENT + std::string("00 B0 00 08  00 C0 04  00 90 3C 40 ") + END)}),
       "Track 1 [1]: \"\" (Chor.EP1)\n"},
      {"bank select LSB steers the name",
       cat({mthd(0, 1, 96), track(GSRESETEVENT + std::string("00 B0 00 08  00 B0 20 01  00 C0 04 "
                                                             "00 90 3C 40 ") +
                                  END)}),
       "Track 1 [1]: \"\" (ElPiano1)\n"},
      {"bank select after the first note does not count",
       cat({mthd(0, 1, 96),
            track(GSRESETEVENT + std::string("00 C0 04  00 90 3C 40  00 B0 00 08 ") + END)}),
       "Track 1 [1]: \"\" (ElPiano1)\n"},
      {"GS reset before the notes, XG on after the first note",
       cat({mthd(1, 2, 96), track(GSRESETEVENT + std::string(END)),
            track("00 C9 10  00 99 24 40 " + std::string(XGONEVENT) + END)}),
       "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [10]: \"\" (Power)\n"},
      {"XG on before the notes",
       cat({mthd(1, 2, 96), track(GSRESETEVENT + std::string(END)),
            track(XGONEVENT + std::string("00 C9 10  00 99 24 40 ") + END)}),
       "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [10]: \"\" (Rock)\n"},
      {"GM on, GS reset, GS exit: GS",
       cat({mthd(1, 2, 96), track(GMONEVENT + std::string(GSRESETEVENT) + GSEXITEVENT + END),
            track("00 C9 10  00 99 24 40 " + std::string(END))}),
       "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [10]: \"\" (Power)\n"},
      {"GM on in a later track wins over a GS reset",
       cat({mthd(1, 2, 96), track(GSRESETEVENT + std::string(END)),
            track(GMONEVENT + std::string("00 C9 10  00 99 24 40 ") + END)}),
       "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [10]: \"\" (GM Drums)\n"},
      {"a reset after the notes of a multi-channel track counts",
       cat({mthd(0, 1, 96),
            track("00 C9 10  00 99 24 40  00 90 3C 40 " + std::string(XGONEVENT) + END)}),
       "Track 1: [MULTICHANNEL] \"\"\n [1]: (GrandPno)\n [10]: (Rock)\n"},
      {"the first track name wins",
       cat({mthd(0, 1, 96), track("00 FF 03 05 'Piano'  00 FF 03 07 'Strings' " +
                                  std::string(END))}),
       "Track 1 [NOCHANNEL]: \"Piano\" \n"},
      {"an empty name leaves room for a later one",
       cat({mthd(0, 1, 96), track("00 FF 03 00  00 FF 03 04 'Bass' " + std::string(END))}),
       "Track 1 [NOCHANNEL]: \"Bass\" \n"},
      {"a name counts after the first note",
       cat({mthd(0, 1, 96), track("00 90 3C 40  00 FF 03 04 'Late' " + std::string(END))}),
       "Track 1 [1]: \"Late\" (GrandPno)\n"},
      {"other text events are not names",
       cat({mthd(0, 1, 96), track("00 FF 01 04 'Text'  00 FF 04 04 'Inst' " + std::string(END))}),
       "Track 1 [NOCHANNEL]: \"\" \n"},
      {"values are kept per track",
       cat({mthd(1, 3, 96), track(END), track("00 C0 05  00 90 3C 40 " + std::string(END)),
            track("00 90 3C 40 " + std::string(END))}),
       "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [1]: \"\" (ElPiano2)\nTrack 3 [1]: \"\" "
       "(GrandPno)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tempfile(c.file);
    RunResult r = runquavlist({path});
    // The short form prints no file-wide lines, so the track lines follow the heading directly.
    EXPECT_EQ(r.out, "File " + path + ":\n" + c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Settings after the first note of a single-channel track are not taken.
TEST(ToolCollector, SettingsFreezeAfterFirstNote) {
  // Hex 50 is 80, the volume expected below. The pan has no earlier value to fall back on, so a
  // missing balance line proves that the late one was dropped and not just outvoted by a first
  // value.
  std::string path = tempfile(cat({mthd(0, 1, 96), track("00 B0 07 50  // volume 80\n"
                                                         "00 90 3C 40"
                                                         "00 B0 07 7F  // volume 127, too late\n"
                                                         "00 B0 0A 20  // pan, too late\n" +
                                                         std::string(END))}));
  RunResult r = runquavlist({"-verbose", path});
  // clang-format off
  EXPECT_EQ(r.out, "File " + path + ":\n"
                   "Midi format 0 (single multichannel track)\n"
                   "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
                   "Track 1:\n  channel: 1\n  program: GrandPno\n"
                   "  volume: 80  (0=mute,127=full)\n");
  // clang-format on
  EXPECT_EQ(r.err, "");
}

// Every track starts with nothing set: a value of 0 is reported, a value the
// track does not set is left out, and nothing carries over from the track
// before on the same channel (in GS mode a bank 8 left over would name the
// last track's piano "GrndPnoK").
TEST(ToolCollector, UnsetValuesAreLeftOutPerTrack) {
  // Track 1 only switches to GS mode, which stays in force for the later tracks. There bank 8
  // turns program 5 into Chor.EP2, so a bank carried over into track 3 would show in its program
  // name. Controllers 5D and 5B are chorus and reverb.
  std::string path = tempfile(cat({mthd(1, 3, 96), track(GSRESETEVENT + std::string(END)),
                                   track("00 B0 00 08  00 C0 05  // bank 8, program 5\n"
                                         "00 B0 07 00  00 B0 0A 00  // volume 0, pan 0\n"
                                         "00 B0 5D 00  00 B0 5B 00  // chorus 0, reverb 0\n"
                                         "00 90 3C 40 " +
                                         std::string(END)),
                                   track("00 90 3C 40 " + std::string(END))}));
  // Only the full form prints volume, balance, chorus and reverb, so zero and unset can be told
  // apart only here.
  RunResult r = runquavlist({"-verbose", path});
  // clang-format off
  EXPECT_EQ(r.out, "File " + path + ":\n"
                   "Midi format 1 (tempo track and channel separated tracks)\n"
                   "Tempo: 120.00 beats/min\nTact: 4/4\nResolution: 1/384\n"
                   "Track 1:\n  channel: NOCHANNEL\n  tempo track\n"
                   "Track 2:\n  channel: 1\n  program: Chor.EP2\n"
                   "  volume: 0  (0=mute,127=full)\n"
                   "  balance: 0 (0=left, 64=mid, 127=right)\n"
                   "  chorus: 0 (0-127)\n  reverb: 0 (0-127)\n"
                   "Track 3:\n  channel: 1\n  program: GrandPno\n");
  // clang-format on
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Errors stop the read; what came before is still reported, and the errors
// appear on standard output before the heading, warnings on standard error.
TEST(ToolCollector, DamagedFiles) {
  // Errors and warnings are kept in separate fields because they go to different streams and
  // differ in effect. An error ends the read: after the F4 in track 2, the intact track 3 is not
  // listed. A warning does not: the note value 80 hex, one above the limit of 127, is reported and
  // track 2 still follows.
  struct Case {
    const char* name;
    Bytes file;
    const char* errors;  // standard output before the heading
    const char* report;  // after the heading
    const char* err;
  };
  // clang-format off
  const Case cases[] = {
      {"fewer track chunks than declared",
       cat({mthd(1, 3, 96), track("00 FF 03 03 'One' " + std::string(END))}),
       "error: unexpected end of file\nerror: missing midi track MTrk\n",
       "Track 1 [NOCHANNEL]: \"One\" \n", ""},
      {"bad command byte in track 2",
       cat({mthd(1, 3, 96), track(END), track("00 FF 03 03 'Two'  00 C0 05  00 90 3C 40  00 F4"),
            track(END)}),
       "error: unexpected command byte F4\n",
       "Track 1 [NOCHANNEL]: tempo track \nTrack 2 [1]: \"Two\" (ElPiano2)\n", ""},
      {"running status without a status",
       cat({mthd(0, 1, 96), track("00 3C 40 " + std::string(END))}),
       "error: illegal midi command 3C\n", "Track 1 [NOCHANNEL]: \"\" \n", ""},
      {"header only", hex("'MThd' 00 00 00 06 00 01"), "error: unexpected end of file\n"
                                                        "error: unexpected end of file\n",
       "", ""},
      {"invalid format", cat({mthd(3, 1, 96), track(END)}), "error: invalid midi version\n", "",
       ""},
      {"warnings go to standard error",
       cat({mthd(0, 2, 96), track("00 C0 05  00 90 80 40 " + std::string(END)), track(END)}),
       "", "Track 1 [1]: \"\" (ElPiano2)\nTrack 2 [NOCHANNEL]: \"\" \n",
       "warning: wrong midi type\nwarning: invalid note value used\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tempfile(c.file);
    RunResult r = runquavlist({path});
    // The parentheses are needed: they build a std::string first, which c.errors can then be
    // joined to. Without them the line would add two char pointers and not compile.
    EXPECT_EQ(r.out, c.errors + ("File " + path + ":\n") + c.report);
    EXPECT_EQ(r.err, c.err);
    // Damage inside a file does not change the exit status. It stays 0 even when no track could be
    // listed, so the error text is the only sign of it.
    EXPECT_EQ(r.status, 0);
  }
}

// ---------------------------------------------------------------------------
// The records themselves.

// Reads a crafted file with the analyser in this process; what it prints is
// captured so that it does not mix with the test output.
struct Analysed {
  // The capture has to start before the reader is made, since the constructor itself reads the
  // file and prints the errors. Tests that expect a sound read check that printed is empty.
  explicit Analysed(const Bytes& file) : path(tempfile(file)) {
    testing::internal::CaptureStdout();
    reader = std::make_unique<TrackInfoReader>(path.c_str());
    printed = testing::internal::GetCapturedStdout();
  }
  // Declared before the reader, so it is initialised first and destroyed last, and the pointer
  // from c_str() stays valid for the reader's whole life. Tests also use it to read the same file
  // again.
  std::string path;
  std::unique_ptr<TrackInfoReader> reader;
  std::string printed;
};

// Each setting gets a value of its own, from 3 to 16, so that two mixed-up fields cannot pass
// unnoticed.
TEST(ToolCollector, RecordValues) {
  // The text event pushes the last events beyond the 8192 bytes that the
  // pre-scan sees, so the track counts as one on the third channel.
  Bytes longtext = cat({hex("00 FF 01"), var(9000), Bytes(9000, 'x')});
  Analysed a(cat({mthd(1, 2, 96), track(END),
                  mtrk(cat({hex("00 B2 00 05  00 B2 20 03  // bank select 5 and LSB 3\n"
                                "00 B2 5D 0C  00 B2 5B 0D  // chorus 12, reverb 13\n"
                                "00 B2 0A 0E  00 B2 07 0F  // pan 14, volume 15\n"
                                "00 C2 10  00 92 3C 40"),
                            longtext,
                            hex("00 B3 01 40  // modulation on the fourth channel\n"
                                "00 B3 07 40  // volume there\n"
                                "00 C2 11     // program on the third, too late\n" +
                                std::string(END))}))}));
  ASSERT_EQ(a.printed, "");
  TrackInfo* info = a.reader->trackinfo(2);
  ASSERT_NE(info, nullptr);
  // The track uses two channels but is filed under one, because the fourth channel first appears
  // behind the 9000-byte text. Being a single-channel track, it freezes at its first note, and
  // this is what makes the later events come too late.
  EXPECT_EQ(info->channel_, 2);
  EXPECT_EQ(info->bankmsb()[2], 5);
  EXPECT_EQ(info->banklsb()[2], 3);
  EXPECT_EQ(info->chorus()[2], 12);
  EXPECT_EQ(info->reverb()[2], 13);
  EXPECT_EQ(info->balance()[2], 14);
  EXPECT_EQ(info->volume()[2], 15);
  // Hex 10 from before the note; the 11 after it was ignored.
  EXPECT_EQ(info->program()[2], 16);
  EXPECT_EQ(info->used_[2], 1);
  // The track is frozen, but any controller still marks its channel.
  EXPECT_EQ(info->used_[3], 1);
  // The value 40 hex was dropped, and -1 marks a setting as unset. Zero could not do so, as it is
  // a valid volume, program or pan.
  EXPECT_EQ(info->volume()[3], -1);
  for (int k : {0, 1, 4, 9, 15}) {
    EXPECT_EQ(info->used_[k], 0) << k;
    EXPECT_EQ(info->program()[k], -1) << k;
  }
  EXPECT_STREQ(info->name(), "");
  EXPECT_EQ(a.reader->trackinfo(1)->channel_, NOCHANNEL);
  // No reset message was read, so the mode is GM.
  EXPECT_EQ(a.reader->mode_, GM);
}

// Tracks are numbered from 1. Numbers 2 and 3 are declared in the header but were not reached,
// while 0, 4 and -1 lie outside the declared range. Both kinds give null, so a caller must test
// the pointer even for a declared track.
TEST(ToolCollector, UnreachedTracksHaveNoRecord) {
  Analysed a(cat({mthd(1, 3, 96), track(END)}));
  EXPECT_EQ(a.printed, "error: unexpected end of file\nerror: missing midi track MTrk\n");
  EXPECT_NE(a.reader->trackinfo(1), nullptr);
  EXPECT_EQ(a.reader->trackinfo(2), nullptr);
  EXPECT_EQ(a.reader->trackinfo(3), nullptr);
  EXPECT_EQ(a.reader->trackinfo(0), nullptr);
  EXPECT_EQ(a.reader->trackinfo(4), nullptr);
  EXPECT_EQ(a.reader->trackinfo(-1), nullptr);
}

// Both notes lie within the first 8192 bytes, so unlike the track in RecordValues this one is
// known to have several channels from the start.
TEST(ToolCollector, MultiChannelTrackFromPreScan) {
  Analysed a(cat({mthd(0, 1, 96), track("00 99 24 40  00 90 3C 40 " + std::string(END))}));
  TrackInfo* info = a.reader->trackinfo(1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->channel_, MULTICHANNEL);
  EXPECT_EQ(info->used_[0], 1);
  EXPECT_EQ(info->used_[9], 1);
}

// Calls its own note callbacks, and so reads every note through them.
struct NoteCalls : TrackInfoReader {
  // The read is put off until this body runs. During the base constructor a virtual call would
  // reach TrackInfoReader's own callbacks and not the overrides below, and calls would not yet be
  // set to 0.
  explicit NoteCalls(const char* path) : TrackInfoReader(path, Deferred()) { collect(); }
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    ++calls;
    // Passing the note on keeps the base class's records filled, which the test compares with
    // those of a plain reader.
    TrackInfoReader::noteon(channel, note, velocity);
  }
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override {
    ++calls;
    TrackInfoReader::noteoff(channel, note, velocity);
  }
  int calls = 0;
};

// In a track of several channels the analyser's notes are counted rather
// than called: every channel they were on is used all the same, also beyond
// the pre-scan and in a track where the read fails, and a class with note
// callbacks of its own gets each of them.
TEST(ToolCollector, NotesOfSeveralChannelsMarkTheirChannels) {
  Bytes longtext = cat({hex("00 FF 01"), var(9000), Bytes(9000, 'x')});
  // The second chunk claims 40 hex, or 64, bytes but holds ten, and ends right after the status
  // byte B0. That controller is incomplete and must not mark the first channel of track 2.
  const Bytes file =
      cat({mthd(1, 2, 96),
           mtrk(cat({hex("00 90 3C 40  00 99 24 40"), longtext,
                     hex("00 84 3C 00  // note-off on the fifth channel\n"
                         "00 96 3C 00  // note-on of velocity 0 on the seventh\n"
                         "00 EB 00 40  // a pitch bend marks nothing\n"
                         "00 FF 2F 00")})),
           hex("4D 54 72 6B 00 00 00 40  00 92 3C 40  00 97 3C 40  00 B0")});  // cut short
  Analysed a(file);
  testing::internal::CaptureStdout();
  NoteCalls calls(a.path.c_str());
  // Both readers go over the same damaged file and must report the same errors, whichever way they
  // take the notes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), a.printed);
  // Four notes in track 1 (90, 99, 84 and 96) and two in track 2 (92 and 97). The note-on of
  // velocity 0 counts once, whichever callback receives it.
  EXPECT_EQ(calls.calls, 6);
  // Channels from 0, indexed by track number minus 1. Channel 11, which has only the pitch bend,
  // is absent on purpose.
  const std::vector<int> used[2] = {{0, 4, 6, 9}, {2, 7}};
  for (int16_t n : {1, 2}) {
    const TrackInfo* info = a.reader->trackinfo(n);
    const TrackInfo* called = calls.trackinfo(n);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(called, nullptr);
    EXPECT_EQ(info->channel_, MULTICHANNEL);
    for (int16_t k = 0; k < 16; ++k) {
      const bool expected =
          std::find(used[n - 1].begin(), used[n - 1].end(), k) != used[n - 1].end();
      EXPECT_EQ(info->used_[k], expected ? 1 : 0) << n << " " << k;
      EXPECT_EQ(called->used_[k], info->used_[k]) << n << " " << k;
    }
  }
}

// The zeros show that 120 beats and 4/4 are filled in only after a read; compare
// DefaultsAfterTheRead. Printing from such a reader must be harmless and give no output, not even
// the file-wide lines.
TEST(ToolCollector, DefaultsNotAppliedWhenTheFileDoesNotOpen) {
  std::string missing = temppath();
  TrackInfoReader reader(missing.c_str());
  EXPECT_EQ(reader.file(), nullptr);
  EXPECT_EQ(reader.firsttempo_, 0);
  EXPECT_EQ(reader.tactnum_, 0);
  EXPECT_EQ(reader.tactdenom_, 0);
  EXPECT_EQ(reader.trackinfo(1), nullptr);
  testing::internal::CaptureStdout();
  reader.printinfo(nullptr, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ToolCollector, DefaultsAfterTheRead) {
  Analysed a(cat({mthd(0, 1, 96), track(END)}));
  // 500000 microseconds per quarter note is 120 beats per minute, the tempo reported for files
  // that set none.
  EXPECT_EQ(a.reader->firsttempo_, 500000);
  EXPECT_EQ(a.reader->tactnum_, 4);
  EXPECT_EQ(a.reader->tactdenom_, 4);
}

// A null output stream is standard output.
TEST(ToolCollector, NullOutputIsStandardOutput) {
  Analysed a(cat({mthd(0, 1, 96), track("00 C0 05 00 90 3C 40 " + std::string(END))}));
  // This second capture holds the report alone, as Analysed has already taken what the constructor
  // printed. The "File" heading is absent because printinfo() does not write it.
  testing::internal::CaptureStdout();
  a.reader->printinfo(nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Track 1 [1]: \"\" (ElPiano2)\n");
}

// A class that prints each channel its own way around the analyser's, to
// the same stream: its text stands where the channel's does, between the
// track's own pieces (which the report builds in a buffer of its own).
class Bracketed : public TrackInfoReader {
 public:
  using TrackInfoReader::TrackInfoReader;
  // The inherited constructor may read the file at once here, unlike in NoteCalls, because this
  // override matters only when the report is printed. It writes straight to the stream, so text
  // the report still holds in its buffer must be written out before this call, or the brackets
  // would come too early.
  void printchannel(int16_t track, int16_t channel, FILE* out, int16_t verbose) override {
    std::fputs("<", out);
    TrackInfoReader::printchannel(track, channel, out, verbose);
    std::fputs(">", out);
  }
};

TEST(ToolCollector, ReportAroundADerivedPrintchannel) {
  const std::string longname(300, 'n');  // longer than the report's line buffer
  const Bytes name = cat({hex("00 FF 03"), var(300), Bytes(longname.begin(), longname.end())});
  const std::string path =
      tempfile(cat({mthd(1, 3, 96), track(END),
                    mtrk(cat({name, hex("00 C1 05 00 B1 07 64 00 91 3C 40 " + std::string(END))})),
                    track("00 C0 10  00 99 24 40  00 90 3C 40 " + std::string(END))}));
  testing::internal::CaptureStdout();
  Bracketed reader(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Indexed by verbose: the short form first, then the full one. LONG stands in for the 300-letter
  // name. The bare <> after track 1 shows that printchannel() is called even for a track without a
  // channel, where the base class adds nothing.
  const char* const expected[2] = {
      "Track 1 [NOCHANNEL]: tempo track <>\n"
      "Track 2 [2]: \""
      "LONG"
      "\" <(ElPiano2)>\n"
      "Track 3: [MULTICHANNEL] \"\"\n [1]: <(DrawOrgn)>\n [10]: <(GM Drums)>\n",
      "Track 1:\n  channel: NOCHANNEL\n  tempo track\n<>"
      "Track 2:\n  channel: 2\n  name: \""
      "LONG"
      "\"\n<  program: ElPiano2\n  volume: 100  "
      "(0=mute,127=full)\n>"
      "Track 3:\n  channel: MULTICHANNEL\nchannel 1\n<  program: DrawOrgn\n>channel 10\n"
      "<  program: GM Drums\n>"};
  for (int16_t verbose : {0, 1}) {
    // A temporary file is used because printinfo() wants a FILE*. The rewind below is required
    // between writing and reading the same stream, and closing the stream deletes the file.
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    reader.printinfo(out, verbose);
    std::rewind(out);
    std::string printed;
    // The int keeps EOF distinct from a byte of value FF, which a char could confuse with it.
    for (int c; (c = std::fgetc(out)) != EOF;) printed += static_cast<char>(c);
    std::fclose(out);
    std::string want = expected[verbose];
    want.replace(want.find("LONG"), 4, longname);
    // The file-wide lines belong to the full form only and come once, ahead of track 1.
    if (verbose)
      want =
          "Midi format 1 (tempo track and channel separated tracks)\nTempo: 120.00 "
          "beats/min\nTact: 4/4\nResolution: 1/384\n" +
          want;
    EXPECT_EQ(printed, want) << "verbose " << verbose;
  }
}

TEST(ToolCollector, SetName) {
  struct Case {
    const char* name;
    const char* text;
    // The number of bytes to take, or a negative value for the text's own length. A NUL ends the
    // name earlier in either case: five bytes of "ab\0cd" give "ab". The last case includes a lone
    // E9, which is not valid UTF-8, so the bytes are kept without any decoding.
    int16_t length;
    const char* expected;
  };
  const Case cases[] = {
      {"whole", "Piano", 5, "Piano"},
      {"shorter length", "Piano", 3, "Pia"},
      {"embedded NUL", "ab\0cd", 5, "ab"},
      {"leading NUL", "\0abc", 4, ""},
      {"length 0", "abc", 0, ""},
      {"negative length takes the text's own", "Strings", -1, "Strings"},
      {"null text", nullptr, -1, ""},
      {"null text with a length", nullptr, 4, ""},
      {"bytes beyond ASCII", "\xC3\xA9t\xE9", 4, "\xC3\xA9t\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackInfo info;
    info.setname(c.text, c.length);
    EXPECT_STREQ(info.name(), c.expected);
    // An empty name is stored as a null pointer, whichever way it came about, and name() turns it
    // back into "". Code that uses name_ directly has to expect null.
    if (c.expected[0] == '\0') {
      EXPECT_EQ(info.name_, nullptr);
    }
  }
}

// setname() itself replaces what is there, even with an empty name. The rule that a track's first
// name wins is therefore not enforced here but while the file is read.
TEST(ToolCollector, SetNameReplaces) {
  TrackInfo info;
  EXPECT_STREQ(info.name(), "");
  info.setname("First", -1);
  info.setname("Second", 6);
  EXPECT_STREQ(info.name(), "Second");
  info.setname("", -1);
  EXPECT_EQ(info.name_, nullptr);
  EXPECT_STREQ(info.name(), "");
}

// Real channels are shown one higher than they are stored, and the two special values are given as
// words.
TEST(ToolCollector, ChannelText) {
  EXPECT_STREQ(TrackInfoReader::channeltext(0), "1");
  EXPECT_STREQ(TrackInfoReader::channeltext(9), "10");
  EXPECT_STREQ(TrackInfoReader::channeltext(15), "16");
  EXPECT_STREQ(TrackInfoReader::channeltext(NOCHANNEL), "NOCHANNEL");
  EXPECT_STREQ(TrackInfoReader::channeltext(MULTICHANNEL), "MULTICHANNEL");
}

TEST(ToolCollectorDeathTest, ChannelTextOfNoChannel) {
  // The message is a regular expression, hence the escaped brackets and bars, and it accepts any
  // line number. EXPECT_DEATH matches it against standard error of a child process, so the abort
  // does not end the test run.
  const char* message =
      "Assertion failed: \\(channel >= 0 && channel <= 15\\) \\|\\| channel == MULTICHANNEL "
      "\\|\\| channel == NOCHANNEL, file MTRACK, line [0-9]+\n";
  EXPECT_DEATH(TrackInfoReader::channeltext(16), message);
  // A negative number is refused too unless it is one of the two special values.
  EXPECT_DEATH(TrackInfoReader::channeltext(-3), message);
}

}  // namespace
