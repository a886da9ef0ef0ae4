// System-exclusive messages as bytes: the stored reset messages, matching
// a received message against one, measuring a message up to its F7.
#include "tonvia/sysex.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

namespace tonvia {

namespace {

constexpr uint8_t SYSEXSTART = 0xF0;
constexpr uint8_t SYSEXEND = 0xF7;
constexpr int DEVICEINDEX = 1;  // index of the device number in GS and XG messages

}  // namespace

const uint8_t GMON[5] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
const uint8_t GSRESET[10] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const uint8_t GSEXIT[10] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7};
const uint8_t XGON[8] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

int16_t sysexmatch(const uint8_t* pattern, const uint8_t* message, uint16_t count) {
  if (*pattern == SYSEXSTART) ++pattern;
  // A match needs the whole pattern, its F7 included: a shorter message
  // (or an empty one) is no match, and neither is a longer one.
  for (int i = 0; count > 0; ++i) {
    uint8_t expected = pattern[i];
    // A device number 0x10 in the pattern stands for any of 0x10 to 0x1F.
    bool anydevice = i == DEVICEINDEX && (expected & 0xF0) == 0x10;
    uint8_t mask = anydevice ? 0xF0 : 0xFF;
    if ((expected & mask) != (message[i] & mask)) return 0;
    --count;
    if (expected == SYSEXEND) return count == 0 ? 1 : 0;
  }
  return 0;
}

int16_t sysexlength(int16_t limit, const uint8_t* message) {
  // A limit of 0 means none and stays so when an F0 is stepped over.
  if (*message == SYSEXSTART) {
    ++message;
    if (limit != 0 && limit > INT16_MIN) --limit;
  }
  // Without a limit the count still has to fit the result.
  int16_t cap = limit == 0 ? INT16_MAX : limit;
  // Only bytes within the limit are looked at.
  for (int16_t count = 0; count < cap; ++count) {
    if (message[count] == SYSEXEND) return static_cast<int16_t>(count + 1);
  }
  return cap;
}

int32_t sysexlength(FILE* file, int32_t position, int32_t limit) {
  off_t remembered = ftello(file);
  int c = fseeko(file, position, SEEK_SET) == 0 ? std::fgetc(file) : EOF;
  if (c == SYSEXSTART) {
    if (limit != 0 && limit > INT32_MIN) --limit;
    c = std::fgetc(file);
  }
  int32_t count = 0;
  while (c != EOF && c != SYSEXEND && count < limit) {
    ++count;
    c = std::fgetc(file);
  }
  if (remembered >= 0) fseeko(file, remembered, SEEK_SET);
  // The byte that ended the scan counts when it is the F7, even when it is
  // the first byte past the limit.
  return c == SYSEXEND && count < INT32_MAX ? count + 1 : limit;
}

}  // namespace tonvia
