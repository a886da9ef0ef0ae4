#include "json/jsonwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tonvia/check.h"

namespace {

// The decimal digits of every number below 100, two by two.
const char PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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
int digitcount(uint64_t value) {
  int n = 1;
  for (;;) {
    if (value < 10) return n;
    if (value < 100) return n + 1;
    if (value < 1000) return n + 2;
    if (value < 10000) return n + 3;
    value /= 10000;
    n += 4;
  }
}

// 10^k for k 0..9.
const int64_t POWERS[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                            1000000000};

// The magnitude of value, also of INT64_MIN.
uint64_t magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

JsonWriter::JsonWriter(std::string& out) : out_(out) {
  begin_ = &out_[0];
  at_ = begin_ + out_.size();
  end_ = at_;
}

void JsonWriter::flush() {
  const size_t used = static_cast<size_t>(at_ - begin_);
  out_.resize(used);
  begin_ = &out_[0];
  at_ = begin_ + used;
  end_ = at_;
}

void JsonWriter::grow(size_t n) {
  // A block at a time, within the room the string has reserved as far as
  // it goes: the bytes of the block are zeroed once, and the pages beyond
  // the block are not touched before they are needed.
  constexpr size_t BLOCK = 4096;
  const size_t used = static_cast<size_t>(at_ - begin_);
  out_.resize(used + (n > BLOCK ? n : BLOCK));
  begin_ = &out_[0];
  at_ = begin_ + used;
  end_ = begin_ + out_.size();
}

void JsonWriter::number(int64_t value) {
  // ",-" and 19 digits at most.
  char* p = room(21);
  if (needscomma()) *p++ = ',';
  if (value < 0) *p++ = '-';
  const uint64_t m = magnitude(value);
  p += digitcount(m);
  digitsbefore(p, m);
  at_ = p;
}

void JsonWriter::number(double value) {
  const bool comma = needscomma();
  flush();
  if (comma) out_ += ',';
  appenddouble(out_, value);
  begin_ = &out_[0];
  at_ = begin_ + out_.size();
  end_ = at_;
}

void JsonWriter::decimal(int64_t units, int digits) {
  TONVIA_CHECK_IN("QUAVLIST", digits >= 1 && digits <= 9);
  const int64_t scale = POWERS[digits];
  // At most 15 significant digits and no exponent: then the shortest
  // digits of the quotient are its own decimal ones.
  const int64_t low = digits > 4 ? POWERS[digits - 4] : 1;  // 0.0001
  if (units < low || units >= 1000000000000000LL) {
    if (units == 0) {
      value("0.0", 3);
      return;
    }
    number(static_cast<double>(units) / static_cast<double>(scale));
    return;
  }
  // ",", 15 digits, the point and 9 of the fraction at most.
  char* p = room(26);
  if (needscomma()) *p++ = ',';
  const uint64_t whole = static_cast<uint64_t>(units / scale);
  uint64_t fraction = static_cast<uint64_t>(units % scale);
  p += digitcount(whole);
  digitsbefore(p, whole);
  *p++ = '.';
  if (fraction == 0) {
    *p++ = '0';
  } else {
    // The fraction's digits without its trailing zeros, padded with zeros
    // in front to its width.
    int width = digits;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --width;
    }
    char* const end = p + width;
    char* const start = digitsbefore(end, fraction);
    while (p < start) *p++ = '0';
    p = end;
  }
  at_ = p;
}

void JsonWriter::string(const char* text) { string(text, std::strlen(text)); }

void JsonWriter::string(const char* text, size_t length) {
  static const char digits[] = "0123456789abcdef";
  // Each byte takes at most 6 (\u00XX), with the comma and the quotes.
  char* p = room(6 * length + 3);
  if (needscomma()) *p++ = ',';
  *p++ = '"';
  size_t plain = 0;  // start of the bytes not yet copied
  for (size_t k = 0; k < length; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    std::memcpy(p, text + plain, k - plain);
    p += k - plain;
    plain = k + 1;
    *p++ = '\\';
    switch (c) {
      case '"': *p++ = '"'; break;
      case '\\': *p++ = '\\'; break;
      case '\b': *p++ = 'b'; break;
      case '\f': *p++ = 'f'; break;
      case '\n': *p++ = 'n'; break;
      case '\r': *p++ = 'r'; break;
      case '\t': *p++ = 't'; break;
      default:
        std::memcpy(p, "u00", 3);
        p[3] = digits[c >> 4];
        p[4] = digits[c & 0x0F];
        p += 5;
    }
  }
  std::memcpy(p, text + plain, length - plain);
  p += length - plain;
  *p++ = '"';
  at_ = p;
}

void appenddouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The fewest significant digits that read back as the same number.
  char text[32];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  // text is [-]d[.ddd]e[+-]xx: the digits, and the place of the point.
  const char* p = text;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[20];
  int k = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[k++] = *p;
  }
  while (k > 1 && digits[k - 1] == '0') --k;
  const int exponent = std::atoi(p + 1);
  const int n = exponent + 1;  // digits before the point
  if (k <= n && n <= 15) {
    out.append(digits, static_cast<size_t>(k));
    out.append(static_cast<size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 15) {
    out.append(digits, static_cast<size_t>(n));
    out += '.';
    out.append(digits + n, static_cast<size_t>(k - n));
  } else if (-4 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out.append(digits, static_cast<size_t>(k));
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits + 1, static_cast<size_t>(k - 1));
    }
    char tail[16];
    const int e = n - 1;
    std::snprintf(tail, sizeof tail, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    out += tail;
  }
}
