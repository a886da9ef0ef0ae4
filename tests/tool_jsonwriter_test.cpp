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
