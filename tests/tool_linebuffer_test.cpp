// The report's line buffer: numbers as "%ld" prints them, and text that
// fills the buffer more than once.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "report/linebuffer.h"

namespace {

// What the buffer wrote to a stream, after fill() appended to it.
template <class Fill>
std::string written(Fill fill) {
  FILE* out = std::tmpfile();
  EXPECT_TRUE(out != nullptr);
  if (!out) return "";
  {
    LineBuffer line(out);
    fill(line);
  }
  std::string text;
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST(ToolLineBuffer, NumbersAsPrintfGivesThem) {
  const long values[] = {0,      7,     9,       10,     99,       100,     101,      999,
                         1000,   32767, 65535,   -1,     -10,      -99,     -100,     123456789,
                         LONG_MAX, LONG_MIN, LONG_MIN + 1};
  for (const long value : values) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%ld", value);
    EXPECT_EQ(written([value](LineBuffer& line) { line.number(value); }), expected) << value;
  }
}

TEST(ToolLineBuffer, LongTextAndNumbersAtTheBufferEnd) {
  // 1500 lines of a number and a text: the buffer is written out many
  // times, with numbers and text split at every possible place.
  std::string expected;
  for (int n = 0; n < 1500; ++n) expected += std::to_string(n * 37) + " [NOCHANNEL]\n";
  EXPECT_EQ(written([](LineBuffer& line) {
              for (int n = 0; n < 1500; ++n) {
                line.number(n * 37).bytes(" [NOCHANNEL]", 12).literal("\n");
              }
            }),
            expected);
  const std::string big(5000, 'x');
  EXPECT_EQ(written([&big](LineBuffer& line) { line.literal("a").text(big.c_str()).number(-5); }),
            "a" + big + "-5");
}

}  // namespace
