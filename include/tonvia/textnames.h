// Readable names for percussion keys, notes and programs. A name from a
// table is returned as the table's own constant text. A function that
// formats a number returns a buffer of its own, one per thread, valid until
// its next call in the same thread: two calls in one printf() show the
// second text twice, while threads never see each other's texts.
// gmprogramname() formats nothing and returns a constant name or null.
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
