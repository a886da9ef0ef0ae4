// A streaming JSON writer: appends to one string, kept and reused from file
// to file, so that an object costs no allocation once the string has grown
// to the longest line. Separators follow from what was written last.
//
// The writer writes into a block of its own and appends the block to the
// string each time it fills: a key costs a copy of its bytes and no call,
// and no byte of the string is written twice (lengthening the string itself
// would zero each byte before it is written). The string
// holds exactly what was written once flush() or the destructor has run,
// unless a line drain is set for it (input/linedrain.h): then flush() hands
// the string to the drain each time it has grown by a piece, and the string
// holds what was written since the drain last took it.
#ifndef QUAVLIST_JSONWRITER_H
#define QUAVLIST_JSONWRITER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "input/linedrain.h"
#include "tonvia/check.h"

class JsonWriter {
 public:
  // Appends to out, which the caller clears between lines.
  explicit JsonWriter(std::string& out);
  ~JsonWriter() { flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Appends what was written to the string; writing may go on after it,
  // in the block started anew.
  void flush();

  void beginobject() { open('{'); }
  void endobject() { close('}'); }
  void beginarray() { open('['); }
  void endarray() { close(']'); }
  // The key of the next value of an object: plain ASCII that needs no
  // escape (the writer's own keys). The length of a literal is known where
  // this is inlined.
  JsonWriter& key(const char* name) { return key(name, std::strlen(name)); }
  JsonWriter& key(const char* name, size_t length) {
    keytext(name, length);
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
  void number(int64_t value) { at_ = putinteger(separated(INTEGERROOM), value); }
  // The shortest digits that read back as value, as 1.0, 0.25, 1e+16.
  void number(double value);
  // units / 10^digits (digits 1..9), the same text as number() gives for
  // that quotient, written from the integer where that is exact.
  void decimal(int64_t units, int digits) {
    at_ = putdecimal(separated(DECIMALROOM), units, digits);
  }
  // Text that must be valid UTF-8, escaped as JSON needs.
  void string(const char* text, size_t length);
  void string(const std::string& text) { string(text.data(), text.size()); }
  void string(const char* text) { string(text, std::strlen(text)); }
  // Any bytes as a string of their hexadecimal digits, two a byte ("007fff").
  void hexstring(const char* bytes, size_t length);

  // A run of fixed shape written directly, for the objects that a line
  // holds many of: run(n) gives room for n bytes (at most RUNROOM) after the
  // separator that a value or key takes there, and endrun(p) ends the run
  // at p. The run holds members or values, written with the put functions
  // below, and may end in a key, a bracket or a value, but begins with none
  // of the closing brackets, which endobject() and endarray() write.
  static constexpr size_t RUNROOM = 1024;
  char* run(size_t n) {
    TONVIA_CHECK_IN("QUAVLIST", n <= RUNROOM);
    return separated(n);
  }
  void endrun(char* p) {
    at_ = p;
    comma_ = AFTERVALUE.byte[static_cast<uint8_t>(p[-1])];
  }

  // The text of a value written at p, as number() and decimal() write it;
  // each returns the end. At most INTEGERROOM and DECIMALROOM bytes.
  static constexpr size_t INTEGERROOM = 21;
  static constexpr size_t DECIMALROOM = 32;
  static char* putinteger(char* p, int64_t value) {
    if (value < 0) *p++ = '-';
    const uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return putcount(p, m);
  }
  // The digits of value at p; returns the end. Counts, numbers of tracks
  // and channels, settings and ticks: mostly below a million, written here
  // three digits at a time from the table (of which four bytes are stored,
  // the one past the end written over by what follows).
  static char* putcount(char* p, uint64_t value) {
    if (value < 1000) return TRIPLES.leading(p, static_cast<uint32_t>(value));
    if (value < 1000000) {
      const uint32_t v = static_cast<uint32_t>(value);
      const uint32_t high = v / 1000;
      return TRIPLES.all(TRIPLES.leading(p, high), v - high * 1000);
    }
    return putdigits(p, value);
  }
  static char* putdecimal(char* p, int64_t units, int digits);
  // putdecimal(p, us, 6): seconds from microseconds, the times of events.
  // Below 10^6 whole seconds (the times of nearly every file) in one pass:
  // the seconds and the fraction taken apart by one division, then three
  // digits at a time from the table.
  static char* putmicroseconds(char* p, int64_t us) {
    if (us < 100 || us >= 1000000000000LL) return putdecimal(p, us, 6);
    const uint64_t u = static_cast<uint64_t>(us);
    const uint32_t whole = static_cast<uint32_t>(u / 1000000);
    const uint32_t fraction = static_cast<uint32_t>(u - uint64_t{whole} * 1000000);
    if (whole < 1000) {
      p = TRIPLES.leading(p, whole);
    } else {
      const uint32_t high = whole / 1000;
      p = TRIPLES.all(TRIPLES.leading(p, high), whole - high * 1000);
    }
    *p++ = '.';
    if (fraction == 0) {
      *p++ = '0';
      return p;
    }
    const uint32_t high = fraction / 1000;
    const uint32_t low = fraction - high * 1000;
    p = TRIPLES.all(p, high);
    if (low == 0) return p - TRIPLES.trailingzeros(high);
    p = TRIPLES.all(p, low);
    return p - TRIPLES.trailingzeros(low);
  }
  // The digits of value at p; returns the end.
  static char* putdigits(char* p, uint64_t value);
  // The decimal digits of every number below 100, two by two.
  static const char PAIRS[201];
  // Per byte that a run ends in: a comma goes before what follows (all
  // but an opening bracket or the colon after a key).
  struct ByteFlags {
    bool byte[256];
  };
  static const ByteFlags AFTERVALUE;
  // The three digits of every number below 1000, each with a fourth byte
  // that holds the number of its digits without the zeros in front (low
  // four bits) and the number of its trailing zeros (high four bits).
  struct Triples {
    char text[1000][4];
    // The digits of value (below 1000) at p without the zeros in front;
    // returns the end. Four bytes are stored: the one past the end is
    // written over by what follows.
    char* leading(char* p, uint32_t value) const {
      const int length = text[value][3] & 0x0F;
      std::memcpy(p, text[value] + 3 - length, 4);
      return p + length;
    }
    // All three digits of value (below 1000) at p, as leading() stores them.
    char* all(char* p, uint32_t value) const {
      std::memcpy(p, text[value], 4);
      return p + 3;
    }
    int trailingzeros(uint32_t value) const { return text[value][3] >> 4; }
  };
  static const Triples TRIPLES;
  // Text (valid UTF-8) at p as string() writes it, its quotes with it,
  // where there is room for STRINGROOM(length) bytes; returns the end.
  static constexpr size_t STRINGROOM(size_t length) { return 6 * length + 10; }
  static char* putstring(char* p, const char* text, size_t length);
  // Text as it stands: a literal, or bytes that need no escape.
  template <size_t N>
  static char* put(char* p, const char (&literal)[N]) {
    std::memcpy(p, literal, N - 1);
    return p + N - 1;
  }
  static char* put(char* p, const char* text, size_t length) {
    std::memcpy(p, text, length);
    return p + length;
  }

 private:
  // The block's size: many times what a number, a decimal or a key takes,
  // and just below the 4 KiB from which the C library copies a block with
  // the processor's string instruction (no faster here, and counted a byte
  // at a time by valgrind, which the measurements of this code use).
  static constexpr size_t BLOCK = 4000;
  static_assert(RUNROOM < BLOCK, "a run fits a block with its separator");

  // Room for n more bytes (at most BLOCK) at at_.
  char* room(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) flush();
    return at_;
  }
  // Room for n more bytes after the separator, and the separator: a comma
  // unless what comes opens the line, follows its key or is the first in
  // its container. What comes next is a value or key of its own, so that
  // the one after it takes a comma.
  char* separated(size_t n) {
    char* p = room(n + 1);
    if (comma_) *p++ = ',';
    comma_ = true;
    return p;
  }
  void open(char bracket) {
    char* p = separated(1);
    *p++ = bracket;
    at_ = p;
    comma_ = false;
  }
  void close(char bracket) {
    char* p = room(1);
    *p++ = bracket;
    at_ = p;
    comma_ = true;
  }
  void keytext(const char* name, size_t length) {
    if (length > BLOCK - 4) {
      longkey(name, length);
      return;
    }
    char* p = separated(length + 3);
    *p++ = '"';
    std::memcpy(p, name, length);
    p += length;
    *p++ = '"';
    *p++ = ':';
    at_ = p;
    comma_ = false;
  }
  void longkey(const char* name, size_t length);
  // text (at most BLOCK - 1 bytes) with the separator before it.
  void value(const char* text, size_t length) {
    char* p = separated(length);
    std::memcpy(p, text, length);
    at_ = p + length;
  }

  std::string& out_;
  LineDrain* const drain_;  // set for out_ when the writer was made, or null
  char* at_;    // where the next byte goes in block_
  char* end_;   // the end of block_
  bool comma_;  // the next value or key takes a comma before it
  char block_[BLOCK];
};

// The number as JSON writes it, the shortest digits that read back as value:
// exactly 15 digits before the point at most, else with an exponent.
void appenddouble(std::string& out, double value);

#endif
