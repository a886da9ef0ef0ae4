// MidiCopier: crafted files copied through a MidiWriter, output compared byte
// for byte; the channel map's preconditions as death tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bytes.h"
#include "recorder.h"
#include "tonvia/copier.h"
#include "tonvia/writer.h"

namespace testing_tonvia {
namespace {

using tonvia::MidiCopier;
using tonvia::MidiWriter;

// A copier that logs its reports instead of printing them and lets a test
// set the reader's options.
class TestCopier : public MidiCopier {
 public:
  explicit TestCopier(const char* filename) : MidiCopier(filename) {}
  void error(const char* message) override { reports.push_back(std::string("error: ") + message); }
  void warning(const char* message) override {
    reports.push_back(std::string("warning: ") + message);
  }
  void setoptions(uint16_t options) { options_ = options; }
  std::vector<std::string> reports;
};

struct Copy {
  int16_t result;                    // the copier's read()
  std::vector<std::string> reports;  // its errors and warnings
  Bytes output;                      // the finished output file
};

// Copies input through a fresh writer; setup runs after setwriter().
Copy copybytes(const Bytes& input, const std::function<void(TestCopier&)>& setup = {}) {
  const std::string in = tempfile(input);
  const std::string out = temppath();
  Copy copy;
  {
    MidiWriter writer(out.c_str());
    TestCopier copier(in.c_str());
    copier.setwriter(&writer);
    if (setup) setup(copier);
    copy.result = copier.read();
    copy.reports = copier.reports;
  }
  copy.output = readfile(out);
  return copy;
}

const Bytes ENDOFTRACK = hex("00 FF 2F 00");

// One track of format 0 at 96 ticks per quarter note around the events.
Bytes onetrack(const Bytes& events) { return cat({mthd(0, 1, 96), mtrk(events)}); }

TEST(Copier, IdentityCopyKeepsFormatDivisionAndTrackOrder) {
  const Bytes input = cat({
      mthd(1, 3, 480),
      mtrk(hex("00 FF 03 01 'A'  00 FF 2F 00")),  // track names A, B, C
      mtrk(hex("00 FF 03 01 'B'  00 FF 2F 00")),
      mtrk(hex("00 FF 03 01 'C'  00 FF 2F 00")),
  });
  const Copy copy = copybytes(input);
  EXPECT_EQ(copy.result, 1);
  EXPECT_TRUE(copy.reports.empty());
  // The copier writes the track count as 0; the writer's destructor puts in
  // the 3 tracks it started.
  EXPECT_EQ(tohex(copy.output), tohex(input));
}

TEST(Copier, TrackCountIsTheNumberOfTracksWritten) {
  // The header declares 3 tracks, the file holds 2: the read stops at the
  // third, and the output counts the 2 tracks it holds.
  const Bytes input = cat({mthd(1, 3, 96), mtrk(ENDOFTRACK), mtrk(ENDOFTRACK)});
  const Copy copy = copybytes(input);
  EXPECT_EQ(copy.result, 0);
  EXPECT_EQ(tohex(copy.output), tohex(cat({mthd(1, 2, 96), mtrk(ENDOFTRACK), mtrk(ENDOFTRACK)})));
}

TEST(Copier, WithoutWriterNothingIsWrittenAndWarningsStillAppear) {
  const std::string in = tempfile(cat({
      mthd(0, 2, 96),  // format 0 with 2 tracks: "wrong midi type"
      mtrk(hex("00 90 3C 40  00 FF 2F 00")),
      mtrk(ENDOFTRACK),
  }));
  const std::string out = temppath();
  std::vector<std::string> reports;
  {
    MidiWriter writer(out.c_str());  // never handed to the copier
    TestCopier copier(in.c_str());
    EXPECT_EQ(copier.writer(), nullptr);
    EXPECT_EQ(copier.read(), 1);
    reports = copier.reports;
  }
  EXPECT_EQ(reports, std::vector<std::string>{"warning: wrong midi type"});
  EXPECT_TRUE(readfile(out).empty());
}

TEST(Copier, InitClearsTheWriterAndKeepsTheMap) {
  const std::string in = tempfile(onetrack(ENDOFTRACK));
  const std::string out = temppath();
  MidiWriter writer(out.c_str());
  TestCopier copier(in.c_str());
  copier.setwriter(&writer);
  EXPECT_EQ(copier.writer(), &writer);
  copier.clearwriter();
  EXPECT_EQ(copier.writer(), nullptr);
  copier.setwriter(&writer);
  copier.dropchannel(3);
  copier.close();
  EXPECT_EQ(copier.init(in.c_str(), nullptr, 0), 1);
  EXPECT_EQ(copier.writer(), nullptr);
  // The map survived: a note on channel 3 is still dropped.
  copier.setwriter(&writer);
  copier.header(0, 1, 96);
  copier.trackstart(1, 0, 3);
  copier.noteon(3, 60, 64);
  copier.noteon(4, 60, 64);
  copier.trackend(1);
  EXPECT_EQ(writer.midilength(), 14 + 8 + 4 + 4);  // one note and the End of Track
}

TEST(Copier, HeaderSurplusBytesAreCopiedWithTheLength) {
  const Bytes input = cat({
      hex("'MThd' 00 00 00 08"),   // header length 8
      hex("00 00  00 01  00 60"),  // format 0, 1 track, 96 ticks
      hex("AB CD"),                // 2 extra bytes
      mtrk(ENDOFTRACK),
  });
  const Copy copy = copybytes(input);
  EXPECT_EQ(copy.result, 1);
  EXPECT_EQ(tohex(copy.output), tohex(input));
}

TEST(Copier, WriterWithoutFileTakesAHeaderWithSurplusBytes) {
  // A writer made without a name takes no bytes; the header's length patch
  // must not seek into data that is not there.
  const std::string in = tempfile(cat({
      hex("'MThd' 00 00 00 08  00 00 00 01 00 60  AB CD"),  // header length 8
      mtrk(hex("00 90 3C 40  00 FF 2F 00")),
  }));
  MidiWriter writer(nullptr);
  TestCopier copier(in.c_str());
  copier.setwriter(&writer);
  EXPECT_EQ(copier.read(), 1);
  EXPECT_EQ(writer.midilength(), 0);
}

TEST(Copier, HeaderLengthPastTheEndCopiesOnlyWhatTheInputHolds) {
  // A declared header length of 10 with 2 of its 4 extra bytes in the file
  // and no track: the reader completes, and so does the copy, without an
  // "unexpected end of file" of its own.
  const Bytes input =
      hex("'MThd' 00 00 00 0A"   // header length 10
          "00 00  00 00  00 60"  // format 0, no track, 96 ticks
          "11 22");              // 2 of the 4 extra bytes
  ASSERT_EQ(readbytes(input).result, 1);
  const Copy copy = copybytes(input);
  EXPECT_EQ(copy.result, 1);
  EXPECT_TRUE(copy.reports.empty());
  EXPECT_EQ(tohex(copy.output), tohex(input));
}

// One event in, its copy out: each case is a single track whose input events
// (End of Track included) must come out as the expected events.
struct EventCase {
  const char* name;
  std::function<void(TestCopier&)> setup;  // map changes, options; may be empty
  Bytes input;
  Bytes expected;
};

TEST(Copier, EventsAreForwardedAsTheTableSays) {
  const std::vector<EventCase> cases = {
      {"dropped note leaves its ticks pending", [](TestCopier& c) { c.dropchannel(9); },
       hex("00 90 3C 64"  // note on, channel 0, at 0
           "60 99 24 64"  // note on, channel 9, at 96: dropped
           "60 C9 05"     // program change, channel 9, at 192: dropped
           "60 80 3C 40"  // note off, channel 0, at 288
           "00 FF 2F 00"),
       hex("00 90 3C 64"
           "82 20 80 3C 40"  // delta 288
           "00 FF 2F 00")},
      {"map 0 to 9 joins channel 9", [](TestCopier& c) { c.mapchannel(0, 9); },
       hex("00 90 3C 64  00 99 24 64  00 B0 07 50  00 FF 2F 00"),
       hex("00 99 3C 64  00 24 64"  // one status for both notes
           "00 B9 07 50  00 FF 2F 00")},
      {"every channel message kind is mapped", [](TestCopier& c) { c.mapchannel(2, 5); },
       hex("00 82 3C 40  00 A2 3C 10  00 B2 0A 40  00 C2 07  00 D2 20  00 E2 00 40"
           "00 B2 50 01"  // a controller without its own operation
           "00 FF 2F 00"),
       hex("00 85 3C 40  00 A5 3C 10  00 B5 0A 40  00 C5 07  00 D5 20  00 E5 00 40"
           "00 B5 50 01  00 FF 2F 00")},
      {"pitch bend range is replayed as three control changes and mapped",
       [](TestCopier& c) { c.mapchannel(0, 3); },
       hex("00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 FF 2F 00"),
       hex("00 B3 65 00  00 B3 64 00  00 B3 06 0C  00 FF 2F 00")},
      {"note off with velocity 0 after a note on takes the note-on form",
       {},
       hex("00 90 3C 64  10 80 3C 00  10 90 3E 00  00 FF 2F 00"),
       hex("00 90 3C 64  10 3C 00  10 3E 00  00 FF 2F 00")},
      {"a note byte of 128 or more keeps its status byte",
       {},
       hex("00 90 3C 40  00 90 80 40  00 90 3C 00  00 FF 2F 00"),
       hex("00 90 3C 40  00 90 80 40  00 3C 00  00 FF 2F 00")},
      {"GS reset with device 11 comes out with device 10",
       {},
       hex("00 F0 0A 41 11 42 12 40 00 7F 00 41 F7  00 FF 2F 00"),
       hex("00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 FF 2F 00")},
      {"GS exit and XG on in their stored form, an F7 packet as it stands",
       {},
       hex("00 F7 05 7E 7F 09 01 F7"                 // GM on's bytes as an F7 packet
           "00 F0 0A 41 1F 42 12 40 00 7F 7F 42 F7"  // GS exit, device 1F
           "00 F0 08 43 12 4C 00 00 7E 00 F7"        // XG on, device 12
           "00 FF 2F 00"),
       hex("00 F7 05 7E 7F 09 01 F7"
           "00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7"
           "00 F0 08 43 10 4C 00 00 7E 00 F7"
           "00 FF 2F 00")},
      {"system exclusive by its stored length as it stands, else as F0 cut after its first F7",
       {},
       hex("00 F7 03 43 12 F7"        // an F7 packet
           "00 F0 05 01 F7 02 03 F7"  // stored length 5, an F7 inside
           "00 F0 01 02 03 04 F7"     // stored length wrong: scanned to F7
           "00 FF 2F 00"),
       hex("00 F7 03 43 12 F7"
           "00 F0 05 01 F7 02 03 F7"
           "00 F0 05 01 02 03 04 F7"
           "00 FF 2F 00")},
      {"meta events are copied as they stand",
       {},
       hex("00 FF 00 02 00 07"           // sequence number 7
           "00 FF 01 04 'text'"          // text
           "00 FF 7F 03 01 02 03"        // sequencer specific
           "00 FF 21 01 02"              // port prefix 2
           "00 FF 51 03 07 A1 20"        // tempo 500000
           "00 FF 54 05 61 02 03 04 05"  // SMPTE offset, rate 3, hour 1
           "00 FF 58 04 06 03 18 08"     // time signature 6/8
           "00 FF 59 02 FD 01"           // key signature 3 flats, minor
           "00 FF 59 02 08 00"           // key signature out of range
           "00 FF 20 02 01 02"           // channel prefix of length 2
           "00 FF 2F 00"),
       hex("00 FF 00 02 00 07  00 FF 01 04 'text'  00 FF 7F 03 01 02 03  00 FF 21 01 02"
           "00 FF 51 03 07 A1 20  00 FF 54 05 61 02 03 04 05  00 FF 58 04 06 03 18 08"
           "00 FF 59 02 FD 01  00 FF 59 02 08 00  00 FF 20 02 01 02  00 FF 2F 00")},
      {"tempo events of other lengths are copied as they stand",
       {},
       // The reader takes the tempo of each from the three bytes after its
       // length field (for the shorter one one of them is the next delta).
       hex("00 FF 51 04 07 A1 20 99  00 FF 51 02 07 A1  00 FF 51 00  00 FF 2F 00"),
       hex("00 FF 51 04 07 A1 20 99  00 FF 51 02 07 A1  00 FF 51 00  00 FF 2F 00")},
      {"system common and real-time messages",
       {},
       hex("00 F2 48 01  00 F3 05  00 F6  00 F8  00 FA  00 FB  00 FC  00 FE  00 FF 2F 00"),
       hex("00 F2 48 01  00 F3 05  00 F6  00 F8  00 FA  00 FB  00 FC  00 FE  00 FF 2F 00")},
      {"channel prefix follows the map",
       [](TestCopier& c) {
         c.mapchannel(5, 2);
         c.dropchannel(6);
       },
       hex("00 FF 20 01 05  00 FF 20 01 06  00 FF 2F 00"), hex("00 FF 20 01 02  00 FF 2F 00")},
      {"channel prefix of 16 or more is copied unchanged",
       [](TestCopier& c) {
         c.dropchannel(0);
         c.mapchannel(15, 1);
       },
       hex("00 FF 20 01 10  00 FF 20 01 1F  00 FF 20 01 FF  00 FF 2F 00"),
       hex("00 FF 20 01 10  00 FF 20 01 1F  00 FF 20 01 FF  00 FF 2F 00")},
      {"time signature powers above 8 are copied byte for byte",
       {},
       hex("00 FF 58 04 04 09 18 08"  // denominator 512
           "00 FF 58 04 04 0F 18 08"  // 32768, delivered as -32768
           "00 FF 58 04 04 10 18 08"  // 2^16, delivered as 0
           "00 FF 58 04 04 FF 18 08"  // 2^255, delivered as 0
           "00 FF 2F 00"),
       hex("00 FF 58 04 04 09 18 08  00 FF 58 04 04 0F 18 08  00 FF 58 04 04 10 18 08"
           "00 FF 58 04 04 FF 18 08  00 FF 2F 00")},
      {"raw notes are copied byte for byte and not mapped",
       [](TestCopier& c) {
         c.setoptions(tonvia::RAWNOTES);
         c.mapchannel(0, 5);
       },
       hex("00 90 3C 40  00 3E 40  00 80 3C 00  00 B0 07 64  00 FF 2F 00"),
       hex("00 90 3C 40  00 3E 40  00 80 3C 00  00 B5 07 64  00 FF 2F 00")},
      {"a raw note whose first data byte is 128 or more keeps its status byte",
       [](TestCopier& c) { c.setoptions(tonvia::RAWNOTES); },
       hex("00 90 3C 40  00 90 80 40  00 90 3C 00  00 FF 2F 00"),
       hex("00 90 3C 40  00 90 80 40  00 3C 00  00 FF 2F 00")},
      {"raw meta and system events are copied byte for byte",
       [](TestCopier& c) { c.setoptions(tonvia::RAWSYSTEM | tonvia::RAWSYSEX); },
       hex("00 FF 58 04 04 1F 18 08  00 F8  00 F0 03 01 02 F7  00 FF 2F 00"),
       hex("00 FF 58 04 04 1F 18 08  00 F8  00 F0 03 01 02 F7  00 FF 2F 00")},
      {"the input's End of Track is not copied, its ticks are",
       {},
       hex("00 90 3C 40  30 FF 2F 00  10 80 3C 40"  // garbage after the End of Track
           "20 FF 2F 00"),
       hex("00 90 3C 40  40 80 3C 40  20 FF 2F 00")},
      {"a meta event running past the end of the input keeps the bytes there",
       {},
       hex("00 FF 01 40 'ab'"),  // declared 64 bytes, 2 in the file
       hex("00 FF 01 02 'ab'  00 FF 2F 00")},
      {"an End of Track running past the end of the input is not copied",
       {},
       hex("00 90 3C 40  05 FF 2F 10"),  // declared 16 bytes, none in the file
       hex("00 90 3C 40  05 FF 2F 00")},
      {"a track holding only its End of Track", {}, hex("20 FF 2F 00"), hex("20 FF 2F 00")},
      {"End of Track with a delta of 128 or more",
       {},
       hex("81 00 FF 2F 00"),
       hex("81 00 FF 2F 00")},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Copy copy = copybytes(onetrack(c.input), c.setup);
    EXPECT_EQ(copy.result, 1);
    EXPECT_EQ(tohex(copy.output), tohex(onetrack(c.expected)));
  }
}

TEST(Copier, CopiedNotesWithHighBytesReadBackAsTheOriginal) {
  // The note of 128 must not lose its status under running status, or the
  // copy would decode as different messages.
  const Bytes input = onetrack(hex("00 90 3C 40  00 90 80 40  00 80 80 00  00 FF 2F 00"));
  const Copy copy = copybytes(input);
  EXPECT_EQ(readbytes(copy.output).text(), readbytes(input).text());
}

TEST(Copier, LongEventsAreCopiedFromTheFile) {
  // 10000 data bytes do not fit the 8192-byte window: the reader hands them
  // over by file position, and the writer copies them from the input file.
  Bytes data(10000, 0x11);
  data.back() = 0xF7;
  const Bytes sysex = cat({hex("00 F0"), var(10000), data});
  const Bytes text = cat({hex("00 FF 05"), var(9000), Bytes(9000, 'x')});
  const Bytes input = onetrack(cat({sysex, text, ENDOFTRACK}));
  const Copy copy = copybytes(input);
  EXPECT_EQ(copy.result, 1);
  EXPECT_EQ(copy.output, input);
}

// A tempo event of another length than 3 bytes, too long for the window in
// one read and held whole in the next: both copies keep it as it stands, so
// a copy copies again to the same bytes whatever the window.
TEST(Copier, LongTempoEventCopiesTheSameWhateverTheWindow) {
  const Bytes tempo = cat({hex("00 FF 51"), var(15000), hex("07 A1 20"), Bytes(14997, 0x55)});
  // Over 32767 bytes in all, so that even a whole read goes through the window.
  const Bytes input = onetrack(cat({tempo, hex("00 FF 01"), var(20000), Bytes(20000, 't'),
                                    hex("00 90 3C 40"), ENDOFTRACK}));
  auto copywhole = [](const Bytes& bytes) {
    const std::string in = tempfile(bytes);
    const std::string out = temppath();
    {
      MidiWriter writer(out.c_str());
      MidiCopier copier(in.c_str(), nullptr, tonvia::READWHOLE);
      copier.setwriter(&writer);
      EXPECT_EQ(copier.read(), 1);
    }
    return readfile(out);
  };
  const Bytes first = copywhole(input);
  EXPECT_EQ(first, input);
  // Without the text the copy is held whole: the tempo event fits a callback.
  const Bytes shorter = onetrack(cat({tempo, hex("00 90 3C 40"), ENDOFTRACK}));
  ASSERT_LT(shorter.size(), 32768u);
  EXPECT_EQ(copywhole(shorter), shorter);
}

// The same with the window's end falling anywhere in the event: between its
// length field and its data the window moves on, and the copy still keeps
// the event whole.
TEST(Copier, TempoEventOfAnotherLengthAcrossTheWindowsEnd) {
  for (uint32_t pad = 8150; pad < 8200; ++pad) {
    const Bytes input = onetrack(cat({hex("00 FF 01"), var(pad), Bytes(pad, 't'), hex("00 FF 51"),
                                      var(200), hex("07 A1 20"), Bytes(197, 0x33), ENDOFTRACK}));
    const Copy copy = copybytes(input);
    EXPECT_EQ(copy.result, 1) << pad;
    EXPECT_EQ(copy.output, input) << pad;
  }
}

TEST(Copier, LargePauseKeepsEveryEventAtItsTick) {
  // The pauses of 2^24 ticks and of the largest delta a file can hold.
  const Bytes input = cat({
      mthd(1, 2, 96),
      mtrk(hex("00 90 3C 40"
               "88 80 80 00 80 3C 40"  // delta 2^24
               "FF FF FF 7F 90 3E 40"  // delta 0x0FFFFFFF
               "00 FF 2F 00")),
      mtrk(hex("10 91 3C 40  00 FF 2F 00")),
  });
  const Copy copy = copybytes(input);
  EXPECT_EQ(copy.result, 1);
  EXPECT_EQ(copy.reports, std::vector<std::string>(2, "warning: Unrealistic large pause found"));
  EXPECT_EQ(tohex(copy.output), tohex(input));
}

TEST(Copier, DividedMessagesAndEscapesAreCopiedAsTheyStand) {
  // Packets in memory and, larger than the window, left in the file; each
  // copied with its status, length and bytes at its tick, decoded or raw.
  const Bytes big(9000, 0x22);
  const Bytes input = cat({
      mthd(1, 2, 96),
      mtrk(cat({hex("00 F0 03 43 10 4C"  // a message in three packets
                    "10 F7 02 00 00"
                    "10 F7 01 F7"
                    "00 F7 03 90 3C 40"  // an escape
                    "05 F7 00"           // an empty one
                    "00 F0"),
                var(9000), big, hex("07 F7"), var(9000), big,
                hex("00 F7 02 01 F7  00 90 3C 40  00 FF 2F 00")})),
      mtrk(hex("00 F7 02 F8 FA  00 FF 2F 00")),
  });
  for (int options : {0, int{tonvia::RAWSYSEX}, tonvia::RAWSYSEX | tonvia::RAWSYSTEM}) {
    SCOPED_TRACE(options);
    const Copy copy =
        copybytes(input, [&](TestCopier& c) { c.setoptions(static_cast<uint16_t>(options)); });
    EXPECT_EQ(copy.result, 1);
    EXPECT_TRUE(copy.reports.empty());
    EXPECT_EQ(tohex(copy.output), tohex(input));
  }
}

TEST(Copier, MessageFoundByTheSearchKeepsADataByteF0) {
  // Length fields that do not frame the data: the reader delivers the bytes
  // behind the status up to the first F7, and those starting with F0 are
  // data, not the message's status. In memory and larger than the window,
  // decoded or raw.
  const Bytes big(9000, 0x11);
  const Bytes input = onetrack(cat({hex("00 F0 F0 F0 01 F7"    // length field F0 F0 01: too long
                                        "00 F0 F0 F0 F0 F0"),  // no end within four bytes
                                    big, hex("F7"), ENDOFTRACK}));
  const Bytes expected = onetrack(cat({hex("00 F0 04 F0 F0 01 F7  00 F0"), var(9005),
                                       hex("F0 F0 F0 F0"), big, hex("F7"), ENDOFTRACK}));
  for (int options : {0, int{tonvia::RAWSYSEX}, tonvia::RAWSYSEX | tonvia::RAWSYSTEM}) {
    SCOPED_TRACE(options);
    const Copy copy =
        copybytes(input, [&](TestCopier& c) { c.setoptions(static_cast<uint16_t>(options)); });
    EXPECT_EQ(copy.result, 1);
    EXPECT_EQ(tohex(copy.output), tohex(expected));
  }
}

TEST(Copier, ChunksOfOtherTypesAreLeftOut) {
  const Bytes track1 = mtrk(hex("00 90 3C 40  00 FF 2F 00"));
  const Bytes track2 = mtrk(hex("00 91 3C 40  00 FF 2F 00"));
  const Copy copy = copybytes(cat({mthd(1, 2, 96), hex("'XFIH' 00 00 00 02  01 02"), track1,
                                   hex("'cue ' 00 00 00 00"), track2}));
  EXPECT_EQ(copy.result, 1);
  EXPECT_TRUE(copy.reports.empty());
  EXPECT_EQ(tohex(copy.output), tohex(cat({mthd(1, 2, 96), track1, track2})));
}

TEST(Copier, ReadErrorKeepsWhatWasForwarded) {
  // F4 is no event: the read stops there; the copy holds the note before it
  // and the writer ends the track.
  const Copy copy = copybytes(onetrack(hex("00 90 3C 40  10 F4  00 FF 2F 00")));
  EXPECT_EQ(copy.result, 0);
  EXPECT_EQ(copy.reports, std::vector<std::string>{"error: unexpected command byte F4"});
  EXPECT_EQ(tohex(copy.output), tohex(onetrack(hex("00 90 3C 40  10 FF 2F 00"))));
}

TEST(Copier, TimeSignatureCalledDirectlyWithDenominatorZero) {
  // Not from the decoder: the stored power cannot be found, and 16 is
  // written, which reads back as the same denominator 0.
  const std::string in = tempfile(onetrack(ENDOFTRACK));
  const std::string out = temppath();
  {
    MidiWriter writer(out.c_str());
    TestCopier copier(in.c_str());
    copier.setwriter(&writer);
    copier.header(0, 1, 96);
    copier.trackstart(1, 0, -1);
    copier.timesignature(3, 0, 24, 8);
    copier.timesignature(3, 1024, 24, 8);
    copier.trackend(1);
  }
  EXPECT_EQ(tohex(readfile(out)),
            tohex(onetrack(hex("00 FF 58 04 03 10 18 08  00 FF 58 04 03 0A 18 08  00 FF 2F 00"))));
}

using CopierDeathTest = ::testing::Test;

TEST(CopierDeathTest, ChannelMapPreconditions) {
  struct Case {
    const char* name;
    std::function<void(MidiCopier&)> call;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"map from 16", [](MidiCopier& c) { c.mapchannel(16, 0); },
       "Assertion failed: channel >= 0 && channel < 16, file TONVIA"},
      {"map from -1", [](MidiCopier& c) { c.mapchannel(-1, 0); },
       "Assertion failed: channel >= 0 && channel < 16, file TONVIA"},
      {"map to 16", [](MidiCopier& c) { c.mapchannel(0, 16); },
       "Assertion failed: newchannel >= 0 && newchannel < 16, file TONVIA"},
      {"map to -1", [](MidiCopier& c) { c.mapchannel(0, -1); },
       "Assertion failed: newchannel >= 0 && newchannel < 16, file TONVIA"},
      {"both out of range: channel first", [](MidiCopier& c) { c.mapchannel(20, 20); },
       "Assertion failed: channel >= 0 && channel < 16, file TONVIA"},
      {"drop 16", [](MidiCopier& c) { c.dropchannel(16); },
       "Assertion failed: channel >= 0 && channel < 16, file TONVIA"},
      {"drop -1", [](MidiCopier& c) { c.dropchannel(-1); },
       "Assertion failed: channel >= 0 && channel < 16, file TONVIA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiCopier copier(nullptr);
    EXPECT_DEATH(c.call(copier), c.message);
  }
}

}  // namespace
}  // namespace testing_tonvia
