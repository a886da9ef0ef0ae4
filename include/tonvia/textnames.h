// Readable names for percussion keys, notes and programs. Functions that
// format a number return a static buffer of their own, valid until their
// next call; gmprogramname() formats nothing and returns a constant name or
// null.
#ifndef TONVIA_TEXTNAMES_H
#define TONVIA_TEXTNAMES_H

#include <cstdint>

namespace tonvia {

const char* drumname(int16_t note);
const char* notename(int16_t note);
const char* programname(int16_t program, int16_t channel);
// The General MIDI abbreviation of program 0..127 (at most 8 characters), or
// null for any other value.
const char* gmprogramname(int16_t program);

}  // namespace tonvia

#endif
