#include "json/jsonwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void JsonWriter::separate() {
  if (out_.empty()) return;
  const char last = out_.back();
  if (last != '{' && last != '[' && last != ':') out_ += ',';
}

void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
}

JsonWriter& JsonWriter::key(const char* name) {
  separate();
  out_ += '"';
  out_ += name;  // keys are the writer's own, plain ASCII
  out_ += "\":";
  return *this;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::number(int64_t value) {
  separate();
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  out_.append(text, static_cast<size_t>(n));
}

void JsonWriter::number(double value) {
  separate();
  appenddouble(out_, value);
}

void JsonWriter::decimal(int64_t units, int digits) {
  int64_t scale = 1;
  for (int k = 0; k < digits; ++k) scale *= 10;
  // At most 15 significant digits and no exponent: then the shortest
  // digits of the quotient are its own decimal ones.
  int64_t low = scale / 10000;  // 0.0001
  if (low == 0) low = 1;
  if (units < low || units >= 1000000000000000LL) {
    if (units == 0) {
      separate();
      out_ += "0.0";
      return;
    }
    number(static_cast<double>(units) / static_cast<double>(scale));
    return;
  }
  separate();
  char text[40];
  const int64_t whole = units / scale;
  int64_t fraction = units % scale;
  int n = std::snprintf(text, sizeof text, "%lld.", static_cast<long long>(whole));
  if (fraction == 0) {
    text[n++] = '0';
  } else {
    int width = digits;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --width;
    }
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%0*lld", width,
                       static_cast<long long>(fraction));
  }
  out_.append(text, static_cast<size_t>(n));
}

void JsonWriter::string(const char* text) { string(text, std::strlen(text)); }

void JsonWriter::string(const char* text, size_t length) {
  separate();
  static const char digits[] = "0123456789abcdef";
  out_ += '"';
  size_t plain = 0;  // start of the bytes not yet copied
  for (size_t k = 0; k < length; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text + plain, k - plain);
    plain = k + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        out_ += "\\u00";
        out_ += digits[c >> 4];
        out_ += digits[c & 0x0F];
    }
  }
  out_.append(text + plain, length - plain);
  out_ += '"';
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
