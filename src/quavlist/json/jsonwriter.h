// A streaming JSON writer: appends to one string, kept and reused from file
// to file, so that an object costs no allocation once the string has grown
// to the longest line. Separators follow from what was written last. Each
// key and each number, null or boolean is one append of its text with the
// separator before it, its digits made here (no printf).
#ifndef QUAVLIST_JSONWRITER_H
#define QUAVLIST_JSONWRITER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class JsonWriter {
 public:
  // Appends to out, which the caller clears between lines.
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginobject() { open('{'); }
  void endobject() { out_ += '}'; }
  void beginarray() { open('['); }
  void endarray() { out_ += ']'; }
  // The key of the next value of an object: plain ASCII that needs no
  // escape (the writer's own keys).
  JsonWriter& key(const char* name) {
    keytext(name, std::strlen(name));
    return *this;
  }

  void null();
  void boolean(bool value);
  void number(int64_t value);
  // The shortest digits that read back as value, as 1.0, 0.25, 1e+16.
  void number(double value);
  // units / 10^digits (digits 1..9), the same text as number() gives for
  // that quotient, written from the integer where that is exact.
  void decimal(int64_t units, int digits);
  // Text that must be valid UTF-8, escaped as JSON needs.
  void string(const char* text, size_t length);
  void string(const std::string& text) { string(text.data(), text.size()); }
  void string(const char* text);

 private:
  // A comma unless the value opens its container or follows its key.
  bool needscomma() const {
    if (out_.empty()) return false;
    const char last = out_.back();
    return last != '{' && last != '[' && last != ':';
  }
  void separate() {
    if (needscomma()) out_ += ',';
  }
  void open(char bracket);
  void keytext(const char* name, size_t length);
  // text with the separator before it, in one append.
  void value(const char* text, size_t length);
  std::string& out_;
};

// The number as JSON writes it, the shortest digits that read back as value:
// exactly 15 digits before the point at most, else with an exponent.
void appenddouble(std::string& out, double value);

#endif
