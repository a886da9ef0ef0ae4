// A line of the report built in a small buffer and written to its stream in
// one piece (or several, for a long line), in place of one formatted print
// per field: the same bytes in the same order.
#ifndef QUAVLIST_LINEBUFFER_H
#define QUAVLIST_LINEBUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

class LineBuffer {
 public:
  explicit LineBuffer(FILE* out) : out_(out) {}
  ~LineBuffer() { flush(); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Appends the text up to its NUL.
  LineBuffer& text(const char* text) { return bytes(text, std::strlen(text)); }
  // Appends a string literal, whose length is known where it is written.
  template <size_t N>
  LineBuffer& literal(const char (&text)[N]) {
    if (sizeof buffer_ - used_ >= N - 1) {
      std::memcpy(buffer_ + used_, text, N - 1);
      used_ += N - 1;
      return *this;
    }
    return bytes(text, N - 1);
  }
  // Appends count bytes of text.
  LineBuffer& bytes(const char* text, size_t count) {
    if (count <= sizeof buffer_ - used_) {
      std::memcpy(buffer_ + used_, text, count);
      used_ += count;
      return *this;
    }
    while (count > 0) {
      if (used_ == sizeof buffer_) flush();
      const size_t room = sizeof buffer_ - used_;
      const size_t piece = count < room ? count : room;
      std::memcpy(buffer_ + used_, text, piece);
      used_ += piece;
      text += piece;
      count -= piece;
    }
    return *this;
  }
  // Appends the number in decimal, as "%ld" prints it: two digits at a
  // time, from the last, into the buffer's free end when it has room.
  LineBuffer& number(long value) {
    char digits[24];
    size_t n = sizeof digits;
    // The magnitude in unsigned arithmetic, so that the smallest value does
    // not overflow.
    const bool negative = value < 0;
    unsigned long rest = negative ? 0ul - static_cast<unsigned long>(value)
                                  : static_cast<unsigned long>(value);
    while (rest >= 100) {
      const unsigned long pair = rest % 100;
      rest /= 100;
      n -= 2;
      digits[n] = PAIRS[2 * pair];
      digits[n + 1] = PAIRS[2 * pair + 1];
    }
    if (rest >= 10) {
      n -= 2;
      digits[n] = PAIRS[2 * rest];
      digits[n + 1] = PAIRS[2 * rest + 1];
    } else {
      digits[--n] = static_cast<char>('0' + rest);
    }
    if (negative) digits[--n] = '-';
    return bytes(digits + n, sizeof digits - n);
  }
  // Room for count bytes at the buffer's free end, to be filled and taken
  // with commit(): what the buffer holds is written out first where it has
  // less room. Null (with the buffer written out) when it cannot hold as
  // many at all.
  char* reserve(size_t count) {
    if (sizeof buffer_ - used_ < count) {
      flush();
      if (count > sizeof buffer_) return nullptr;
    }
    return buffer_ + used_;
  }
  // Takes the bytes written from reserve()'s pointer up to end.
  void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_); }
  // Writes the number (0..65535) in decimal at w; the end of its digits.
  static char* putnumber(char* w, uint16_t value) {
    const size_t count = value >= 10000 ? 5 : value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    char* const end = w + count;
    char* q = end;
    uint32_t rest = value;
    while (rest >= 10) {
      const uint32_t pair = rest % 100;
      rest /= 100;
      q -= 2;
      std::memcpy(q, PAIRS + 2 * pair, 2);
    }
    if (q != w) *--q = static_cast<char>('0' + rest);
    return end;
  }

  // Writes what the buffer holds; before anything else writes to the
  // stream.
  void flush() {
    if (used_ > 0) std::fwrite(buffer_, 1, used_, out_);
    used_ = 0;
  }

 private:
  // The two digits of each number below 100.
  static constexpr char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  FILE* out_;
  size_t used_ = 0;
  char buffer_[1024];
};

#endif
