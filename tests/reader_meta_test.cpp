// Meta events and system exclusive: interpretation of each meta type, the
// reset messages, how the length of a message is found, long data.
#include <gtest/gtest.h>

#include "bytes.h"
#include "reader_cases.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

using namespace tonvia;

struct Case {
  const char* name;
  const char* events;  // followed by an end of track, so no event ends the data
  Lines lines;         // the calls before that end of track
};

void check(const Case& c, uint16_t options = 0) {
  Decoded decoded = decode(cat({hex(c.events), hex("00 FF 2F 00")}), options);
  Lines expected = c.lines;
  expected.push_back("deltatime 0");
  expected.push_back("endoftrack");
  EXPECT_EQ(decoded.result, 1) << c.name;
  EXPECT_EQ(decoded.lines, expected) << c.name;
}

TEST(ReaderMeta, KnownTypes) {
  // clang-format off
  const Case cases[] = {
      {"sequence number", "00 FF 00 02 00 07", {"deltatime 0", "sequencenumber 7"}},
      {"sequence number of length 0", "00 FF 00 00", {"deltatime 0", "metaevent 00 0"}},
      {"text kinds",
       "00 FF 01 01 'a'  00 FF 02 01 'b'  00 FF 03 05 'Piano'  00 FF 04 01 'd'"
       "  00 FF 05 01 'e'  00 FF 06 01 'f'  00 FF 07 01 'g'  00 FF 08 01 'h'  00 FF 0F 01 'i'",
       {"deltatime 0", "textevent 1 1 text a", "deltatime 0", "textevent 2 1 copyright b",
        "deltatime 0", "textevent 3 5 trackname Piano", "deltatime 0",
        "textevent 4 1 instrument d", "deltatime 0", "textevent 5 1 lyric e", "deltatime 0",
        "textevent 6 1 marker f", "deltatime 0", "textevent 7 1 cuepoint g", "deltatime 0",
        "textevent 8 1 - h", "deltatime 0", "textevent 15 1 - i"}},
      {"text with other bytes", "00 FF 01 03 00 5C E9",
       {"deltatime 0", "textevent 1 3 text \\x00\\\\\\xE9"}},
      {"channel prefix", "00 FF 20 01 05", {"deltatime 0", "channelprefix 5"}},
      {"channel prefix of another length", "00 FF 20 02 01 02",
       {"deltatime 0", "metaevent 20 2 01 02"}},
      {"port prefix any byte", "00 FF 21 01 FF", {"deltatime 0", "portprefix 255"}},
      {"tempo", "00 FF 51 03 07 A1 20", {"deltatime 0", "tempo 500000"}},
      {"tempo of 4 bytes: the fourth passed over", "00 FF 51 04 07 A1 20 00  00 C0 05",
       {"deltatime 0", "tempo 500000", "deltatime 0", "programchange 0 5"}},
      {"tempo of 2 bytes takes the next byte", "00 FF 51 02 07 A1  00 C0 05",
       {"deltatime 0", "tempo 499968", "deltatime 0", "programchange 0 5"}},
      {"smpte offset", "00 FF 54 05 61 00 00 00 00", {"deltatime 0", "smpteoffset 3 1 0 0 0 0"}},
      {"smpte offset fields", "00 FF 54 05 F7 3B 3C 1D 63",
       {"deltatime 0", "smpteoffset 7 23 59 60 29 99"}},
      {"smpte offset of another length", "00 FF 54 04 61 00 00 00",
       {"deltatime 0", "metaevent 54 4 61 00 00 00"}},
      {"time signature", "00 FF 58 04 06 03 18 08", {"deltatime 0", "timesignature 6 8 24 8"}},
      {"time signature power 15", "00 FF 58 04 04 0F 18 08",
       {"deltatime 0", "timesignature 4 -32768 24 8"}},
      {"time signature power 16 does not fit", "00 FF 58 04 04 10 18 08",
       {"deltatime 0", "timesignature 4 0 24 8"}},
      {"time signature power 255", "00 FF 58 04 04 FF 18 08",
       {"deltatime 0", "timesignature 4 0 24 8"}},
      {"time signature of another length", "00 FF 58 02 04 02",
       {"deltatime 0", "metaevent 58 2 04 02"}},
      {"key signature", "00 FF 59 02 FD 01", {"deltatime 0", "keysignature -3 1"}},
      {"key signature limits", "00 FF 59 02 F9 00  00 FF 59 02 07 01",
       {"deltatime 0", "keysignature -7 0", "deltatime 0", "keysignature 7 1"}},
      {"key signature sharps out of range", "00 FF 59 02 08 00",
       {"deltatime 0", "metaevent 59 2 08 00"}},
      {"key signature mode out of range", "00 FF 59 02 00 02",
       {"deltatime 0", "metaevent 59 2 00 02"}},
      {"key signature of another length", "00 FF 59 03 00 00 00",
       {"deltatime 0", "metaevent 59 3 00 00 00"}},
      {"other type", "00 FF 7F 03 01 02 03", {"deltatime 0", "metaevent 7F 3 01 02 03"}},
      {"end of track with data", "00 FF 2F 01 AA  00 C0 05",
       {"deltatime 0", "warning: 8 bytes garbage at end of track 1", "endoftrack",
        "deltatime 0", "programchange 0 5"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);
}

TEST(ReaderMeta, EndOfTrack) {
  // Last in the chunk: no warning.
  EXPECT_EQ(decode(hex("00 FF 2F 00")).lines, (Lines{"deltatime 0", "endoftrack"}));
  // Followed by three bytes, which are then decoded.
  Decoded decoded = decode(hex("00 FF 2F 00  00 C0 05"));
  EXPECT_EQ(decoded.result, 1);
  EXPECT_EQ(decoded.lines, (Lines{"deltatime 0", "warning: 3 bytes garbage at end of track 1",
                                  "endoftrack", "deltatime 0", "programchange 0 5"}));
  // The track number is the current one.
  Reading reading =
      readbytes(cat({mthd(1, 2, 96), mtrk(hex("00 FF 2F 00")), mtrk(hex("00 FF 2F 00 00 F8"))}), 0,
                READWINDOW, false);
  EXPECT_EQ(reading.log[7], "warning: 2 bytes garbage at end of track 2");
}

TEST(ReaderMeta, TempoIsStoredBeforeTheCallback) {
  struct Probe : Recorder {
    using Recorder::Recorder;
    void tempo(int32_t microseconds) override {
      log.push_back("tempo " + std::to_string(microseconds) + " tempo_ " + std::to_string(tempo_));
    }
  };
  std::string path =
      tempfile(cat({mthd(1, 2, 96), mtrk(hex("00 FF 51 03 0F 42 40")), mtrk(hex("00 FF 2F 00"))}));
  Probe reader(path.c_str());
  reader.logprogress = false;
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(reader.log[3], "tempo 1000000 tempo_ 1000000");
  EXPECT_EQ(reader.tempo_, 1000000);  // not reset between tracks
}

TEST(ReaderMeta, MissingBytes) {
  struct Direct {
    const char* bytes;
    Lines log;
  };
  const Direct direct[] = {
      {"FF", {"error: unexpected end of file"}},
      {"FF 03", {"error: unexpected end of file", "error: unexpected end of file"}},
      {"FF 03 85", {"error: unexpected end of file", "error: unexpected end of file"}},
      // A short tempo whose missing bytes are past the end of the data.
      {"FF 51 01 07", {"error: unexpected end of file"}},
  };
  for (const Direct& d : direct) {
    auto reader = openbytes(hex(d.bytes));
    reader->tempo_ = 123;
    EXPECT_EQ(reader->readevent(100), 0) << d.bytes;
    EXPECT_EQ(reader->log, d.log) << d.bytes;
    EXPECT_EQ(reader->tempo_, 123) << d.bytes;
  }
}

TEST(ReaderMeta, LongData) {
  // A text of 9000 bytes does not fit the 8192-byte window: its position
  // and length are handed over, and the read goes on after it.
  Bytes text(9000, 'x');
  Bytes events = cat({hex("00 FF 01"), var(9000), text, hex("00 C0 05")});
  // Data at 14 + 8 + 1 + 1 + 1 + 2 = 27, the type byte at 24.
  Decoded window = decode(events);
  EXPECT_EQ(window.result, 1);
  EXPECT_EQ(window.lines,
            (Lines{"deltatime 0", "longmetaevent 01 27 9000", "deltatime 0", "programchange 0 5"}));
  EXPECT_EQ(decode(events, RAWMETA).lines[1], "longmetaevent 01 27 9000");
  EXPECT_EQ(decode(events, RAWSYSTEM).lines[1], "rawlongevent FF 24 9003");
  // Whole file in one buffer: delivered in memory.
  Decoded whole = decode(events, 0, READWHOLE);
  EXPECT_EQ(whole.lines[1], "textevent 1 9000 text " + std::string(9000, 'x'));

  // At the very end of the data the length equals what is available: in
  // memory normally, long under RAWMETA.
  Bytes last = hex("00 FF 01 02 'ab'");
  EXPECT_EQ(decode(last).lines, (Lines{"deltatime 0", "textevent 1 2 text ab"}));
  EXPECT_EQ(decode(last, RAWMETA).lines, (Lines{"deltatime 0", "longmetaevent 01 26 2"}));
  EXPECT_EQ(decode(last, RAWSYSTEM).lines, (Lines{"deltatime 0", "rawevent FF 4 01 02 61 62"}));
}

TEST(ReaderSysex, Messages) {
  // clang-format off
  const Case cases[] = {
      {"GM on", "00 F0 05 7E 7F 09 01 F7", {"deltatime 0", "gmon"}},
      {"GM on's bytes as an F7 packet: part of a divided message or an escape, no reset",
       "00 F7 05 7E 7F 09 01 F7", {"deltatime 0", "sysex 5 7E 7F 09 01 F7"}},
      {"GM on with device 10", "00 F0 05 7E 10 09 01 F7",
       {"deltatime 0", "sysex 5 7E 10 09 01 F7"}},
      {"GS reset, device 17", "00 F0 0A 41 17 42 12 40 00 7F 00 41 F7", {"deltatime 0", "gsreset"}},
      {"GS reset, device 20", "00 F0 0A 41 20 42 12 40 00 7F 00 41 F7",
       {"deltatime 0", "sysex 10 41 20 42 12 40 00 7F 00 41 F7"}},
      {"GS exit", "00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7", {"deltatime 0", "gsexit"}},
      {"XG on", "00 F0 08 43 1F 4C 00 00 7E 00 F7", {"deltatime 0", "xgon"}},
      {"XG on with one byte more", "00 F0 09 43 10 4C 00 00 7E 00 00 F7",
       {"deltatime 0", "sysex 9 43 10 4C 00 00 7E 00 00 F7"}},
      {"stored length one short: scanned with the length byte",
       "00 F0 04 7E 7F 09 01 F7", {"deltatime 0", "sysex 6 04 7E 7F 09 01 F7"}},
      {"no length field", "00 F0 F7", {"deltatime 0", "sysex 1 F7"}},
      {"a divided message: each packet by its declared length",
       "00 90 3C 40  00 F0 03 01 02 03  00 F7 02 04 F7",
       {"deltatime 0", "noteon 0 60 64", "deltatime 0", "sysex 3 01 02 03",
        "deltatime 0", "sysex 2 04 F7"}},
      {"an empty F0 packet that an F7 packet continues",
       "00 F0 00  00 F7 01 F7", {"deltatime 0", "sysex 0", "deltatime 0", "sysex 1 F7"}},
      {"an F7 whose length runs past the chunk is no packet: the F0 by the search",
       "00 90 3C 40  00 F0 02 41 42  00 F7 7F 3C 00",
       {"deltatime 0", "noteon 0 60 64", "deltatime 0", "sysex 5 02 41 42 00 F7",
        "deltatime 127", "noteoff 0 60 0"}},
  };
  // clang-format on
  for (const Case& c : cases) check(c);
  for (const Case& c : cases) {
    Decoded raw = decode(cat({hex(c.events), hex("00 FF 2F 00")}), RAWSYSEX);
    for (const std::string& line : raw.lines) {
      EXPECT_TRUE(line != "gmon" && line != "gsreset" && line != "gsexit" && line != "xgon")
          << c.name;
    }
  }
}

TEST(ReaderSysex, EndNotFound) {
  Decoded decoded = decode(hex("00 C0 05  00 F0 03 01 02 03"));
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.lines, (Lines{"deltatime 0", "programchange 0 5", "deltatime 0",
                                  "error: end of sysex not found"}));
  // An F7 after the chunk's end does not count.
  Reading reading = readbytes(cat({mthd(1, 2, 96), mtrk(hex("00 F0 01 02")), mtrk(hex("F7"))}), 0,
                              READWINDOW, false);
  EXPECT_EQ(reading.result, 0);
  EXPECT_EQ(reading.log, (Lines{"header 1 2 96", "trackstart 1 4 -1", "deltatime 0",
                                "error: end of sysex not found"}));
}

TEST(ReaderSysex, LocateSysex) {
  struct Direct {
    const char* bytes;  // after the status byte
    int32_t maxcount;
    int32_t length;
    int32_t pos;  // afterwards
  };
  const Direct direct[] = {
      {"05 7E 7F 09 01 F7", 6, 5, 1},
      {"05 7E 7F 09 01 F7", 5, 5, 1},  // maxcount counts the length field too
      {"05 7E 7F 09 01 F7", 4, 0, 0},  // the stored length exceeds maxcount
      {"04 7E 7F 09 01 F7", 6, 6, 0},  // scanned from the length byte
      {"00 F7", 2, 2, 0},              // length 0 never ends on F7
      {"81 00", 2, 0, 0},              // no F7 at all
      {"", 0, 0, 0},
      {"01 02 03", -5, 0, 0},
  };
  for (const Direct& d : direct) {
    auto reader = openbytes(hex(d.bytes));
    EXPECT_EQ(reader->locatesysex(d.maxcount), d.length) << d.bytes << " / " << d.maxcount;
    EXPECT_EQ(reader->pos_, d.pos) << d.bytes;
    EXPECT_TRUE(reader->log.empty()) << d.bytes;
  }
  // Two-byte length field: data of 200 bytes.
  Bytes two = cat({var(200), Bytes(199, 0x11), hex("F7")});
  auto reader = openbytes(two);
  EXPECT_EQ(reader->locatesysex(1000), 200);
  EXPECT_EQ(reader->pos_, 2);
  // Three-byte field: the last byte lies beyond the first window.
  Bytes three = cat({var(20000), Bytes(19999, 0x22), hex("F7")});
  auto far = openbytes(three);
  EXPECT_EQ(far->locatesysex(30000), 20000);
  EXPECT_EQ(far->pos_, 3);
  // The chunk claims more than the data hold and no F7 comes: the scan meets
  // the end of the data.
  auto cut = openbytes(hex("81 01 02"));
  EXPECT_EQ(cut->locatesysex(100), 0);
  EXPECT_EQ(cut->pos_, 0);
  EXPECT_EQ(cut->log, (Lines{"error: unexpected end of file"}));
}

TEST(ReaderSysex, LongMessages) {
  Bytes message = cat({hex("00 F0"), var(10000), Bytes(9999, 0x01), hex("F7")});
  // Data at 14 + 8 + 1 + 1 + 2 = 26.
  Decoded window = decode(cat({message, hex("00 C0 05")}));
  EXPECT_EQ(window.result, 1);
  EXPECT_EQ(window.lines,
            (Lines{"deltatime 0", "longsysex 26 10000", "deltatime 0", "programchange 0 5"}));
  EXPECT_EQ(decode(cat({message, hex("00 C0 05")}), RAWSYSTEM).lines[1],
            "rawlongevent F0 26 10000");
  Decoded whole = decode(cat({message, hex("00 C0 05")}), 0, READWHOLE);
  EXPECT_EQ(whole.lines[1].substr(0, 18), "sysex 10000 01 01 ");
  // Data that end exactly at the end of the file take the long form.
  EXPECT_EQ(decode(hex("00 F0 05 7E 7F 09 01 F7")).lines, (Lines{"deltatime 0", "longsysex 25 5"}));
}

TEST(ReaderSysex, EventsLongerThan32767Bytes) {
  struct Long {
    const char* name;
    Bytes event;
    int32_t length;  // bytes after the delta time
  };
  const Long longs[] = {
      {"sysex", cat({hex("F0"), var(40000), Bytes(39999, 0x01), hex("F7")}), 1 + 3 + 40000},
      {"meta", cat({hex("FF 01"), var(40000), Bytes(40000, 'z')}), 2 + 3 + 40000},
  };
  for (const Long& l : longs) {
    auto reader = openbytes(l.event);
    EXPECT_EQ(reader->readevent(INT32_MAX), 32767) << l.name;
    EXPECT_EQ(reader->pos_, l.length) << l.name;
    // In a track the read goes on after it.
    Decoded decoded = decode(cat({hex("00"), l.event, hex("00 C0 05")}));
    EXPECT_EQ(decoded.result, 1) << l.name;
    EXPECT_EQ(decoded.lines.back(), "programchange 0 5") << l.name;
  }
}

}  // namespace
}  // namespace testing_tonvia
