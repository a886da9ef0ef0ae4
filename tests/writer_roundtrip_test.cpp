// A file that uses every writer operation, read back with the recording
// reader: the calls must be the ones written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "recorder.h"
#include "tonvia/writer.h"

using namespace testing_tonvia;
using tonvia::MidiWriter;

namespace {

const uint8_t* text(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// The length fields of the track chunks of a file, as text; the chunks are
// walked from the end of a 14-byte header.
std::vector<std::string> tracklengths(const Bytes& file) {
  std::vector<std::string> lengths;
  for (size_t pos = 14; pos + 8 <= file.size();) {
    const uint32_t length = (uint32_t{file[pos + 4]} << 24) | (uint32_t{file[pos + 5]} << 16) |
                            (uint32_t{file[pos + 6]} << 8) | file[pos + 7];
    lengths.push_back(std::to_string(length));
    pos += 8 + length;
  }
  return lengths;
}

}  // namespace

TEST(WriterRoundTrip, EveryOperationReadsBack) {
  // Bytes the copying operations take from another file.
  const std::string sourcepath =
      tempfile(hex("00 11 22 33 44 55 66 77"  // 0-7: filler
                   "F0 7E 7F 09 01 F7"        // 8-13: General MIDI on with its F0
                   "01 03 'abc'"              // 14-18: a raw text meta event: type, length, text
                   ));
  FILE* source = std::fopen(sourcepath.c_str(), "rb");
  ASSERT_NE(source, nullptr);
  const Bytes big(9000, 'x');
  Bytes bigsysex(10000, 0x11);
  bigsysex.back() = 0xF7;

  const std::string path = temppath();
  std::vector<std::string> expected = {"header 1 5 96"};
  testing::internal::CaptureStderr();
  {
    MidiWriter w(path.c_str());
    ASSERT_NE(w.file(), nullptr);
    w.header(1, 0, 96);  // the count is patched to 5

    // Track 1: meta events and system exclusive, no channel message.
    w.trackstart();
    w.sequencenumber(7);
    w.textevent(3, 5, text("Piano"));
    w.textevent(9, 2, text("hi"));
    w.metaevent(0x7F, 3, hex("01 02 03").data());
    w.tempo(500000);
    w.timesignature(6, 8, 24, 8);
    w.keysignature(-3, 1);
    w.smpteoffset(1, 10, 20, 30, 4, 5);
    w.channelprefix(9);
    w.portprefix(2);
    w.deltatime(48);
    w.gmon();
    w.gsreset();
    w.gsexit();
    w.xgon();
    w.sysex(3, hex("41 10 42").data());  // an F7 is added
    w.longsysex(source, 8, 6);
    w.longmetaevent(5, source, 16, 3);
    w.rawlongevent(0xFF, source, 14, 5);
    w.rawlongevent(0xF0, source, 8, 6);
    w.rawevent(0xFF, 5, hex("01 03 'abc'").data());
    w.rawevent(0xF0, 5, hex("7E 7F 09 01 F7").data());
    w.deltatime(5);
    w.rawevent(0xFF, 2, hex("2F 00").data());  // dropped; its delta stays pending
    const int32_t bigmeta = w.tell() + 5;      // delta, FF, type, 2-byte length
    w.textevent(1, static_cast<uint16_t>(big.size()), big.data());
    const int32_t bigsys = w.tell() + 4;  // delta, F0, 2-byte length
    w.sysex(static_cast<int16_t>(bigsysex.size()), bigsysex.data());
    w.trackend();
    // clang-format off
    std::vector<std::string> track1 = {
        "trackstart 1 @ -1",
        "deltatime 0", "sequencenumber 7",
        "deltatime 0", "textevent 3 5 trackname Piano",
        "deltatime 0", "textevent 9 2 - hi",
        "deltatime 0", "metaevent 7F 3 01 02 03",
        "deltatime 0", "tempo 500000",
        "deltatime 0", "timesignature 6 8 24 8",
        "deltatime 0", "keysignature -3 1",
        "deltatime 0", "smpteoffset 1 10 20 30 4 5",
        "deltatime 0", "channelprefix 9",
        "deltatime 0", "portprefix 2",
        "deltatime 48", "gmon",
        "deltatime 0", "gsreset",
        "deltatime 0", "gsexit",
        "deltatime 0", "xgon",
        "deltatime 0", "sysex 4 41 10 42 F7",
        "deltatime 0", "gmon",
        "deltatime 0", "textevent 5 3 lyric abc",
        "deltatime 0", "textevent 1 3 text abc",
        "deltatime 0", "gmon",
        "deltatime 0", "textevent 1 3 text abc",
        "deltatime 0", "gmon",
        "deltatime 5", "longmetaevent 01 " + std::to_string(bigmeta) + " 9000",
        "deltatime 0", "longsysex " + std::to_string(bigsys) + " 10000",
        "deltatime 0", "endoftrack",
        "trackend 1"};
    // clang-format on
    expected.insert(expected.end(), track1.begin(), track1.end());

    // Track 2: channel messages on channels 0 and 3, system messages, and
    // events put together from the low-level operations.
    w.trackstart();
    w.deltatime(96);
    w.noteon(0, 60, 100);
    w.deltatime(96);
    w.noteon(0, 64, 100);  // status left out
    w.deltatime(96);
    w.noteoff(0, 60, 0);  // a note-on of velocity 0
    w.noteoff(0, 64, 64);
    w.keypressure(3, 60, 50);
    w.controlchange(3, 3, 9);
    w.programchange(3, 5);
    w.channelpressure(3, 99);
    w.pitchbend(3, 8192);
    w.bankselect(3, 1);
    w.modulation(3, 2);
    w.breath(3, 3);
    w.foot(3, 4);
    w.portamentotime(3, 5);
    w.dataentry(3, 6);
    w.volume(3, 7);
    w.balance(3, 8);
    w.expression(3, 9);
    w.bankselectlsb(3, 10);
    w.sustain(3, 11);
    w.reverb(3, 12);
    w.chorus(3, 13);
    w.dataincrement(3, 14);
    w.datadecrement(3, 15);
    w.rpnlsb(3, 16);
    w.rpnmsb(3, 17);
    w.deltatime(7);
    w.pitchbendrange(3, 12);
    w.rawevent(0x93, 2, hex("3C 64").data());
    w.songposition(200);
    w.songselect(3);
    w.tunerequest();
    w.timingclock();
    w.startsong();
    w.continuesong();
    w.stopsong();
    w.activesensing();
    w.deltatime(50);
    w.cleardelta();
    w.deltatime(2);
    w.writedelta();  // a program change by hand
    w.writestatus(0xC3);
    w.writebyte(7);
    w.writedelta();  // a text event by hand
    w.writestatus(0xFF);
    w.writebyte(0x01);
    w.writevar(3);
    w.writebytes(3, text("xyz"));
    w.writedelta();  // a text event copied from the other file
    w.writestatus(0xFF);
    w.writebyte(0x01);
    w.writevar(3);
    w.copyfile(source, 16, 3);
    w.writedelta();  // a tempo by hand
    w.writestatus(0xFF);
    w.writebyte(0x51);
    w.writevar(3);
    w.write24(600000);
    w.deltatime(300);
    // no trackend: trackstart ends this track
    // clang-format off
    std::vector<std::string> track2 = {
        "trackstart 2 @ -2",
        "deltatime 96", "noteon 0 60 100",
        "deltatime 96", "noteon 0 64 100",
        "deltatime 96", "noteoff 0 60 0",
        "deltatime 0", "noteoff 0 64 64",
        "deltatime 0", "keypressure 3 60 50",
        "deltatime 0", "controlchange 3 3 9",
        "deltatime 0", "programchange 3 5",
        "deltatime 0", "channelpressure 3 99",
        "deltatime 0", "pitchbend 3 8192",
        "deltatime 0", "bankselect 3 1",
        "deltatime 0", "modulation 3 2",
        "deltatime 0", "breath 3 3",
        "deltatime 0", "foot 3 4",
        "deltatime 0", "portamentotime 3 5",
        "deltatime 0", "dataentry 3 6",
        "deltatime 0", "volume 3 7",
        "deltatime 0", "balance 3 8",
        "deltatime 0", "expression 3 9",
        "deltatime 0", "bankselectlsb 3 10",
        "deltatime 0", "sustain 3 11",
        "deltatime 0", "reverb 3 12",
        "deltatime 0", "chorus 3 13",
        "deltatime 0", "dataincrement 3 14",
        "deltatime 0", "datadecrement 3 15",
        "deltatime 0", "rpnlsb 3 16",
        "deltatime 0", "rpnmsb 3 17",
        "deltatime 7", "pitchbendrange 3 12",
        "deltatime 0", "noteon 3 60 100",
        "deltatime 0", "songposition 200",
        "deltatime 0", "songselect 3",
        "deltatime 0", "tunerequest",
        "deltatime 0", "timingclock",
        "deltatime 0", "startsong",
        "deltatime 0", "continuesong",
        "deltatime 0", "stopsong",
        "deltatime 0", "activesensing",
        "deltatime 2", "programchange 3 7",
        "deltatime 0", "textevent 1 3 text xyz",
        "deltatime 0", "textevent 1 3 text abc",
        "deltatime 0", "tempo 600000",
        "deltatime 300", "endoftrack",
        "trackend 2"};
    // clang-format on
    expected.insert(expected.end(), track2.begin(), track2.end());

    // Track 3: a pause beyond one variable-length quantity is written as
    // a filler delta and an empty text event, which the reader reports as a
    // large pause and reads on: the note comes at its tick.
    w.trackstart();
    w.deltatime(0x10000000);
    w.noteon(9, 36, 100);
    w.trackend();
    std::vector<std::string> track3 = {
        "trackstart 3 @ 9",    "deltatime 268435455", "largepause 268435455",
        "textevent 1 0 text ", "deltatime 1",         "noteon 9 36 100",
        "deltatime 0",         "endoftrack",          "trackend 3"};
    expected.insert(expected.end(), track3.begin(), track3.end());

    // Track 4 is empty; wherever pos_ stands, the next track goes to the
    // end. In track 5 an End of Track written as a plain meta event is
    // followed by the writer's own.
    w.trackstart();
    w.seek(0);
    w.trackstart();
    w.metaevent(0x2F, 0, nullptr);
    // left open: the destructor ends it
    // clang-format off
    std::vector<std::string> track45 = {
        "trackstart 4 @ -1", "deltatime 0", "endoftrack", "trackend 4",
        "trackstart 5 @ -1",
        "deltatime 0", "warning: 4 bytes garbage at end of track 5", "endoftrack",
        "deltatime 0", "endoftrack",
        "trackend 5", "endoffile"};
    // clang-format on
    expected.insert(expected.end(), track45.begin(), track45.end());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: generating unrealistic large pause\n");
  std::fclose(source);

  // The chunk lengths are the writer's (the byte tests check them); fill
  // them in where the lines hold "@".
  const std::vector<std::string> lengths = tracklengths(readfile(path));
  ASSERT_EQ(lengths.size(), 5u);
  EXPECT_EQ(lengths[3], "4");
  EXPECT_EQ(lengths[4], "8");
  size_t track = 0;
  for (std::string& line : expected) {
    const size_t at = line.find(" @ ");
    if (line.rfind("trackstart", 0) == 0 && at != std::string::npos) {
      line.replace(at + 1, 1, lengths[track++]);
    }
  }

  const Reading reading = readpath(path, 0, tonvia::READWINDOW, false);
  EXPECT_EQ(reading.result, 1);
  EXPECT_EQ(reading.text(), joinlines(expected));
}
