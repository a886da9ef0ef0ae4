// The tool's JSON writer: numbers in their shortest form with the point or
// exponent where a reader expects it, strings escaped, separators from what
// came before; the output reads back with the tests' parser.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "json.h"
#include "json/jsonwriter.h"
#include "json/utf8text.h"

namespace testing_tonvia {
namespace {

TEST(JsonWriter, Doubles) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},          {1.0, "1.0"},
      {0.5, "0.5"},          {3.75, "3.75"},
      {96.0, "96.0"},        {-2.5, "-2.5"},
      {0.1, "0.1"},          {0.001, "0.001"},
      {0.0001, "0.0001"},    {0.00001, "1e-05"},
      {1234.567, "1234.567"}, {123456789012345.0, "123456789012345.0"},
      {1e15, "1e+15"},       {1234567890123456.0, "1.234567890123456e+15"},
      {1e100, "1e+100"},     {4294967.295, "4294967.295"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const Case& c : cases) {
    std::string out;
    appenddouble(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
    EXPECT_EQ(Json::parse(out).number(), c.value) << out;
  }
}

// A decimal written from its integer is the text of the quotient as a
// double, over small, large and awkward values.
TEST(JsonWriter, DecimalsAsTheirDoubles) {
  std::vector<int64_t> values = {0, 1, 5, 99, 100, 101, 999, 1000, 1500, 123456, 999999999,
                                 1000000000, 999999999999999, 1000000000000000,
                                 9007199254740993, INT64_MAX};
  uint64_t x = 88172645463325252ULL;
  for (int n = 0; n < 20000; ++n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    values.push_back(static_cast<int64_t>(x >> (1 + n % 63)));
  }
  for (int digits = 1; digits <= 9; ++digits) {
    double scale = 1;
    for (int k = 0; k < digits; ++k) scale *= 10;
    for (int64_t v : values) {
      std::string fast, slow;
      JsonWriter(fast).decimal(v, digits);
      appenddouble(slow, static_cast<double>(v) / scale);
      ASSERT_EQ(fast, slow) << v << " / 10^" << digits;
    }
  }
}

// Seconds from microseconds, as printf writes the whole and the six
// digits of the fraction with its trailing zeros taken back, and as the
// quotient's double: at the ends of each group of three digits, fractions
// that end in zeros of every count, the ends of the one-pass range and
// random values.
TEST(JsonWriter, MicrosecondsAsPrintfWritesThem) {
  std::vector<int64_t> values = {0,          1,           99,          100,         101,
                                 999,        1000,        999999,      1000000,     1000001,
                                 1000010,    1000100,     1000500,     1001000,     1010000,
                                 1100000,    1500000,     9999999,     10000000,    999999999,
                                 1000000000, 1000000001,  1000999000,  999999999999,
                                 1000000000000, 1000000000001, 999999999999999,
                                 1000000000000000, INT64_MAX, -1, -1500000};
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int n = 0; n < 20000; ++n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Mostly the lengths of real times, some with a fraction of zeros.
    int64_t v = static_cast<int64_t>(x >> (24 + n % 40));
    if (n % 7 == 0) v -= v % 1000;
    values.push_back(v);
  }
  for (int64_t v : values) {
    char text[64];
    char* end = JsonWriter::putmicroseconds(text, v);
    const std::string fast(text, end);
    std::string slow;
    appenddouble(slow, static_cast<double>(v) / 1e6);
    ASSERT_EQ(fast, slow) << v;
    if (v >= 100 && v < 1000000000000000LL) {
      char printed[64];
      std::snprintf(printed, sizeof printed, "%lld.%06lld", static_cast<long long>(v / 1000000),
                    static_cast<long long>(v % 1000000));
      std::string expected(printed);
      while (expected.back() == '0' && expected[expected.size() - 2] != '.') expected.pop_back();
      ASSERT_EQ(fast, expected) << v;
    }
  }
}

// Integers as printf writes them, over the ends of the range, every length
// of digits and random values, alone and after a key or in a list.
TEST(JsonWriter, IntegersAsPrintfWritesThem) {
  std::vector<int64_t> values = {0, 1, -1, 9, 10, 99, 100, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  int64_t power = 1;
  for (int k = 0; k < 18; ++k) {
    power *= 10;
    for (int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  uint64_t x = 0x2545F4914F6CDD1DULL;
  for (int n = 0; n < 20000; ++n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    values.push_back(static_cast<int64_t>(x) >> (n % 64));
  }
  for (int64_t v : values) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    std::string alone, listed;
    JsonWriter(alone).number(v);
    ASSERT_EQ(alone, text);
    JsonWriter out(listed);
    out.beginobject();
    out.key("a").number(v);
    out.key("b").beginarray();
    out.number(v);
    out.number(v);
    out.endarray();
    out.endobject();
    out.flush();
    ASSERT_EQ(listed, std::string("{\"a\":") + text + ",\"b\":[" + text + "," + text + "]}");
  }
}

TEST(JsonWriter, StringsAndStructure) {
  std::string line;
  JsonWriter out(line);
  out.beginobject();
  out.key("text").string(std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9 \0", 18));
  out.key("list").beginarray();
  out.number(int64_t{-9007199254740993});
  out.boolean(true);
  out.null();
  out.beginobject();
  out.endobject();
  out.beginarray();
  out.endarray();
  out.endarray();
  out.key("n").number(2.5);
  out.endobject();
  out.flush();
  EXPECT_EQ(line,
            "{\"text\":\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9 \\u0000\","
            "\"list\":[-9007199254740993,true,null,{},[]],\"n\":2.5}");
  const Json back = Json::parse(line);
  ASSERT_TRUE(back.is_object());
  EXPECT_EQ(back["text"].string(), std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9 \0", 18));
  EXPECT_EQ(back["list"][0].integer(), -9007199254740993);
}

// A line far longer than the blocks the writer adds at a time, after what
// the string held, with strings longer than a block, doubles and a flush in
// the middle: exactly the text built by hand.
TEST(JsonWriter, LongLinesAcrossBlocks) {
  std::string line = "[0";
  std::string expected = "[0";
  {
    JsonWriter out(line);
    for (int n = 0; n < 3000; ++n) {
      if (n % 1000 == 999) {
        out.flush();
        ASSERT_EQ(line, expected);
      }
      out.beginobject();
      out.key("n").number(int64_t{n});
      expected += ",{\"n\":" + std::to_string(n);
      if (n % 7 == 0) {
        out.key("d").number(n + 0.5);
        expected += ",\"d\":" + std::to_string(n) + ".5";
      }
      if (n % 500 == 0) {
        const std::string text(5000 + n, n % 1000 == 0 ? '\n' : 'a');
        out.key("s").string(text);
        expected += ",\"s\":\"";
        for (char c : text) expected += c == '\n' ? "\\n" : std::string(1, c);
        expected += '"';
      }
      out.endobject();
      expected += '}';
    }
    out.endarray();
    expected += ']';
  }
  EXPECT_EQ(line.size(), expected.size());
  EXPECT_EQ(line, expected);
  EXPECT_TRUE(Json::parse(line).valid());
}

// The escaped text of bytes, one at a time, as the test's own reference.
std::string escapedbytes(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Every kind of value written where the writer's block is nearly full, at
// each place around its end: strings of lengths about a word and about the
// pieces the writer escapes at a time, with bytes to escape at any place in
// them (also as the last of a word or of a piece), numbers, decimals,
// doubles and a key longer than a block; exactly the text of the reference.
TEST(JsonWriter, ValuesAtTheEndOfTheBlock) {
  std::vector<std::string> texts = {"", "a", "\x01", "\"\\"};
  for (size_t length : {7, 8, 9, 15, 16, 17, 664, 665, 666, 667, 668, 1332, 1333, 1334, 4100}) {
    for (size_t every : {0, 1, 3, 8, 666}) {
      std::string text(length, 'x');
      for (size_t k = 0; every && k < length; k += every) text[k] = "\x1f\n\"\\\xc3"[k % 5];
      if (length > 0) text[length - 1] = every % 2 ? '\\' : 'y';
      texts.push_back(text);
    }
  }
  // Every byte, and runs of zeros (escaped a word at a time) from a word to
  // more than a piece, after a byte that shifts them off the words.
  std::string every(256, '\0');
  for (int k = 0; k < 256; ++k) every[static_cast<size_t>(k)] = static_cast<char>(k);
  texts.push_back(every);
  for (size_t zeros : {8, 9, 16, 23, 700}) {
    texts.push_back(std::string(zeros, '\0') + "z");
    texts.push_back("a" + std::string(zeros, '\0'));
  }
  const std::string longkey(5000, 'k');
  for (bool shift : {false, true}) {
    for (int zeros = 1930; zeros <= 1990; ++zeros) {
      std::string line;
      std::string expected = "[{\"" + longkey + "\":7}";
      {
        JsonWriter out(line);
        out.beginarray();
        // A key longer than a block, then the block filled to near its end.
        out.beginobject();
        out.key(longkey.c_str()).number(int64_t{7});
        out.endobject();
        if (shift) {
          out.boolean(true);
          expected += ",true";
        }
        for (int k = 0; k < zeros; ++k) out.number(int64_t{0});
        for (int k = 0; k < zeros; ++k) expected += ",0";
        for (const std::string& text : texts) {
          out.string(text);
          expected += "," + escapedbytes(text);
          out.hexstring(text.data(), text.size());
          expected += ",\"" + hexbytes(text) + "\"";
          out.number(INT64_MIN);
          expected += ",-9223372036854775808";
          out.decimal(123456789, 6);
          expected += ",123.456789";
          out.decimal(5, 6);
          expected += ",5e-06";
          out.number(0.1);
          expected += ",0.1";
          out.beginobject();
          out.key("k").null();
          out.endobject();
          expected += ",{\"k\":null}";
        }
        out.endarray();
        expected += "]";
      }
      ASSERT_EQ(line, expected) << zeros << " " << shift;
    }
  }
}

// Texts of every length up to a few words, plain and with one byte that
// needs an escape (each kind of it) at every place: the short ones are read
// in overlapping pieces and the last word of the long ones overlaps the one
// before it, so that a byte to escape may be met in either or both.
TEST(JsonWriter, EscapesAtEveryPlaceOfShortTexts) {
  for (size_t length = 0; length <= 26; ++length) {
    std::vector<std::string> texts = {std::string(length, 'x')};
    for (size_t at = 0; at < length; ++at) {
      for (char c : {'"', '\\', '\0', '\n', '\x1f', '!', '#', ' ', '\x7f', '\xc3', '[', ']'}) {
        std::string text;
        for (size_t k = 0; k < length; ++k) text += static_cast<char>('a' + k % 26);
        text[at] = c;
        texts.push_back(text);
      }
    }
    for (const std::string& text : texts) {
      std::string line;
      JsonWriter(line).string(text);
      ASSERT_EQ(line, escapedbytes(text)) << length;
    }
  }
}

// The parser the tests rely on refuses what is not exactly one JSON value.
TEST(JsonWriter, TestParserIsStrict) {
  for (const char* bad : {"", "{", "{\"a\":1,}", "[1,]", "01", "1.", "-", "\"\x01\"",
                          "\"\\x\"", "\"\\ud800\"", "nul", "{} {}", "{'a':1}", "[1]]"}) {
    EXPECT_FALSE(Json::parse(bad).valid()) << bad;
  }
  EXPECT_EQ(Json::parse("\"\\ud83c\\udfb5\"").string(), "\xF0\x9F\x8E\xB5");
  EXPECT_EQ(Json::parse(" {\"b\":[1,2.0],\"a\":null} "), Json::parse("{\"a\":null,\"b\":[1,2]}"));
  EXPECT_NE(Json::parse("[1,2]"), Json::parse("[2,1]"));
}

}  // namespace
}  // namespace testing_tonvia
