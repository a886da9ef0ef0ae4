#include "json/utf8text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Length of the well-formed character at text[at], or 0 when none begins
// there; *valid is set to the number of bytes that begin a character before
// the sequence went wrong (at least 1), the part that one U+FFFD replaces.
size_t charlength(std::string_view text, size_t at, size_t* valid) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[at + k]); };
  const uint8_t lead = byte(0);
  *valid = 1;
  if (lead < 0x80) return 1;
  size_t need;
  uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < need; ++k) {
    if (at + k >= text.size()) return 0;
    const uint8_t next = byte(k);
    const uint8_t min = k == 1 ? low : 0x80;
    const uint8_t max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
    *valid = k + 1;
  }
  return need;
}

// Whether text is plain ASCII, as most texts are: then it is UTF-8 without
// a look at its characters.
bool plainascii(std::string_view text) {
  const char* p = text.data();
  const size_t length = text.size();
  uint64_t any = 0;
  size_t k = 0;
  for (; k + 8 <= length; k += 8) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    any |= w;
  }
  for (; k < length; ++k) any |= static_cast<uint8_t>(p[k]);
  return (any & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool isutf8(std::string_view text) {
  if (plainascii(text)) return true;
  size_t valid;
  for (size_t at = 0; at < text.size();) {
    // Plain ASCII eight bytes at a time.
    if (at + 8 <= text.size()) {
      uint64_t w;
      std::memcpy(&w, text.data() + at, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        at += 8;
        continue;
      }
    }
    const size_t n = charlength(text, at, &valid);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string replacedutf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t valid;
  // The valid characters taken a run at a time, up to each that is not.
  size_t from = 0;
  for (size_t at = 0; at < text.size();) {
    if (static_cast<uint8_t>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const size_t n = charlength(text, at, &valid);
    if (n == 0) {
      out.append(text.data() + from, at - from);
      out += "\xEF\xBF\xBD";
      at += valid;
      from = at;
    } else {
      at += n;
    }
  }
  out.append(text.data() + from, text.size() - from);
  return out;
}

std::string hexbytes(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}
