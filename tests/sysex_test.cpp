// System-exclusive utilities: stored messages, matching, both length forms.
#include "tonvia/sysex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bytes.h"

using namespace testing_tonvia;

namespace {

// A heap copy of exactly the given bytes, so the address sanitizer catches a
// look at any byte past them.
std::unique_ptr<uint8_t[]> exact(const Bytes& bytes) {
  // An empty message still gets a one-byte block, so get() points at real storage in the "empty
  // message" case too.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
  // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// The stored arrays carry no leading F0 but do end in F7. In the two GS messages the byte before
// F7 is a checksum over the address and data: 40+00+7F+00 is BF, its low seven bits are 3F, and
// 80-3F gives 41. A changed data byte therefore needs a new checksum, as 7F 7F 42 shows.
TEST(Sysex, StoredMessages) {
  EXPECT_EQ(tohex(Bytes(tonvia::GMON, tonvia::GMON + 5)), "7E 7F 09 01 F7");
  EXPECT_EQ(tohex(Bytes(tonvia::GSRESET, tonvia::GSRESET + 10)), "41 10 42 12 40 00 7F 00 41 F7");
  EXPECT_EQ(tohex(Bytes(tonvia::GSEXIT, tonvia::GSEXIT + 10)), "41 10 42 12 40 00 7F 7F 42 F7");
  EXPECT_EQ(tohex(Bytes(tonvia::XGON, tonvia::XGON + 8)), "43 10 4C 00 00 7E 00 F7");
}

TEST(Sysex, Match) {
  struct Case {
    const char* name;
    const uint8_t* pattern;
    const char* message;
    int16_t expected;
  };
  // For the GS and XG patterns the second byte matches by its high half: 17 and 1F pass for a
  // stored 10, 0F and 20 do not. GM on gets no such leeway, so 7E in place of 7F fails. Length
  // counts as well: a missing F7 or a byte after it gives 0.
  const Case cases[] = {
      {"GM on", tonvia::GMON, "7E 7F 09 01 F7", 1},
      {"GM on with device 10", tonvia::GMON, "7E 10 09 01 F7", 0},
      {"GS reset", tonvia::GSRESET, "41 10 42 12 40 00 7F 00 41 F7", 1},
      {"GS reset device 17", tonvia::GSRESET, "41 17 42 12 40 00 7F 00 41 F7", 1},
      {"GS reset device 1F", tonvia::GSRESET, "41 1F 42 12 40 00 7F 00 41 F7", 1},
      {"GS reset device 20", tonvia::GSRESET, "41 20 42 12 40 00 7F 00 41 F7", 0},
      {"GS reset device 0F", tonvia::GSRESET, "41 0F 42 12 40 00 7F 00 41 F7", 0},
      {"GS exit is no GS reset", tonvia::GSRESET, "41 10 42 12 40 00 7F 7F 42 F7", 0},
      {"GS exit", tonvia::GSEXIT, "41 10 42 12 40 00 7F 7F 42 F7", 1},
      {"XG on device 12", tonvia::XGON, "43 12 4C 00 00 7E 00 F7", 1},
      {"XG on with an extra byte", tonvia::XGON, "43 10 4C 00 00 7E 00 00 F7", 0},
      {"XG on followed by a byte", tonvia::XGON, "43 10 4C 00 00 7E 00 F7 00", 0},
      {"XG on without its F7", tonvia::XGON, "43 10 4C 00 00 7E 00", 0},
      {"GM on cut short", tonvia::GMON, "7E 7F", 0},
      {"empty message", tonvia::GMON, "", 0},
      {"only the device number differs in its low bits", tonvia::GMON, "7E 7E 09 01 F7", 0},
  };
  for (const Case& c : cases) {
    Bytes message = hex(c.message);
    auto copy = exact(message);
    EXPECT_EQ(tonvia::sysexmatch(c.pattern, copy.get(), static_cast<uint16_t>(message.size())),
              c.expected)
        << c.name;
  }
}

TEST(Sysex, MatchStepsOverPatternStart) {
  // Only the pattern's F0 is stepped over, not the message's.
  Bytes pattern = hex("F0 7E 7F 09 01 F7");
  Bytes message = hex("7E 7F 09 01 F7");
  EXPECT_EQ(tonvia::sysexmatch(pattern.data(), message.data(), 5), 1);
  // Here the message keeps its F0, which then meets the pattern's 7E, so equal bytes on both sides
  // still give 0.
  EXPECT_EQ(tonvia::sysexmatch(pattern.data(), pattern.data(), 6), 0);
}

TEST(Sysex, LengthInMemory) {
  struct Case {
    const char* name;
    int16_t limit;
    const char* message;
    int16_t expected;
  };
  // The result counts the F7 but not a leading F0, though that F0 uses up one of the limit: 6
  // becomes 5. Since limit 0 means unlimited, F0 with limit 1 scans on to the F7 and gives 3.
  const Case cases[] = {
      {"no limit", 0, "7E 7F 09 01 F7", 5},
      {"leading F0 lowers the limit", 6, "F0 7E 7F 09 01 F7", 5},
      {"no F7 within the limit", 3, "7E 7F 09 01", 3},
      {"data end at the limit", 3, "01 02 03", 3},
      {"F7 as the last byte within the limit", 3, "01 02 F7", 3},
      {"F7 just past the limit is not looked at", 2, "01 02", 2},
      {"stops at the first F7", 0, "01 F7 02 F7", 2},
      {"lone F7", 0, "F7", 1},
      {"F0 and no limit", 0, "F0 01 F7", 2},
      {"F0 with limit 1 leaves no limit", 1, "F0 01 02 F7", 3},
  };
  for (const Case& c : cases) {
    // The block ends with the message, so the sanitizer reports a scan that goes past the limit in
    // cases such as "01 02" with limit 2.
    auto copy = exact(hex(c.message));
    EXPECT_EQ(tonvia::sysexlength(c.limit, copy.get()), c.expected) << c.name;
  }
  EXPECT_EQ(tonvia::sysexlength(0, tonvia::GMON), 5);
  EXPECT_EQ(tonvia::sysexlength(0, tonvia::GSRESET), 10);
  EXPECT_EQ(tonvia::sysexlength(0, tonvia::GSEXIT), 10);
  EXPECT_EQ(tonvia::sysexlength(0, tonvia::XGON), 8);
}

TEST(Sysex, LengthInMemoryWithoutLimitFits16Bits) {
  Bytes message(40000, 0x01);
  // With no F7 in 40000 bytes, the count stops at 32767 instead of wrapping to a negative number.
  EXPECT_EQ(tonvia::sysexlength(0, message.data()), INT16_MAX);
  // Index 32765 makes the F7 byte number 32766, one below the cap, so the result can only come
  // from finding it.
  message[32765] = 0xF7;
  EXPECT_EQ(tonvia::sysexlength(0, message.data()), 32766);
}

TEST(Sysex, LengthInFile) {
  struct Case {
    const char* name;
    const char* contents;
    int32_t position;
    int32_t limit;
    int32_t expected;
  };
  // Unlike in memory, limit 0 here means no bytes before the F7, yet an F7 standing right after
  // the limit is still counted: limit 2 on "01 02 F7" gives 3. A file that ends early, or a
  // position outside it, does not shorten the result: the limit comes back, less one for an F0
  // stepped over.
  const Case cases[] = {
      {"F0 stepped over", "00 F0 01 02 F7 00", 1, 10, 3},
      {"without F0", "01 02 F7", 0, 10, 3},
      {"limit 0 scans nothing", "01 F7", 0, 0, 0},
      {"limit 0 on F7", "F7", 0, 0, 1},
      {"limit 0 after F0", "F0 01 F7", 0, 0, 0},
      {"no F7 within the limit", "01 02 03 04", 0, 2, 2},
      {"F7 right after the limit counts", "01 02 F7", 0, 2, 3},
      {"file ends first", "01 02", 0, 10, 10},
      {"file ends after F0", "F0", 0, 10, 9},
      {"position past the end", "01", 5, 4, 4},
      {"negative position", "F7", -1, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tempfile(hex(c.contents));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fgetc(f), hex(c.contents)[0]);  // somewhere else than the message
    long before = std::ftell(f);
    EXPECT_EQ(tonvia::sysexlength(f, c.position, c.limit), c.expected);
    // One byte was read above, so the offset must be 1 again, even after a scan that met the end
    // of the file or was given a negative position.
    EXPECT_EQ(std::ftell(f), before);
    std::fclose(f);
  }
}

}  // namespace
