// The header chunk: where "MThd" is found, what is accepted, what each
// failure reports; and positioning at a track.
#include <cstring>
#include <gtest/gtest.h>

#include "bytes.h"
#include "reader_cases.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

// The shortest complete track: an 8-byte chunk head and a single End of Track event of 4 bytes at
// delta time 0. Several offsets below count on its 12 bytes.
const Bytes ENDTRACK = mtrk(hex("00 FF 2F 00"));

// The checks run in a fixed order: tag, chunk length, format, then the remaining fields. A number
// cut short reads as 0, so data ending inside the length give two reports: the end of the data,
// then a length of 0 refused like the 5. Data ending after the format still reach the header
// callback, with zeros for the two absent fields and one report for each. FFFFFFFF is accepted, so
// the length must be compared as unsigned; as a signed -1 it would fall below the minimum of 6.
TEST(ReaderHeader, AcceptedAndRefusedHeaders) {
  // clang-format off
  const ReadCase cases[] = {
      {"empty file", {}, 0, {"error: missing midi header MThd"}},
      {"three bytes", hex("'MTh'"), 0, {"error: missing midi header MThd"}},
      {"no tag at all", Bytes(200, 0x4D), 0, {"error: missing midi header MThd"}},
      {"length 5", hex("'MThd' 00 00 00 05  00 00 00 01 00 60"), 0, {"error: illegal midi header"}},
      {"format 3", cat({mthd(3, 1, 96), ENDTRACK}), 0, {"error: invalid midi version"}},
      {"format read as negative", cat({mthd(0x8000, 1, 96), ENDTRACK}), 0,
       {"error: invalid midi version"}},
      {"format 0 with two tracks",
       cat({mthd(0, 2, 96), ENDTRACK, ENDTRACK}),
       1,
       {"warning: wrong midi type", "header 0 2 96", "trackstart 1 4 -1", "deltatime 0",
        "endoftrack", "trackend 1", "trackstart 2 4 -1", "deltatime 0", "endoftrack",
        "trackend 2", "endoffile"}},
      {"data end after the format",
       hex("'MThd' 00 00 00 06  00 01"),
       0,
       {"error: unexpected end of file", "error: unexpected end of file", "header 1 0 0"}},
      {"data end inside the length",
       hex("'MThd' 00 00"),
       0,
       {"error: unexpected end of file", "error: illegal midi header"}},
      {"length 8: two extra bytes skipped",
       cat({hex("'MThd' 00 00 00 08  00 00 00 01 00 60  AA BB"), ENDTRACK}),
       1,
       {"header 0 1 96", "trackstart 1 4 -1", "deltatime 0", "endoftrack", "trackend 1",
        "endoffile"}},
      {"length past the end of the data",
       cat({hex("'MThd' 00 00 00 20  00 00 00 01 00 60"), ENDTRACK}),
       0,
       {"header 0 1 96", "error: unexpected end of file", "error: missing midi track MTrk"}},
      {"length FFFFFFFF",
       cat({hex("'MThd' FF FF FF FF  00 00 00 01 00 60"), ENDTRACK}),
       0,
       {"header 0 1 96", "error: unexpected end of file", "error: missing midi track MTrk"}},
      {"length FFFFFFFF and no track", hex("'MThd' FF FF FF FF  00 01 00 00 00 60"), 1,
       {"header 1 0 96", "endoffile"}},
      {"track count 32768, negative in the callback, one track held",
       cat({mthd(1, 0x8000, 96), ENDTRACK}), 0,
       {"header 1 -32768 96", "trackstart 1 4 -1", "deltatime 0", "endoftrack", "trackend 1",
        "error: unexpected end of file", "error: missing midi track MTrk"}},
      {"division with the top bit set is stored as read", mthd(1, 0, 0xE728), 1,
       {"header 1 0 -6360", "endoffile"}},
  };
  // clang-format on
  for (const ReadCase& c : cases) checkread(c, false);
}

TEST(ReaderHeader, FieldsSetByTheHeader) {
  auto reader = openbytes(cat({mthd(1, 1, 480), ENDTRACK}));
  EXPECT_EQ(reader->readheader(), 1);
  EXPECT_EQ(reader->format_, 1);
  EXPECT_EQ(reader->ntracks_, 1);
  EXPECT_EQ(reader->unitsperbeat_, 480);
  // The division times 1000: 480 * 1000 = 480000.
  EXPECT_EQ(reader->timedivisor_, 480000);
  // No tempo event has been read yet, so this is MIDI's default of 500000 microseconds per quarter
  // note, 120 beats per minute.
  EXPECT_EQ(reader->tempo_, 500000);
  EXPECT_EQ(reader->chunklength_, 6u);
  // The chunk starts at its tag, not at its data, which begin at offset 8.
  EXPECT_EQ(reader->chunkstart_, 0);
  EXPECT_EQ(reader->pos_, 14);

  // A failed format check leaves the bad value and reads no further field.
  auto bad = openbytes(cat({mthd(7, 3, 96), ENDTRACK}));
  EXPECT_EQ(bad->readheader(), 0);
  EXPECT_EQ(bad->format_, 7);
  EXPECT_EQ(bad->ntracks_, 0);
  // Tag 4, length 4 and format 2 make 10 bytes; the track count of 3 that follows is not consumed,
  // so ntracks_ keeps 0.
  EXPECT_EQ(bad->pos_, 10);
}

// All four bytes of the tag must lie inside the window: from 8188 they end at 8192 and fit, from
// 8189 they would need one byte more.
TEST(ReaderHeader, TagSearchedInTheFirstWindow) {
  struct Case {
    const char* name;
    size_t junk;  // bytes before the tag
    uint8_t mode;
    // Offset of the tag, or -1 when the search fails.
    int32_t found;
    // Must not be empty, since its length is the divisor when the junk is filled.
    const char* fill = " ";  // the junk, repeated
  };
  const Case cases[] = {
      {"at 128", 128, tonvia::READWINDOW, 128},
      {"last offset of the 8192-byte window", 8188, tonvia::READWINDOW, 8188},
      {"one past the first window", 8189, tonvia::READWINDOW, -1},
      {"whole file buffered", 20000, tonvia::READWHOLE, 20000},
      // Every 'M' before the tag starts a tag that is not one, the last
      // right before it ("MMThd").
      {"after tags cut short", 301, tonvia::READWINDOW, 301, "MThM"},
      {"after tags cut short at the window's end", 8188, tonvia::READWINDOW, 8188, "MThM"},
  };
  for (const Case& c : cases) {
    Bytes junk(c.junk);
    const size_t period = std::strlen(c.fill);
    // With "MThM" both junk lengths end on an 'M': the last index 300 falls on fill[0], and 8187
    // on fill[3]. A search that skips ahead after a partial match would miss the real tag there.
    for (size_t k = 0; k < c.junk; ++k) junk[k] = static_cast<uint8_t>(c.fill[k % period]);
    Bytes file = cat({junk, mthd(0, 1, 96), ENDTRACK});
    auto reader = openbytes(file, c.mode);
    EXPECT_EQ(reader->findheader(), c.found) << c.name;
    // A successful search stops on the tag, not behind it; a failed one leaves the position at 0.
    EXPECT_EQ(reader->pos_, c.found < 0 ? 0 : c.found) << c.name;
    // A fresh reader does a whole read, to show that read() depends on the same search and its
    // limit.
    Reading reading = readbytes(file, 0, c.mode, false);
    EXPECT_EQ(reading.result, c.found < 0 ? 0 : 1) << c.name;
  }
}

TEST(ReaderHeader, HeaderAfterOtherDataGivesDataPositions) {
  // 128 + 14 + 8 puts the first event at 150, and the next track's 12 bytes later at 162.
  // Percentages are cut, not rounded: 16200 / 166 = 97.59 gives 97.
  Bytes file = cat({Bytes(128, 0), mthd(1, 2, 96), ENDTRACK, ENDTRACK});
  Reading reading = readbytes(file);
  EXPECT_EQ(reading.result, 1);
  // Events at 150 and 162 of 166 bytes.
  EXPECT_EQ(reading.log,
            (Lines{"header 1 2 96", "trackstart 1 4 -1", "progress 90", "deltatime 0", "endoftrack",
                   "trackend 1", "trackstart 2 4 -1", "progress 97", "deltatime 0", "endoftrack",
                   "trackend 2", "progress 100", "endoffile"}));
}

TEST(ReaderHeader, SeekTrack) {
  Bytes file =
      cat({Bytes(5, 0), mthd(1, 3, 120), mtrk(hex("00 90 3C 40 00 FF 2F 00")), ENDTRACK, ENDTRACK});
  auto reader = openbytes(file);
  // Tracks count from 1, so with three declared both 0 and 4 are out of range.
  EXPECT_EQ(reader->seektrack(0), -1);
  EXPECT_EQ(reader->seektrack(4), -1);
  // The result is the offset of the track's tag: 5 bytes of junk and 14 of header.
  EXPECT_EQ(reader->seektrack(1), 19);
  // Nothing has read the header before, so seektrack() does so itself and sets the timing fields,
  // yet makes no header callback: the log is still empty below.
  EXPECT_EQ(reader->unitsperbeat_, 120);
  EXPECT_EQ(reader->timedivisor_, 120000);
  // Track 1 takes 8 + 8 = 16 bytes and track 2 takes 12, so track 3 starts at 47.
  EXPECT_EQ(reader->seektrack(3), 19 + 16 + 12);
  EXPECT_EQ(reader->eventstart_, 47);
  EXPECT_TRUE(reader->log.empty());
  // A following readtrack() reads that track.
  EXPECT_EQ(reader->readtrack(3), 1);
  // The event lies at 47 + 8 = 55 of 59 bytes, hence 93 percent.
  EXPECT_EQ(reader->log,
            (Lines{"trackstart 3 4 -1", "progress 93", "deltatime 0", "endoftrack", "trackend 3"}));
  // No header: -1.
  auto noheader = openbytes(Bytes(40, 1));
  EXPECT_EQ(noheader->seektrack(1), -1);
  // A chunk of another type on the way is passed over; one whose tag is no
  // text is no chunk: -1.
  auto other = openbytes(cat({mthd(1, 2, 96), hex("'XFIH' 00 00 00 00"), ENDTRACK,
                              hex("'cue ' 00 00 00 01 00"), ENDTRACK}));
  // The foreign chunk has no data, so only its 8-byte head is passed: 14 + 8 = 22.
  EXPECT_EQ(other->seektrack(1), 22);
  // The 9 is the second foreign chunk, a head of 8 and one data byte. Chunks of other types do not
  // count as tracks.
  EXPECT_EQ(other->seektrack(2), static_cast<int32_t>(22 + ENDTRACK.size() + 9));
  auto binary = openbytes(cat({mthd(1, 2, 96), hex("'XFI' 00  00 00 00 00"), ENDTRACK}));
  EXPECT_EQ(binary->seektrack(2), -1);
}

}  // namespace
}  // namespace testing_tonvia
