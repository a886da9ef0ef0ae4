// Texts from a file as valid UTF-8: names in MIDI files are often Latin-1 or
// Shift-JIS, and every string the tool writes as JSON must be UTF-8.
#ifndef QUAVLIST_UTF8TEXT_H
#define QUAVLIST_UTF8TEXT_H

#include <string>
#include <string_view>

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool isutf8(std::string_view text);

// text with every ill-formed sequence (a byte that cannot begin a character,
// or the longest start of a character that is cut short) replaced by U+FFFD.
std::string replacedutf8(std::string_view text);

// The bytes of text as lower-case hexadecimal digits, two per byte.
std::string hexbytes(std::string_view text);

#endif
