/*
 * Turns JSON text into a tree of Json values by recursive descent, looks members up, compares
 * trees and prints them as compact text. One JsonParser reads one text from front to back; its
 * methods share a position and a failure flag, and on success leave the position just after what
 * they took. An object is held as two parallel vectors, keys_ and items_, which must grow
 * together. Const lookups that find nothing return one shared invalid value, so they can be
 * chained without checks.
 */
#include "json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace testing_tonvia {

// Stays outside the unnamed namespace because Json names this class as its friend, and the parser
// writes private members. It keeps a reference to the text, which must outlive it.
class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  Json whole() {
    Json value = parsevalue(0);
    space();
    if (!ok_ || at_ != text_.size()) return Json();
    return value;
  }

 private:
  // Bounds the recursion, and so the stack, that nested text can use. The outermost value has
  // depth 0, so 201 arrays can nest, and a value inside the innermost is refused.
  static constexpr int MAXDEPTH = 200;

  void space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Neither skips white space nor fails, so numbers and escapes can use it for optional
  // characters; callers that allow white space call space() first.
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool word(const char* w) {
    const std::string s(w);
    if (text_.compare(at_, s.size(), s) != 0) return fail();
    at_ += s.size();
    return true;
  }
  // Returns false so that bool methods can end with it; the flag is never set back.
  bool fail() {
    ok_ = false;
    return false;
  }

  Json parsevalue(int depth) {
    space();
    if (!ok_ || at_ >= text_.size() || depth > MAXDEPTH) {
      fail();
      return Json();
    }
    const char c = text_[at_];
    if (c == 'n') return word("null") ? Json(nullptr) : Json();
    if (c == 't') return word("true") ? Json(true) : Json();
    if (c == 'f') return word("false") ? Json(false) : Json();
    if (c == '"') {
      Json out("");
      if (!parsestring(out.string_)) return Json();
      return out;
    }
    if (c == '[') return parsearray(depth);
    if (c == '{') return parseobject(depth);
    return parsenumber();
  }

  Json parsearray(int depth) {
    ++at_;
    Json out = Json::array();
    space();
    if (take(']')) return out;
    do {
      // A value must follow each comma, so "[1,]" fails here on the bracket.
      out.items_.push_back(parsevalue(depth + 1));
      if (!ok_) return Json();
      space();
    } while (take(','));
    if (!take(']')) fail();
    return ok_ ? out : Json();
  }

  Json parseobject(int depth) {
    ++at_;
    Json out = Json::object();
    space();
    if (take('}')) return out;
    do {
      space();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"' || !parsestring(key)) return Json();
      space();
      if (!take(':')) return Json();
      out.keys_.push_back(key);
      out.items_.push_back(parsevalue(depth + 1));
      if (!ok_) return Json();
      space();
    } while (take(','));
    if (!take('}')) fail();
    return ok_ ? out : Json();
  }

  // Gives -1 for a short or non-hex group, because 0 is a proper value.
  int hex4() {
    if (at_ + 4 > text_.size()) return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      value *= 16;
      if (c >= '0' && c <= '9') {
        value += c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value += c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value += c - 'A' + 10;
      } else {
        return -1;
      }
    }
    return value;
  }

  // Writes the code point as one to four bytes, with six bits in each byte after the first: 0x20AC
  // becomes E2 82 AC.
  static void utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool parsestring(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes of 0x80 and above would be negative and count
      // as control characters. They are copied through unchanged.
      if (static_cast<unsigned char>(c) < 0x20) return fail();
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return fail();
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          int code = hex4();
          if (code < 0) return fail();
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!take('\\') || !take('u')) return fail();
            const int low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) return fail();
            // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail();
          }
          utf8(out, static_cast<uint32_t>(code));
          break;
        }
        default: return fail();
      }
    }
    return fail();
  }

  Json parsenumber() {
    const size_t start = at_;
    take('-');
    // Only a fraction or an exponent may follow a leading zero; for "01" the 1 is left over and
    // the caller refuses it.
    if (take('0')) {
    } else if (at_ < text_.size() && text_[at_] >= '1' && text_[at_] <= '9') {
      digits();
    } else {
      fail();
      return Json();
    }
    bool integer = true;
    if (take('.')) {
      integer = false;
      if (!digits()) return Json();
    }
    if (take('e') || take('E')) {
      integer = false;
      if (!take('+')) take('-');
      if (!digits()) return Json();
    }
    const std::string number = text_.substr(start, at_ - start);
    Json out(std::strtod(number.c_str(), nullptr));
    // Up to 18 characters, sign included, fit int64_t without overflow; a longer integer keeps
    // only its double value.
    if (integer && number.size() <= 18) {
      out.integer_ = true;
      out.int_ = std::strtoll(number.c_str(), nullptr, 10);
    }
    return out;
  }

  bool digits() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    if (at_ == start) return fail();
    return true;
  }

  const std::string& text_;
  size_t at_ = 0;
  bool ok_ = true;
};

Json Json::parse(const std::string& text) { return JsonParser(text).whole(); }

namespace {
const Json& invalid() {
  static const Json none;
  return none;
}
}  // namespace

const Json& Json::operator[](size_t index) const {
  return index < items_.size() ? items_[index] : invalid();
}

const Json& Json::operator[](const std::string& key) const {
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (keys_[k] == key) return items_[k];
  }
  return invalid();
}

// Turns an invalid or null value into an object, so nested members can be built up from Json().
// The reference holds only until the next member is added, as items_ may move its elements.
Json& Json::operator[](const std::string& key) {
  if (kind_ == INVALID || kind_ == NUL) kind_ = OBJECT;
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (keys_[k] == key) return items_[k];
  }
  keys_.push_back(key);
  items_.emplace_back();
  return items_.back();
}

bool Json::contains(const std::string& key) const {
  for (const std::string& k : keys_) {
    if (k == key) return true;
  }
  return false;
}

bool operator==(const Json& a, const Json& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Json::INVALID:
    case Json::NUL: return true;
    case Json::BOOLEAN: return a.boolean_ == b.boolean_;
    case Json::NUMBER:
      // Two integers compare exactly: 9007199254740993 and 9007199254740992 differ, though as
      // doubles they are equal. Otherwise the doubles decide, so 1 equals 1.0.
      if (a.integer_ && b.integer_) return a.int_ == b.int_;
      return a.double_ == b.double_;
    case Json::STRING: return a.string_ == b.string_;
    case Json::ARRAY: return a.items_ == b.items_;
    case Json::OBJECT:
      if (a.keys_.size() != b.keys_.size()) return false;
      for (size_t k = 0; k < a.keys_.size(); ++k) {
        // contains() comes first because a missing key and a member never assigned both read as
        // invalid.
        if (!b.contains(a.keys_[k]) || b[a.keys_[k]] != a.items_[k]) return false;
      }
      return true;
  }
  return false;
}

namespace {
void quoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

void dumpto(std::string& out, const Json& v) {
  switch (v.kind()) {
    // This is not JSON, and parse() refuses it.
    case Json::INVALID: out += "<invalid>"; break;
    case Json::NUL: out += "null"; break;
    case Json::BOOLEAN: out += v.boolean() ? "true" : "false"; break;
    case Json::NUMBER: {
      char text[40];
      if (v.is_integer()) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.integer()));
      } else {
        // 17 significant digits are enough to read the same double back; a whole double such as
        // 1.0 prints as 1.
        std::snprintf(text, sizeof text, "%.17g", v.number());
      }
      out += text;
      break;
    }
    case Json::STRING: quoted(out, v.string()); break;
    case Json::ARRAY:
      out += '[';
      for (size_t k = 0; k < v.size(); ++k) {
        if (k) out += ',';
        dumpto(out, v[k]);
      }
      out += ']';
      break;
    case Json::OBJECT:
      out += '{';
      for (size_t k = 0; k < v.size(); ++k) {
        if (k) out += ',';
        quoted(out, v.keys()[k]);
        out += ':';
        dumpto(out, v[k]);
      }
      out += '}';
      break;
  }
}
}  // namespace

std::string Json::dump() const {
  std::string out;
  dumpto(out, *this);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Json& value) { return out << value.dump(); }

}  // namespace testing_tonvia
