// The full General MIDI names of the 128 melodic programs.
#ifndef QUAVLIST_GMNAMES_H
#define QUAVLIST_GMNAMES_H

#include <cstdint>

// The name of program 0..127 ("Acoustic Grand Piano"), or null.
const char* gmfullname(int16_t program);

#endif
