// The reader's frame: the order of a whole read, progress, and the input
// primitives with their reports.
#include <gtest/gtest.h>

#include "bytes.h"
#include "reader_cases.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

TEST(ReaderFrame, WholeReadInOrder) {
  const ReadCase cases[] = {
      {"no track declared", mthd(1, 0, 96), 1, {"header 1 0 96", "progress 100", "endoffile"}},
      {"two tracks",
       cat({mthd(1, 2, 96),
            mtrk(hex("00 FF 2F 00")),                 // at 14, events at 22
            mtrk(hex("00 91 3C 40  10 FF 2F 00"))}),  // at 26, events at 34 and 38 of 42
       1,
       {"header 1 2 96", "trackstart 1 4 -1", "progress 52", "deltatime 0", "endoftrack",
        "trackend 1", "trackstart 2 8 1", "progress 80", "deltatime 0", "noteon 1 60 64",
        "progress 90", "deltatime 16", "endoftrack", "trackend 2", "progress 100", "endoffile"}},
      {"more chunks than declared: no 100 percent",
       cat({mthd(1, 1, 96), mtrk(hex("00 FF 2F 00")), mtrk(hex("00 FF 2F 00"))}),
       1,
       {"header 1 1 96", "trackstart 1 4 -1", "progress 57", "deltatime 0", "endoftrack",
        "trackend 1", "endoffile"}},
      {"last track cut between two events",
       cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 08  00 90 3C 40")}),
       0,
       {"header 0 1 96", "trackstart 1 8 0", "progress 84", "deltatime 0", "noteon 0 60 64",
        "progress 100", "error: unexpected end of file", "error: unexpected end of file",
        "deltatime 0"}},
  };
  for (const ReadCase& c : cases) checkread(c, true);
}

TEST(ReaderFrame, FieldsAfterConstruction) {
  // A derived init() is not reached from the constructor: MidiReader's own
  // initialisation opens the file.
  struct Counting : Recorder {
    explicit Counting(const char* name) : Recorder(name) {}
    int16_t init(const char* filename, FILE* file, uint8_t mode) override {
      ++calls;
      return Recorder::init(filename, file, mode);
    }
    int calls = 0;
  };
  std::string path = tempfile(mthd(0, 0, 96));
  Counting reader(path.c_str());
  EXPECT_EQ(reader.calls, 0);
  EXPECT_NE(reader.file(), nullptr);
  EXPECT_EQ(reader.options_, 0);
  EXPECT_EQ(reader.channel_, -1);
  EXPECT_EQ(reader.pos_, 0);
  EXPECT_EQ(reader.tempo_, 0);

  Recorder missing("/nonexistent/folder/file.mid");
  EXPECT_EQ(missing.file(), nullptr);
  EXPECT_EQ(missing.read(), 0);
  EXPECT_TRUE(missing.log.empty());
}

TEST(ReaderFrame, ProgressCountsDataPositions) {
  // 60 bytes of other data before the header: percentages are of the whole
  // file, and 100 is reported at the end even when already reached.
  Bytes file = cat({Bytes(60, 0x55), mthd(0, 1, 96), mtrk(hex("00 C0 05  00 FF 2F 00"))});
  // length 60 + 14 + 8 + 7 = 89; events at 82 and 85
  Reading reading = readbytes(file);
  EXPECT_EQ(reading.result, 1);
  EXPECT_EQ(reading.log, (Lines{"header 0 1 96", "trackstart 1 7 0", "progress 92", "deltatime 0",
                                "programchange 0 5", "progress 95", "deltatime 0", "endoftrack",
                                "trackend 1", "progress 100", "endoffile"}));
}

TEST(ReaderInput, VariableLengthQuantities) {
  struct Case {
    const char* bytes;
    int32_t value;
    uint8_t varlength;
    int32_t pos;  // after the read
  };
  const Case cases[] = {
      {"00", 0, 1, 1},
      {"7F", 127, 1, 1},
      {"81 00", 128, 2, 2},
      {"FF FF FF 7F", 0x0FFFFFFF, 4, 4},
      {"81 80 80 80 00", 0x00200000, 4, 4},  // stops after four bytes
      {"FF FF FF FF FF", 0x0FFFFFFF, 4, 4},
  };
  for (const Case& c : cases) {
    auto reader = openbytes(hex(c.bytes));
    EXPECT_EQ(reader->readvar(), c.value) << c.bytes;
    EXPECT_EQ(reader->varlength_, c.varlength) << c.bytes;
    EXPECT_EQ(reader->pos_, c.pos) << c.bytes;
    EXPECT_TRUE(reader->log.empty()) << c.bytes;
  }
  // The data end inside the quantity: reported by take() and by readvar().
  auto reader = openbytes(hex("81 82"));
  EXPECT_EQ(reader->readvar(), 0);
  EXPECT_TRUE(reader->abort_);
  EXPECT_EQ(reader->log, (Lines{"error: unexpected end of file", "error: unexpected end of file"}));
}

TEST(ReaderInput, NumbersAndPositions) {
  auto reader = openbytes(hex("80 00  FF FF FF FF  12 34 56  01"));
  EXPECT_EQ(reader->read16(), -32768);
  EXPECT_EQ(reader->read32(), -1);
  EXPECT_EQ(reader->read24(), 0x123456);
  EXPECT_EQ(reader->pos_, 9);
  reader->seek(-1);
  EXPECT_EQ(reader->pos_, 9);
  EXPECT_EQ(reader->skip(2), 0);  // one byte more than is left
  EXPECT_EQ(reader->skip(-1), 0);
  EXPECT_EQ(reader->pos_, 9);
  EXPECT_EQ(reader->skip(1), 1);  // exactly to the end
  EXPECT_EQ(reader->pos_, 10);
  EXPECT_TRUE(reader->log.empty());
  EXPECT_FALSE(reader->abort_);

  // Past the end every number reads as 0 with one report each.
  EXPECT_EQ(reader->read16(), 0);
  EXPECT_EQ(reader->read24(), 0);
  EXPECT_EQ(reader->read32(), 0);
  EXPECT_EQ(reader->readbyte(), -1);
  EXPECT_EQ(reader->pos_, 10);
  EXPECT_EQ(reader->log.size(), 4u);
  EXPECT_TRUE(reader->abort_);
  EXPECT_TRUE(reader->trackend_);
}

TEST(ReaderInput, TakeReportsWhyBytesAreMissing) {
  Bytes big(9000, 0);
  {
    auto reader = openbytes(big);
    EXPECT_EQ(reader->take(8193), nullptr);  // longer than the 8192-byte window
    EXPECT_EQ(reader->log, (Lines{"warning: midi event larger than internal bufsize ignored"}));
    EXPECT_FALSE(reader->abort_);
    EXPECT_FALSE(reader->trackend_);
    EXPECT_NE(reader->take(8192), nullptr);
    EXPECT_EQ(reader->pos_, 8192);
    EXPECT_EQ(reader->take(809), nullptr);
    EXPECT_EQ(reader->log.back(), "error: unexpected end of file");
    EXPECT_TRUE(reader->abort_);
    EXPECT_EQ(reader->pos_, 8192);
    EXPECT_NE(reader->take(808), nullptr);
  }
  {
    // A stream without a buffer.
    auto reader = openbytes(big);
    reader->close();
    reader->bufsize_ = 0;
    EXPECT_EQ(reader->take(1), nullptr);
    EXPECT_EQ(reader->log, (Lines{"error: out of memory"}));
    EXPECT_FALSE(reader->abort_);
  }
  {
    auto reader = openbytes(hex("01 02"));
    EXPECT_EQ(reader->take(0), reader->peek(0));  // no report for nothing
    EXPECT_TRUE(reader->log.empty());
  }
}

TEST(ReaderInput, SetChannelChecksItsArgument) {
  auto reader = openbytes(mthd(0, 0, 96));
  reader->setchannel(15);
  EXPECT_EQ(reader->channel_, 15);
  reader->setchannel(-1);
  EXPECT_EQ(reader->channel_, -1);
  EXPECT_DEATH(reader->setchannel(16),
               "Assertion failed: channel >= -1 && channel <= 15, file TONVIA, line [0-9]+");
  EXPECT_DEATH(reader->setchannel(-2), "Assertion failed: channel >= -1 && channel <= 15");
}

}  // namespace
}  // namespace testing_tonvia
