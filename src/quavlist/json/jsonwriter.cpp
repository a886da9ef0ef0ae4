#include "json/jsonwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tonvia/check.h"

const char JsonWriter::PAIRS[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace {

// The digit pairs, by their short name.
const char* const PAIRS = JsonWriter::PAIRS;

// Writes the decimal digits of value so that they end just before end;
// returns where they begin (at most 20 digits).
char* digitsbefore(char* end, uint64_t value) {
  while (value >= 100) {
    const uint64_t pair = value % 100;
    value /= 100;
    end -= 2;
    std::memcpy(end, PAIRS + 2 * pair, 2);
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, PAIRS + 2 * value, 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// The number of decimal digits of value (1 for 0).
int digitcount(uint32_t v) {
  if (v < 10000) return v < 100 ? (v < 10 ? 1 : 2) : (v < 1000 ? 3 : 4);
  if (v < 1000000) return v < 100000 ? 5 : 6;
  if (v < 100000000) return v < 10000000 ? 7 : 8;
  return v < 1000000000 ? 9 : 10;
}

int digitcount(uint64_t value) {
  int n = 0;
  while (value > UINT32_MAX) {
    value /= 10000;
    n += 4;
  }
  return n + digitcount(static_cast<uint32_t>(value));
}

using Triples = JsonWriter::Triples;

constexpr Triples maketriples() {
  Triples t{};
  for (int k = 0; k < 1000; ++k) {
    t.text[k][0] = static_cast<char>('0' + k / 100);
    t.text[k][1] = static_cast<char>('0' + k / 10 % 10);
    t.text[k][2] = static_cast<char>('0' + k % 10);
    const int length = k >= 100 ? 3 : k >= 10 ? 2 : 1;
    const int zeros = k == 0 ? 3 : k % 100 == 0 ? 2 : k % 10 == 0 ? 1 : 0;
    t.text[k][3] = static_cast<char>(length | zeros << 4);
  }
  return t;
}

const Triples& TRIPLES = JsonWriter::TRIPLES;

// Writes exactly N digits of value (below 10^N) at p, with zeros in front.
template <int N>
void fixeddigits(char* p, uint32_t value) {
  if constexpr (N >= 2) {
    fixeddigits<N - 2>(p, value / 100);
    std::memcpy(p + N - 2, PAIRS + 2 * (value % 100), 2);
  } else if constexpr (N == 1) {
    *p = static_cast<char>('0' + value);
  }
}

// Writes the digits of value at p; returns the end. Below 10^9 three
// digits at a time from the table, one byte past the end stored as well.
char* digits(char* p, uint64_t value) {
  if (value < 1000) return TRIPLES.leading(p, static_cast<uint32_t>(value));
  if (value < 1000000) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t high = v / 1000;
    p = TRIPLES.leading(p, high);
    return TRIPLES.all(p, v - high * 1000);
  }
  if (value < 1000000000) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t high = v / 1000000;
    const uint32_t rest = v - high * 1000000;
    const uint32_t middle = rest / 1000;
    p = TRIPLES.leading(p, high);
    p = TRIPLES.all(p, middle);
    return TRIPLES.all(p, rest - middle * 1000);
  }
  p += digitcount(value);
  digitsbefore(p, value);
  return p;
}

// Writes units / 10^DIGITS at p with at most 15 digits before the point:
// the whole part, the point and the fraction without its trailing zeros
// (one 0 for none); returns the end.
template <int DIGITS, uint64_t SCALE>
char* fixedpoint(char* p, uint64_t units) {
  p = digits(p, units / SCALE);
  *p++ = '.';
  const uint32_t fraction = static_cast<uint32_t>(units % SCALE);
  if (fraction == 0) {
    *p++ = '0';
    return p;
  }
  // All its digits, then those of the trailing zeros taken back (there is
  // a digit other than 0).
  fixeddigits<DIGITS>(p, fraction);
  p += DIGITS;
  while (p[-1] == '0') --p;
  return p;
}

// 10^k for k 0..9.
const int64_t POWERS[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                            1000000000};

// The most a double takes as writedouble() writes it: a sign, 17 digits,
// a point and an exponent of three digits, or "0." and four zeros.
constexpr size_t DOUBLEROOM = 32;
static_assert(JsonWriter::DECIMALROOM >= DOUBLEROOM, "a decimal may be written as a double");

char* append(char* p, const char* text, size_t length) {
  std::memcpy(p, text, length);
  return p + length;
}

// Writes value at p as appenddouble() gives it; returns the end.
char* writedouble(char* p, double value) {
  if (!std::isfinite(value)) return append(p, "null", 4);
  if (value == 0) return std::signbit(value) ? append(p, "-0.0", 4) : append(p, "0.0", 3);
  // The fewest significant digits that read back as the same number.
  char text[32];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  // text is [-]d[.ddd]e[+-]xx: the digits, and the place of the point.
  const char* t = text;
  if (*t == '-') {
    *p++ = '-';
    ++t;
  }
  char digits[20];
  int k = 0;
  for (; *t != 'e'; ++t) {
    if (*t != '.') digits[k++] = *t;
  }
  while (k > 1 && digits[k - 1] == '0') --k;
  const int exponent = std::atoi(t + 1);
  const int n = exponent + 1;  // digits before the point
  if (k <= n && n <= 15) {
    p = append(p, digits, static_cast<size_t>(k));
    std::memset(p, '0', static_cast<size_t>(n - k));
    p += n - k;
    return append(p, ".0", 2);
  }
  if (0 < n && n <= 15) {
    p = append(p, digits, static_cast<size_t>(n));
    *p++ = '.';
    return append(p, digits + n, static_cast<size_t>(k - n));
  }
  if (-4 < n && n <= 0) {
    p = append(p, "0.", 2);
    std::memset(p, '0', static_cast<size_t>(-n));
    p += -n;
    return append(p, digits, static_cast<size_t>(k));
  }
  *p++ = digits[0];
  if (k > 1) {
    *p++ = '.';
    p = append(p, digits + 1, static_cast<size_t>(k - 1));
  }
  const int e = n - 1;
  const int m = e < 0 ? -e : e;  // at most 324
  *p++ = 'e';
  *p++ = e < 0 ? '-' : '+';
  if (m >= 100) *p++ = static_cast<char>('0' + m / 100);
  return append(p, PAIRS + 2 * (m % 100), 2);
}

// Whether any byte of the eight of w is below 0x20, or equals '"' or '\\':
// with bit 1 flipped, those below 0x20 stay there and '"' becomes 0x20, so
// that both are below 0x21 (and no other byte is); '\\' is 0 after the
// exclusive or. A byte below the bound has a borrow that reaches a high bit
// the byte itself does not have. Bytes at or above 0x80 are never marked.
bool escapesany(uint64_t w) {
  constexpr uint64_t ONES = 0x0101010101010101ULL;
  constexpr uint64_t HIGHS = 0x8080808080808080ULL;
  const uint64_t low = w ^ (ONES * 0x02);
  const uint64_t backslash = w ^ (ONES * '\\');
  return ((((low - ONES * 0x21) & ~low) | ((backslash - ONES) & ~backslash)) & HIGHS) != 0;
}

// Every byte as a JSON string holds it: the byte itself, or its escape
// for those below 0x20, '"' and '\\'; each padded to a word with its length
// in the last byte, so that a byte is written by one store of a word.
struct Escaped {
  char text[7];
  uint8_t length;
};
static_assert(sizeof(Escaped) == 8, "an escaped byte is stored as one word");

struct EscapeTable {
  Escaped byte[256];
};

constexpr EscapeTable makeescapes() {
  EscapeTable t{};
  const char* const hex = "0123456789abcdef";
  for (int c = 0; c < 256; ++c) {
    Escaped& e = t.byte[c];
    if (c >= 0x20 && c != '"' && c != '\\') {
      e.text[0] = static_cast<char>(c);
      e.length = 1;
      continue;
    }
    e.text[0] = '\\';
    char shortform = 0;
    switch (c) {
      case '"': shortform = '"'; break;
      case '\\': shortform = '\\'; break;
      case '\b': shortform = 'b'; break;
      case '\t': shortform = 't'; break;
      case '\n': shortform = 'n'; break;
      case '\f': shortform = 'f'; break;
      case '\r': shortform = 'r'; break;
      default: break;
    }
    if (shortform != 0) {
      e.text[1] = shortform;
      e.length = 2;
      continue;
    }
    e.text[1] = 'u';
    e.text[2] = '0';
    e.text[3] = '0';
    e.text[4] = hex[c >> 4];
    e.text[5] = hex[c & 0x0F];
    e.length = 6;
  }
  return t;
}

constexpr EscapeTable ESCAPES = makeescapes();

// Writes byte c as a JSON string holds it, at p, where there is room for
// a word; returns the end.
char* escapedbyte(char* p, uint8_t c) {
  const Escaped& e = ESCAPES.byte[c];
  std::memcpy(p, e.text, 8);
  return p + e.length;
}

// Eight bytes of which one at least needs an escape, at p, where there is
// room for 6 * 8 bytes and a word; returns the end. Zeros (the padding of
// many texts) come eight at a time.
char* escapedword(char* p, const char* text, uint64_t w) {
  static constexpr char ZEROS[] = "\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000";
  if (w == 0) {
    std::memcpy(p, ZEROS, 48);
    return p + 48;
  }
  for (size_t j = 0; j < 8; ++j) p = escapedbyte(p, static_cast<uint8_t>(text[j]));
  return p;
}

// Writes the bytes of text from k on escaped at p, where there is room for
// 6 * (length - k) bytes and a word more; returns the end. For the texts
// with a byte to escape, apart from the plain ones, which escaped() takes
// with fewer registers.
char* escapedfrom(char* p, const char* text, size_t k, size_t length) {
  for (; k + 8 <= length; k += 8) {
    uint64_t w;
    std::memcpy(&w, text + k, 8);
    if (!escapesany(w)) {
      std::memcpy(p, &w, 8);
      p += 8;
      continue;
    }
    p = escapedword(p, text + k, w);
  }
  for (; k < length; ++k) p = escapedbyte(p, static_cast<uint8_t>(text[k]));
  return p;
}

// escaped() for a text shorter than a word, read as two pieces that
// overlap, each a word's half or less: no loop, so that it takes few
// registers where it is inlined.
char* escapedshort(char* p, const char* text, size_t length) {
  uint64_t w;
  if (length >= 4) {
    uint32_t first, last;
    std::memcpy(&first, text, 4);
    std::memcpy(&last, text + length - 4, 4);
    w = first | uint64_t{last} << 32;
    if (escapesany(w)) return escapedfrom(p, text, 0, length);
    std::memcpy(p, &first, 4);
    std::memcpy(p + length - 4, &last, 4);
    return p + length;
  }
  if (length == 0) return p;
  // One, two or three bytes: the first, the middle and the last.
  const uint8_t a = static_cast<uint8_t>(text[0]);
  const uint8_t b = static_cast<uint8_t>(text[length / 2]);
  const uint8_t c = static_cast<uint8_t>(text[length - 1]);
  w = 0x0101010101010101ULL * 'a';
  w = (w & ~uint64_t{0xFFFFFF}) | a | uint32_t{b} << 8 | uint32_t{c} << 16;
  if (escapesany(w)) return escapedfrom(p, text, 0, length);
  p[0] = static_cast<char>(a);
  p[length / 2] = static_cast<char>(b);
  p[length - 1] = static_cast<char>(c);
  return p + length;
}

// escaped() for a text of a word or more. Eight bytes at a time where none
// needs an escape: they are stored as one word, and so are the last ones,
// as the last word of the text (some of its bytes written once more).
char* escapedlong(char* p, const char* text, size_t length) {
  size_t k = 0;
  for (; k + 8 <= length; k += 8) {
    uint64_t w;
    std::memcpy(&w, text + k, 8);
    if (escapesany(w)) return escapedfrom(p, text, k, length);
    std::memcpy(p, &w, 8);
    p += 8;
  }
  if (k == length) return p;
  // The last word of the text, of which the bytes before k are written
  // already, as they stand when none needs an escape.
  const size_t rest = length - k;
  uint64_t w;
  std::memcpy(&w, text + length - 8, 8);
  if (escapesany(w)) return escapedfrom(p, text, k, length);
  std::memcpy(p + rest - 8, &w, 8);
  return p + rest;
}

// Writes the length bytes of text escaped at p, where there is room for
// 6 * length bytes and a word more (each takes 6 at most, as \u00XX);
// returns the end.
char* escaped(char* p, const char* text, size_t length) {
  return length < 8 ? escapedshort(p, text, length) : escapedlong(p, text, length);
}

constexpr JsonWriter::ByteFlags makeaftervalue() {
  JsonWriter::ByteFlags t{};
  for (int c = 0; c < 256; ++c) t.byte[c] = c != '{' && c != '[' && c != ':';
  return t;
}

}  // namespace

const JsonWriter::Triples JsonWriter::TRIPLES = maketriples();

const JsonWriter::ByteFlags JsonWriter::AFTERVALUE = makeaftervalue();

JsonWriter::JsonWriter(std::string& out) : out_(out), drain_(LineDrain::of(out)) {
  // Writing goes on after what the string holds: as after a value, unless
  // that is nothing or ends in an opening bracket or a key.
  const char last = out_.empty() ? '[' : out_.back();
  comma_ = last != '{' && last != '[' && last != ':';
  at_ = block_;
  end_ = block_ + BLOCK;
}

void JsonWriter::flush() {
  if (at_ == block_) return;
  out_.append(block_, static_cast<size_t>(at_ - block_));
  at_ = block_;
  if (drain_ && out_.size() >= drain_->least()) drain_->drain(out_);
}

void JsonWriter::longkey(const char* name, size_t length) {
  // Appended to the string itself, after what the block holds.
  char* p = separated(1);
  *p++ = '"';
  at_ = p;
  flush();
  out_.append(name, length);
  p = room(2);
  *p++ = '"';
  *p++ = ':';
  at_ = p;
  comma_ = false;
}

char* JsonWriter::putdigits(char* p, uint64_t value) { return digits(p, value); }

void JsonWriter::number(double value) {
  char* p = separated(DOUBLEROOM);
  at_ = writedouble(p, value);
}

char* JsonWriter::putdecimal(char* p, int64_t units, int digits) {
  TONVIA_CHECK_IN("QUAVLIST", digits >= 1 && digits <= 9);
  // At most 15 significant digits and no exponent: then the shortest
  // digits of the quotient are its own decimal ones.
  const int64_t low = digits > 4 ? POWERS[digits - 4] : 1;  // 0.0001
  if (units < low || units >= 1000000000000000LL) {
    if (units == 0) return append(p, "0.0", 3);
    return writedouble(p, static_cast<double>(units) / static_cast<double>(POWERS[digits]));
  }
  // 15 digits, the point and 9 of the fraction at most (the zeros in
  // front of the fraction written 9 at a time).
  const uint64_t u = static_cast<uint64_t>(units);
  // The divisions by a constant of the lengths written most (seconds,
  // milliseconds, beats a minute) take a multiplication.
  switch (digits) {
    case 1: return fixedpoint<1, 10>(p, u);
    case 2: return fixedpoint<2, 100>(p, u);
    case 3: return fixedpoint<3, 1000>(p, u);
    case 4: return fixedpoint<4, 10000>(p, u);
    case 5: return fixedpoint<5, 100000>(p, u);
    case 6: return fixedpoint<6, 1000000>(p, u);
    case 7: return fixedpoint<7, 10000000>(p, u);
    case 8: return fixedpoint<8, 100000000>(p, u);
    default: return fixedpoint<9, 1000000000>(p, u);
  }
}

void JsonWriter::string(const char* text, size_t length) {
  // In pieces that fit a block escaped in full, with the quotes and the
  // word that escaped() may store past the end.
  constexpr size_t PIECE = (BLOCK - 10) / 6;
  char* p = separated(length <= PIECE ? 6 * length + 9 : 6 * PIECE + 9);
  *p++ = '"';
  while (length > PIECE) {
    at_ = escaped(p, text, PIECE);
    text += PIECE;
    length -= PIECE;
    p = room(length <= PIECE ? 6 * length + 9 : 6 * PIECE + 8);
  }
  p = escaped(p, text, length);
  *p++ = '"';
  at_ = p;
}

char* JsonWriter::putstring(char* p, const char* text, size_t length) {
  *p++ = '"';
  p = escaped(p, text, length);
  *p++ = '"';
  return p;
}

void JsonWriter::hexstring(const char* bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  // In pieces that fit a block with the quotes.
  constexpr size_t PIECE = (BLOCK - 3) / 2;
  char* p = separated(length <= PIECE ? 2 * length + 2 : 2 * PIECE + 1);
  *p++ = '"';
  for (;;) {
    const size_t n = length < PIECE ? length : PIECE;
    for (size_t k = 0; k < n; ++k) {
      const uint8_t b = static_cast<uint8_t>(bytes[k]);
      p[0] = digits[b >> 4];
      p[1] = digits[b & 0x0F];
      p += 2;
    }
    bytes += n;
    length -= n;
    if (length == 0) break;
    at_ = p;
    p = room(length <= PIECE ? 2 * length + 1 : 2 * PIECE);
  }
  *p++ = '"';
  at_ = p;
}

void appenddouble(std::string& out, double value) {
  char text[DOUBLEROOM];
  out.append(text, static_cast<size_t>(writedouble(text, value) - text));
}
