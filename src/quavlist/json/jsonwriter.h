// A streaming JSON writer: appends to one string, kept and reused from file
// to file, so that an object costs no allocation once the string has grown
// to the longest line. Separators follow from what was written last.
//
// The writer writes straight into the string's storage: it lengthens the
// string a block at a time and writes behind what it holds, so that a key
// or a number costs a copy of its bytes and no call. The string holds
// exactly what was written once flush() or the destructor has run; until
// then its tail is room not yet written.
#ifndef QUAVLIST_JSONWRITER_H
#define QUAVLIST_JSONWRITER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class JsonWriter {
 public:
  // Appends to out, which the caller clears between lines.
  explicit JsonWriter(std::string& out);
  ~JsonWriter() { flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Cuts the string to what was written; writing may go on after it.
  void flush();

  void beginobject() { open('{'); }
  void endobject() { close('}'); }
  void beginarray() { open('['); }
  void endarray() { close(']'); }
  // The key of the next value of an object: plain ASCII that needs no
  // escape (the writer's own keys).
  JsonWriter& key(const char* name) {
    keytext(name, std::strlen(name));
    return *this;
  }

  void null() { value("null", 4); }
  void boolean(bool value) {
    if (value) {
      this->value("true", 4);
    } else {
      this->value("false", 5);
    }
  }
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
  // Room for n more bytes at at_.
  char* room(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) grow(n);
    return at_;
  }
  void grow(size_t n);
  // A comma unless the value opens its container or follows its key.
  bool needscomma() const {
    if (at_ == begin_) return false;
    const char last = at_[-1];
    return last != '{' && last != '[' && last != ':';
  }
  void open(char bracket) {
    char* p = room(2);
    if (needscomma()) *p++ = ',';
    *p++ = bracket;
    at_ = p;
  }
  void close(char bracket) {
    char* p = room(1);
    *p++ = bracket;
    at_ = p;
  }
  void keytext(const char* name, size_t length) {
    char* p = room(length + 4);
    if (needscomma()) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, name, length);
    p += length;
    *p++ = '"';
    *p++ = ':';
    at_ = p;
  }
  // text with the separator before it.
  void value(const char* text, size_t length) {
    char* p = room(length + 1);
    if (needscomma()) *p++ = ',';
    std::memcpy(p, text, length);
    at_ = p + length;
  }

  std::string& out_;
  char* begin_;  // out_'s storage
  char* at_;     // where the next byte goes
  char* end_;    // the end of out_'s length: the room written into
};

// The number as JSON writes it, the shortest digits that read back as value:
// exactly 15 digits before the point at most, else with an exponent.
void appenddouble(std::string& out, double value);

#endif
