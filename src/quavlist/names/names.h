// GS and XG voice and drum-kit names, and the lookup that turns a channel's
// program and bank select values into a printable name (the General MIDI
// names come from the library, tonvia::gmprogramname()).
#ifndef QUAVLIST_NAMES_H
#define QUAVLIST_NAMES_H

#include <cstdint>

// Sound-set modes.
constexpr int16_t GM = 0;
constexpr int16_t GS = 1;
constexpr int16_t XG = 2;

struct VoiceName {
  uint8_t program;
  uint8_t bank;  // which bank select controller depends on the table
  const char* name;
};

extern const VoiceName gsvoices[448];
extern const VoiceName gsdrumkits[10];
extern const VoiceName xgvoices[357];
extern const VoiceName xgdrumkits[60];

// Negative bank or program values mean unset. Results are constant names or
// null.
const char* instrumentname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program,
                           int16_t mode);
const char* gmname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program);
const char* gsname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program);
const char* xgname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program);
const char* findvoice(const VoiceName* table, int16_t count, int16_t bank, int16_t program);
int16_t validvoice(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program);

#endif
