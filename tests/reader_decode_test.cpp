// Event decoding: running status, channel messages and their warnings, the
// controller dispatch, system messages, the raw option bits and the base
// implementations of the callbacks.
#include <gtest/gtest.h>

#include "bytes.h"
#include "reader_cases.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

using namespace tonvia;

// One row of a decoding table. The rows are brace-initialised by position, so a new or moved field
// means changing every table in these tests that uses Case.
struct Case {
  const char* name;
  // Text for hex(): hex byte pairs, with spaces free for grouping and quoted parts such as 'Pi'
  // taken as characters. The file header and track head are added later by decode().
  const char* events;  // a track's events, each after its delta time
  uint16_t options;
  // 1 when the read reached its end, 0 when an error stopped it. Warnings leave it at 1.
  int16_t result;
  // Warnings and errors are lines here too, in their place among the calls, so a row also fixes
  // whether a warning comes before or after the call it concerns.
  Lines lines;  // calls after trackstart, without trackend and endoffile
};

// decode() wraps the events in a one-track file and reads it by both paths. The checks are EXPECT,
// so a wrong result still lets the lines be compared and the remaining rows run, and the name
// tells which row failed.
void check(const Case& c) {
  Decoded decoded = decode(hex(c.events), c.options);
  EXPECT_EQ(decoded.result, c.result) << c.name;
  EXPECT_EQ(decoded.lines, c.lines) << c.name;
}

// Data bytes out of range do not stop the read: a warning is logged, then the call is made with
// the unmasked byte, so 90 80 40 gives note 128. Two data bytes combine as first + 128 * second:
// 00 40 is 0 + 128 * 64 = 8192, the pitch bend centre, and 7F 7F is 127 + 128 * 127 = 16383. Meta
// events, sysex and real-time bytes leave running status in force, which is why a bare 06 after a
// sysex is still a program change on channel 1.
TEST(ReaderDecode, ChannelMessages) {
  // clang-format off
  const Case cases[] = {
      {"note on velocity 0 is a note off", "00 90 3C 00", 0, 1, {"deltatime 0", "noteoff 0 60 0"}},
      {"note off keeps its velocity", "00 80 3C 40", 0, 1, {"deltatime 0", "noteoff 0 60 64"}},
      {"running status", "00 9F 3C 40  10 3E 40", 0, 1,
       {"deltatime 0", "noteon 15 60 64", "deltatime 16", "noteon 15 62 64"}},
      {"running status across meta and real-time", "00 90 3C 40  00 FF 01 00  00 F8  00 3E 00",
       0, 1,
       {"deltatime 0", "noteon 0 60 64", "deltatime 0", "textevent 1 0 text ", "deltatime 0",
        "timingclock", "deltatime 0", "noteoff 0 62 0"}},
      {"running status across sysex", "00 C1 05  00 F0 01 F7  00 06", 0, 1,
       {"deltatime 0", "programchange 1 5", "deltatime 0", "sysex 1 F7", "deltatime 0",
        "programchange 1 6"}},
      {"key pressure", "00 A2 3C 10", 0, 1, {"deltatime 0", "keypressure 2 60 16"}},
      {"program", "00 C3 7F", 0, 1, {"deltatime 0", "programchange 3 127"}},
      {"channel pressure", "00 D4 40", 0, 1, {"deltatime 0", "channelpressure 4 64"}},
      {"pitch bend top", "00 E0 7F 7F", 0, 1, {"deltatime 0", "pitchbend 0 16383"}},
      {"pitch bend centre", "00 E5 00 40", 0, 1, {"deltatime 0", "pitchbend 5 8192"}},
      // 255 + 128 * 255 = 32895, which wraps in 16 bits.
      {"pitch bend from bytes of 0x80 and more", "00 E0 FF FF", 0, 1,
       {"deltatime 0", "pitchbend 0 -32641"}},
      {"invalid note", "00 90 80 40", 0, 1,
       {"deltatime 0", "warning: invalid note value used", "noteon 0 128 64"}},
      {"invalid velocity", "00 90 3C 80", 0, 1,
       {"deltatime 0", "warning: invalid note velocity used", "noteon 0 60 128"}},
      {"invalid note and velocity on a note off", "00 80 FF FE", 0, 1,
       {"deltatime 0", "warning: invalid note value used", "warning: invalid note velocity used",
        "noteoff 0 255 254"}},
      {"invalid program", "00 C0 90", 0, 1,
       {"deltatime 0", "warning: invalid program used", "programchange 0 144"}},
      {"invalid control value", "00 B0 07 C8", 0, 1,
       {"deltatime 0", "warning: invalid control value used", "volume 0 200"}},
      {"controller numbers from 128 accepted", "00 B0 90 01", 0, 1,
       {"deltatime 0", "controlchange 0 144 1"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);
}

// Each controller is sent once normally and once under ALLCONTROLLERS, which must turn every named
// call into the plain controlchange. The value is 17 throughout, so controller 101 cannot begin
// the pitch bend range sequence, which needs a 0 there, and arrives as an ordinary rpnmsb.
TEST(ReaderDecode, ControllerDispatch) {
  struct Named {
    int controller;
    // Null for a controller without a callback of its own, which is then expected as controlchange
    // even without ALLCONTROLLERS.
    const char* name;
  };
  // Besides the named controllers, the table holds close neighbours such as 3, 8, 33, 99 and 102,
  // and the top number 127, to catch a dispatch that takes in too much.
  const Named named[] = {
      {0, "bankselect"},     {1, "modulation"},     {2, "breath"},         {4, "foot"},
      {5, "portamentotime"}, {6, "dataentry"},      {7, "volume"},         {10, "balance"},
      {11, "expression"},    {32, "bankselectlsb"}, {64, "sustain"},       {91, "reverb"},
      {93, "chorus"},        {96, "dataincrement"}, {97, "datadecrement"}, {100, "rpnlsb"},
      {101, "rpnmsb"},       {3, nullptr},          {8, nullptr},          {33, nullptr},
      {99, nullptr},         {102, nullptr},        {127, nullptr}};
  for (const Named& n : named) {
    // The cast is needed because a braced list does not accept the narrowing from int to uint8_t.
    // B3 is a controller on channel 3 and 0x11 is 17, hence the 3 and 17 in the expected lines.
    Bytes events = cat({hex("00 B3"), Bytes{static_cast<uint8_t>(n.controller), 0x11}});
    std::string expected = n.name ? std::string(n.name) + " 3 17"
                                  : "controlchange 3 " + std::to_string(n.controller) + " 17";
    // The parentheses around Lines{...} keep the preprocessor from splitting the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(decode(events).lines, (Lines{"deltatime 0", expected})) << n.controller;
    EXPECT_EQ(decode(events, ALLCONTROLLERS).lines,
              (Lines{"deltatime 0", "controlchange 3 " + std::to_string(n.controller) + " 17"}))
        << n.controller;
  }
}

// Controllers 101 and 100 with value 0, then 6, merge into one pitchbendrange call with the value
// of the last. The second and third messages must follow at delta time 0, on the same channel and
// with their status bytes written out; the first may use running status. When any of this fails,
// nothing is swallowed and each message gets its own call with its own delta time.
TEST(ReaderDecode, PitchBendRangeLookahead) {
  // clang-format off
  const Case cases[] = {
      {"whole sequence is one event", "00 B0 65 00  00 B0 64 00  00 B0 06 0C", 0, 1,
       {"deltatime 0", "pitchbendrange 0 12"}},
      // The consumed bytes are not checked further.
      {"any data entry value", "00 B7 65 00  00 B7 64 00  00 B7 06 FF", 0, 1,
       {"deltatime 0", "pitchbendrange 7 255"}},
      {"status in force from running status", "00 B2 07 64  00 65 00  00 B2 64 00  00 B2 06 02",
       0, 1, {"deltatime 0", "volume 2 100", "deltatime 0", "pitchbendrange 2 2"}},
      {"running status inside does not match", "00 B0 65 00  00 64 00  00 06 0C", 0, 1,
       {"deltatime 0", "rpnmsb 0 0", "deltatime 0", "rpnlsb 0 0", "deltatime 0",
        "dataentry 0 12"}},
      {"parameter not 0", "00 B0 65 01  00 B0 64 00  00 B0 06 0C", 0, 1,
       {"deltatime 0", "rpnmsb 0 1", "deltatime 0", "rpnlsb 0 0", "deltatime 0",
        "dataentry 0 12"}},
      {"other channel", "00 B0 65 00  00 B1 64 00  00 B1 06 0C", 0, 1,
       {"deltatime 0", "rpnmsb 0 0", "deltatime 0", "rpnlsb 1 0", "deltatime 0",
        "dataentry 1 12"}},
      {"delta time not 0", "00 B0 65 00  01 B0 64 00  00 B0 06 0C", 0, 1,
       {"deltatime 0", "rpnmsb 0 0", "deltatime 1", "rpnlsb 0 0", "deltatime 0",
        "dataentry 0 12"}},
      {"last event of the data", "00 B0 65 00", 0, 1, {"deltatime 0", "rpnmsb 0 0"}},
      {"with ALLCONTROLLERS no lookahead", "00 B0 65 00  00 B0 64 00  00 B0 06 0C",
       ALLCONTROLLERS, 1,
       {"deltatime 0", "controlchange 0 101 0", "deltatime 0", "controlchange 0 100 0",
        "deltatime 0", "controlchange 0 6 12"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);

  // The result is the length of the whole sequence.
  auto reader = openbytes(hex("B0 65 00  00 B0 64 00  00 B0 06 0C  00"));
  // 3 bytes for the first message and 4 for each of the other two, whose delta times count too: 3
  // + 4 + 4 = 11. A caller that counts down the track length by this result depends on the
  // lookahead being included.
  EXPECT_EQ(reader->readevent(100), 11);
  // The position stands on the final 00, the next event's delta time, which the lookahead must
  // leave unread.
  EXPECT_EQ(reader->pos_, 11);
}

// Song position combines its bytes like pitch bend: 01 02 is 1 + 128 * 2 = 257, and FF FF wraps to
// -32641. Unlike the channel messages, bytes of 0x80 and more bring no warning here, so song
// select 85 is simply 133.
TEST(ReaderDecode, SystemMessages) {
  // clang-format off
  const Case cases[] = {
      {"song position", "00 F2 01 02", 0, 1, {"deltatime 0", "songposition 257"}},
      {"song position from bytes of 0x80 and more", "00 F2 FF FF", 0, 1,
       {"deltatime 0", "songposition -32641"}},
      {"song select", "00 F3 85", 0, 1, {"deltatime 0", "songselect 133"}},
      {"single bytes", "00 F6 00 F8 00 FA 00 FB 00 FC 00 FE", 0, 1,
       {"deltatime 0", "tunerequest", "deltatime 0", "timingclock", "deltatime 0", "startsong",
        "deltatime 0", "continuesong", "deltatime 0", "stopsong", "deltatime 0",
        "activesensing"}},
      {"clock between notes keeps running status", "00 90 3C 40  00 F8  00 3C 00", 0, 1,
       {"deltatime 0", "noteon 0 60 64", "deltatime 0", "timingclock", "deltatime 0",
        "noteoff 0 60 0"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);
}

// Each error ends the read with result 0, after the delta time has already been reported. A meta
// event does not set a running status, so a data byte following only a meta event is as illegal as
// one at the very start. RAWSYSTEM does not make FD acceptable. decode() drops trackend and
// endoffile, so these rows do not tell whether those calls follow an error.
TEST(ReaderDecode, Failures) {
  // clang-format off
  const Case cases[] = {
      {"data byte first", "00 3C 40", 0, 0, {"deltatime 0", "error: illegal midi command 3C"}},
      {"data byte after meta only", "00 FF 01 00  00 05", 0, 0,
       {"deltatime 0", "textevent 1 0 text ", "deltatime 0", "error: illegal midi command 05"}},
      {"F1", "00 F1 00", 0, 0, {"deltatime 0", "error: unexpected command byte F1"}},
      {"F4", "00 F4", 0, 0, {"deltatime 0", "error: unexpected command byte F4"}},
      {"F5", "00 F5", 0, 0, {"deltatime 0", "error: unexpected command byte F5"}},
      {"F9", "00 F9", 0, 0, {"deltatime 0", "error: unexpected command byte F9"}},
      {"FD", "00 FD", 0, 0, {"deltatime 0", "error: unexpected command byte FD"}},
      {"FD raw", "00 FD", RAWSYSTEM, 0, {"deltatime 0", "error: unexpected command byte FD"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);

  // Data ends inside a message: the pre-scan meets it first (whole track in
  // its window), so the decoder is never reached.
  struct Cut {
    const char* name;
    const char* events;
    // The full log, not decode()'s selection, because the error comes before trackstart and
    // decode() would discard it.
    Lines log;
  };
  // clang-format off
  const Cut cuts[] = {
      {"note", "00 90 3C", {"header 0 1 96", "error: unexpected end of file", "trackstart 1 9 -1"}},
      {"song position", "00 F2 01",
       {"header 0 1 96", "error: unexpected end of file", "trackstart 1 9 -1"}},
  };
  // clang-format on
  for (const Cut& c : cuts) {
    // The track head is written by hand to claim 9 bytes while each row supplies only 3, so the
    // file ends within the track. trackstart still reports the claimed 9, and no deltatime line
    // follows.
    Bytes file = cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 09"), hex(c.events)});
    Reading reading = readbytes(file, 0, READWINDOW, false);
    EXPECT_EQ(reading.result, 0) << c.name;
    EXPECT_EQ(reading.log, c.log) << c.name;
  }
  // Called directly, readevent() reports the missing bytes itself.
  struct Direct {
    // Begins at the status byte: readevent() takes an event after its delta time, and openbytes()
    // needs no file header for this.
    const char* bytes;
    Lines log;
  };
  // clang-format off
  const Direct direct[] = {
      {"", {"error: unexpected end of file"}},
      {"90 3C", {"error: unexpected end of file"}},
      {"C0", {"error: unexpected end of file"}},
      {"F2 01", {"error: unexpected end of file"}},
      {"F3", {"error: unexpected end of file"}},
  };
  // clang-format on
  for (const Direct& d : direct) {
    auto reader = openbytes(hex(d.bytes));
    EXPECT_EQ(reader->readevent(100), 0) << d.bytes;
    EXPECT_EQ(reader->log, d.log) << d.bytes;
    // The first failure sticks. A further call returns 0 without logging again, so a loop that
    // calls readevent() once too often does not repeat the error.
    EXPECT_EQ(reader->readevent(100), 0) << "abort_ set";
    EXPECT_EQ(reader->log, d.log) << "no second report";
  }
}

// A raw bit replaces the decoded call by rawevent with the status, the number of data bytes and
// the bytes themselves. A note on with velocity 0 therefore stays 90 and is not turned into a note
// off. For the marked controllers, 7 on channel 0 gives 7 % 4 = 3 and goes raw, while 1 on channel
// 1 gives (1 + 3) % 4 = 0 and stays modulation. Raw meta data counts type and length, so a tempo
// event has 5 bytes; raw sysex leaves its length byte out.
TEST(ReaderDecode, RawOptionBits) {
  // clang-format off
  const Case cases[] = {
      {"notes", "00 90 3C 00  00 80 3C 40", RAWNOTES, 1,
       {"deltatime 0", "rawevent 90 2 3C 00", "deltatime 0", "rawevent 80 2 3C 40"}},
      {"notes keep their warnings", "00 91 80 40", RAWNOTES, 1,
       {"deltatime 0", "warning: invalid note value used", "rawevent 91 2 80 40"}},
      {"key pressure", "00 A0 3C 10", RAWKEYPRESSURE, 1, {"deltatime 0", "rawevent A0 2 3C 10"}},
      {"controllers over ALLCONTROLLERS", "00 B0 07 64", RAWCONTROLLERS | ALLCONTROLLERS, 1,
       {"deltatime 0", "rawevent B0 2 07 64"}},
      {"controllers: no lookahead", "00 B0 65 00  00 B0 64 00", RAWCONTROLLERS, 1,
       {"deltatime 0", "rawevent B0 2 65 00", "deltatime 0", "rawevent B0 2 64 00"}},
      {"the track's own controllers but bank select",
       "00 B1 07 64  00 B1 00 01  00 B1 20 02  00 B1 65 00  00 B1 64 00  00 B1 06 0C",
       RAWOWNCONTROLLERS, 1,
       {"deltatime 0", "rawevent B1 2 07 64", "deltatime 0", "bankselect 1 1", "deltatime 0",
        "bankselectlsb 1 2", "deltatime 0", "rawevent B1 2 65 00", "deltatime 0",
        "rawevent B1 2 64 00", "deltatime 0", "rawevent B1 2 06 0C"}},
      {"no own channel in a track of several", "00 B1 07 64  00 B2 07 64", RAWOWNCONTROLLERS, 1,
       {"deltatime 0", "volume 1 100", "deltatime 0", "volume 2 100"}},
      // Marked quiet: c of channel k where (c + 3k) % 4 is not 0.
      {"marked controllers", "00 B0 07 64  00 B0 08 01  00 B0 00 02  00 B1 01 02  00 B1 07 64",
       RAWMARKEDCONTROLLERS, 1,
       {"deltatime 0", "rawevent B0 2 07 64", "deltatime 0", "controlchange 0 8 1", "deltatime 0",
        "bankselect 0 2", "deltatime 0", "modulation 1 2", "deltatime 0", "rawevent B1 2 07 64"}},
      {"programs", "00 C0 05", RAWPROGRAMS, 1, {"deltatime 0", "rawevent C0 1 05"}},
      {"channel pressure", "00 D0 40", RAWCHANNELPRESSURE, 1, {"deltatime 0", "rawevent D0 1 40"}},
      {"pitch bend", "00 E0 00 40", RAWPITCHBEND, 1, {"deltatime 0", "rawevent E0 2 00 40"}},
      {"one raw bit leaves the others", "00 90 3C 40  00 C0 05", RAWPROGRAMS, 1,
       {"deltatime 0", "noteon 0 60 64", "deltatime 0", "rawevent C0 1 05"}},
      {"system messages", "00 F2 01 02  00 F3 05  00 F8  00 FE", RAWSYSTEM, 1,
       {"deltatime 0", "rawevent F2 2 01 02", "deltatime 0", "rawevent F3 1 05", "deltatime 0",
        "rawevent F8 0", "deltatime 0", "rawevent FE 0"}},
      {"meta under RAWSYSTEM, end of track too", "00 FF 51 03 07 A1 20  00 FF 2F 00", RAWSYSTEM,
       1,
       {"deltatime 0", "rawevent FF 5 51 03 07 A1 20", "deltatime 0", "rawevent FF 2 2F 00"}},
      {"meta under RAWMETA, end of track interpreted",
       "00 FF 51 03 07 A1 20  00 FF 03 02 'Pi'  00 FF 2F 00", RAWMETA, 1,
       {"deltatime 0", "metaevent 51 3 07 A1 20", "deltatime 0", "metaevent 03 2 50 69",
        "deltatime 0", "endoftrack"}},
      {"GM on under RAWSYSTEM alone is recognised", "00 F0 05 7E 7F 09 01 F7  00 F8", RAWSYSTEM, 1,
       {"deltatime 0", "gmon", "deltatime 0", "rawevent F8 0"}},
      {"GM on under RAWSYSEX", "00 F0 05 7E 7F 09 01 F7  00 F8", RAWSYSEX, 1,
       {"deltatime 0", "sysex 5 7E 7F 09 01 F7", "deltatime 0", "timingclock"}},
      {"GM on under RAWSYSEX and RAWSYSTEM", "00 F0 05 7E 7F 09 01 F7  00 F8", RAWSYSEX | RAWSYSTEM, 1,
       {"deltatime 0", "rawevent F0 5 7E 7F 09 01 F7", "deltatime 0", "rawevent F8 0"}},
      {"F7 packet under RAWSYSEX and RAWSYSTEM: its own status", "00 F7 02 7E F7  00 F7 01 05  00 F8",
       RAWSYSEX | RAWSYSTEM, 1, {"deltatime 0", "rawevent F7 2 7E F7", "deltatime 0", "rawevent F7 1 05", "deltatime 0", "rawevent F8 0"}},
      {"a length that does not fit: up to the first F7, as F0", "00 F7 7F 01 F7  00 F8",
       RAWSYSEX | RAWSYSTEM, 1, {"deltatime 0", "rawevent F0 3 7F 01 F7", "deltatime 0", "rawevent F8 0"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);
}

// The result counts the bytes present in the data, so a note under running status is 2 long and
// not 3. For meta and sysex it includes the length byte: FF 01 03 and three characters make 6.
TEST(ReaderDecode, ResultIsTheEventLength) {
  struct Direct {
    const char* bytes;
    // Signed and wider than a byte, to hold both status values such as 0x90 and -1, which is no
    // status byte; the rows with -1 bring their own.
    int16_t running;
    int16_t result;
  };
  const Direct direct[] = {
      {"90 3C 40", -1, 3}, {"3C 40", 0x90, 2}, {"C0 05", -1, 2},          {"05", 0xC5, 1},
      {"F8", -1, 1},       {"F8", 0x90, 1},    {"FF 01 03 'abc'", -1, 6}, {"F0 03 01 02 F7", -1, 5},
  };
  for (const Direct& d : direct) {
    // A new reader for each row, so that neither position nor running status carries over from the
    // row before.
    auto reader = openbytes(hex(d.bytes));
    // Set directly in place of an earlier event, which would have moved the position and changed
    // eventstart_.
    reader->runningstatus_ = d.running;
    EXPECT_EQ(reader->readevent(100), d.result) << d.bytes;
    // Reading must leave the event's start at its first byte, which under running status is a data
    // byte.
    EXPECT_EQ(reader->eventstart_, 0);
  }
}

// The base callbacks of named controllers pass on to controlchange, and the base pitchbendrange
// replays the three messages it stands for. An override of controlchange alone thus still sees 7,
// 101, 100 and 6.
TEST(ReaderDecode, BaseImplementationsForwardAndReplay) {
  // With callbase the Recorder runs MidiReader's own callbacks after logging.
  auto reader =
      openbytes(onetrack(hex("00 B0 07 64  00 B0 65 00  00 B0 64 00  00 B0 06 0C"
                             "  00 B1 65 05  00 C0 01")));
  // Both switches must be set before read(); progress lines would otherwise appear in the log
  // compared below.
  reader->logprogress = false;
  reader->callbase = true;
  EXPECT_EQ(reader->read(), 1);
  // The Recorder logs before it calls the base, so each call stands above those it leads to. The
  // two deltatime 0 lines within the replay are made by the base pitchbendrange, since the
  // lookahead consumed the ones in the file. Controller 101 with value 5 starts no lookahead and
  // is merely forwarded. The track length is five events of 4 bytes and one of 3, 23 in all.
  EXPECT_EQ(reader->log, (Lines{"header 0 1 96",
                                "trackstart 1 23 -2",
                                "deltatime 0",
                                "volume 0 100",
                                "controlchange 0 7 100",
                                "deltatime 0",
                                "pitchbendrange 0 12",
                                "rpnmsb 0 0",
                                "controlchange 0 101 0",
                                "deltatime 0",
                                "rpnlsb 0 0",
                                "controlchange 0 100 0",
                                "deltatime 0",
                                "dataentry 0 12",
                                "controlchange 0 6 12",
                                "deltatime 0",
                                "rpnmsb 1 5",
                                "controlchange 1 101 5",
                                "deltatime 0",
                                "programchange 0 1",
                                "trackend 1",
                                "endoffile"}));
}

// Uses MidiReader itself, with no overrides, on a track with a note, a controller, a GM on sysex,
// a text meta event and an end of track, so that the base callbacks for these are run and must
// print nothing.
TEST(ReaderDecode, PlainReaderIsSilentOnAValidFile) {
  std::string path =
      tempfile(onetrack(hex("00 90 3C 40  00 B0 07 64  00 F0 05 7E 7F 09 01 F7"
                            "  00 FF 03 01 'A'  60 80 3C 40  00 FF 2F 00")));
  MidiReader reader(path.c_str());
  // Capturing begins after the reader is constructed, so the silence checked is that of read().
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Fetching the text also ends the capture. That has to happen before stderr is captured again
  // below, as googletest allows one capture of a stream at a time.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Its only output of its own is the large-pause warning.
  std::string pause = tempfile(onetrack(hex("88 80 80 00 90 3C 40")));
  // The delta time 88 80 80 00 is 8 * 128 * 128 * 128 = 16777216 ticks, about 174763 quarter notes
  // at 96 ticks each.
  MidiReader pausing(pause.c_str());
  testing::internal::CaptureStderr();
  // The pause is only warned about; the note after it is still read and the result stays 1.
  EXPECT_EQ(pausing.read(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: Unrealistic large pause found\n");
}

}  // namespace
}  // namespace testing_tonvia
