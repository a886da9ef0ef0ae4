// Readable names for percussion keys, notes and programs. A name from a
// table is returned as the table's own constant text. A function that
// formats a number returns a buffer of its own, one per thread, valid until
// its next call in the same thread: two calls in one printf() show the
// second text twice, while threads never see each other's texts.
#ifndef TONVIA_TEXTNAMES_H
#define TONVIA_TEXTNAMES_H

#include <cstdint>

namespace tonvia {

const char* drumname(int16_t note);
const char* notename(int16_t note);
const char* programname(int16_t program, int16_t channel);

}  // namespace tonvia

#endif
