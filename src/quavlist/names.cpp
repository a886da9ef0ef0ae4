// General MIDI names, the GS and XG drum-kit tables and the lookup that picks
// a name for a channel's program and bank select values. The larger GS and XG
// voice tables are in gsvoices.cpp and xgvoices.cpp.
#include "names.h"

#include <iterator>

namespace {

constexpr int16_t DRUMCHANNEL = 9;  // channel 10 as printed

// The name for any program on the drum channel in GM mode.
constexpr const char* GMDRUMS = "GM Drums";

constexpr int16_t gsvoicecount = static_cast<int16_t>(std::size(gsvoices));
constexpr int16_t gsdrumkitcount = static_cast<int16_t>(std::size(gsdrumkits));
constexpr int16_t xgvoicecount = static_cast<int16_t>(std::size(xgvoices));
constexpr int16_t xgdrumkitcount = static_cast<int16_t>(std::size(xgdrumkits));

// Unset (negative) values are looked up as the given default.
int16_t orelse(int16_t value, int16_t unset) { return value < 0 ? unset : value; }

}  // namespace

// Indexed by program number.
const char* const gmnames[128] = {
    // programs 0 to 15
    "GrandPno",  // 0
    "BritePno",  // 1
    "El.Grand",  // 2
    "HnkyTonk",  // 3
    "ElPiano1",  // 4
    "ElPiano2",  // 5
    "Harpsich",  // 6
    "Clavi.",    // 7
    "Celesta",   // 8
    "Glocken",   // 9
    "MusicBox",  // 10
    "Vibes",     // 11
    "Marimba",   // 12
    "Xylophon",  // 13
    "TubulBel",  // 14
    "Dulcimer",  // 15
    // programs 16 to 31
    "DrawOrgn",  // 16
    "PercOrgn",  // 17
    "RockOrgn",  // 18
    "ChrcOrgn",  // 19
    "ReedOrgn",  // 20
    "Acordion",  // 21
    "Harmnica",  // 22
    "TangoAcd",  // 23
    "NylonGtr",  // 24
    "SteelGtr",  // 25
    "JazzGtr",   // 26
    "CleanGtr",  // 27
    "MuteGtr",   // 28
    "Ovrdrive",  // 29
    "Distortd",  // 30
    "Harmnics",  // 31
    // programs 32 to 47
    "WoodBass",  // 32
    "FngrBass",  // 33
    "PickBass",  // 34
    "Fretless",  // 35
    "SlapBas1",  // 36
    "SlapBas2",  // 37
    "SynBass1",  // 38
    "SynBass2",  // 39
    "Violin",    // 40
    "Viola",     // 41
    "Cello",     // 42
    "Contra",    // 43
    "TremStrg",  // 44
    "Pizzicto",  // 45
    "Harp",      // 46
    "Timpani",   // 47
    // programs 48 to 63
    "Ensmble1",  // 48
    "Ensmble2",  // 49
    "SynStrg1",  // 50
    "SynStrg2",  // 51
    "AahChoir",  // 52
    "OohChoir",  // 53
    "SynChoir",  // 54
    "OrchHit",   // 55
    "Trumpet",   // 56
    "Trombone",  // 57
    "Tuba",      // 58
    "MuteTrum",  // 59
    "FrenchHr",  // 60
    "BrasSect",  // 61
    "SynBras1",  // 62
    "SynBras2",  // 63
    // programs 64 to 79
    "SprnoSax",  // 64
    "AltoSax",   // 65
    "TenorSax",  // 66
    "BariSax",   // 67
    "Oboe",      // 68
    "EnglHorn",  // 69
    "Bassoon",   // 70
    "Clarinet",  // 71
    "Piccolo",   // 72
    "Flute",     // 73
    "Recorder",  // 74
    "PanFlute",  // 75
    "Bottle",    // 76
    "Shakhchi",  // 77
    "Whistle",   // 78
    "Ocarina",   // 79
    // programs 80 to 95
    "SquareLd",  // 80
    "SawLd",     // 81
    "CaliopLd",  // 82
    "ChiffLd",   // 83
    "CharanLd",  // 84
    "VoiceLd",   // 85
    "FifthLd",   // 86
    "Bass&Ld",   // 87
    "NewAgePd",  // 88
    "WarmPd",    // 89
    "PolySyPd",  // 90
    "ChoirPd",   // 91
    "BowedPd",   // 92
    "MetalPd",   // 93
    "HaloPd",    // 94
    "SweepPd",   // 95
    // programs 96 to 111
    "Rain",      // 96
    "SoundTrk",  // 97
    "Crystal",   // 98
    "Atmosphr",  // 99
    "Bright",    // 100
    "Goblin",    // 101
    "Echoes",    // 102
    "SciFi",     // 103
    "Sitar",     // 104
    "Banjo",     // 105
    "Shamisen",  // 106
    "Koto",      // 107
    "Kalimba",   // 108
    "Bagpipe",   // 109
    "Fiddle",    // 110
    "Shanai",    // 111
    // programs 112 to 127
    "TnklBell",  // 112
    "Agogo",     // 113
    "StlDrum",   // 114
    "WoodBlok",  // 115
    "TaikoDrm",  // 116
    "MelodTom",  // 117
    "SynthTom",  // 118
    "RevCymbl",  // 119
    "FretNoiz",  // 120
    "BrthNoiz",  // 121
    "Seashore",  // 122
    "Tweet",     // 123
    "Telphone",  // 124
    "Helicptr",  // 125
    "Applause",  // 126
    "Gunshot",   // 127
};

// Selected by program alone; the bank byte is not compared.
// clang-format off
const VoiceName gsdrumkits[10] = {
  {0, 127, "Standard"},
  {8, 127, "Room"},
  {16, 127, "Power"},
  {24, 127, "Electro"},
  {25, 127, "Analog"},
  {32, 127, "Jazz"},
  {40, 127, "Brush"},
  {48, 127, "Classic"},
  {56, 127, "SFX1"},
  {127, 127, "GM"},
};
// clang-format on

// Bank is the bank select MSB: 127 drum kits, 126 SFX kits, 64 SFX voices.
const VoiceName xgdrumkits[60] = {
    // bank 64 (49 rows)
    {0, 64, "CuttngNz"},
    {1, 64, "CuttngNz2"},
    {2, 64, "DstCutNz"},
    {3, 64, "StrSlap"},
    {4, 64, "B.Slide"},
    {5, 64, "P.Scrape"},
    {16, 64, "Fl.KClik"},
    {32, 64, "Rain"},
    {33, 64, "Thunder"},
    {34, 64, "Wind"},
    {35, 64, "Stream"},
    {36, 64, "Bubble"},
    {37, 64, "Feed"},
    {48, 64, "Dog"},
    {49, 64, "Horse"},
    {50, 64, "Bird2"},
    {51, 64, "Kitty"},
    {52, 64, "Growl"},
    {53, 64, "Haunted"},
    {54, 64, "Ghost"},
    {55, 64, "Maou"},
    {64, 64, "Tel.Dial"},
    {65, 64, "DoorSqek"},
    {66, 64, "DoorSlam"},
    {67, 64, "Scratch"},
    {68, 64, "Scratch2"},
    {69, 64, "WindChm"},
    {70, 64, "Telphon2"},
    {80, 64, "CarEngin"},
    {81, 64, "CarStop"},
    {82, 64, "CarPass"},
    {83, 64, "CarCrash"},
    {84, 64, "Siren"},
    {85, 64, "Train"},
    {86, 64, "Jetplane"},
    {87, 64, "Starship"},
    {88, 64, "Burst"},
    {89, 64, "Coaster"},
    {90, 64, "SbMarine"},
    {96, 64, "Laughing"},
    {97, 64, "Scream"},
    {98, 64, "Punch"},
    {99, 64, "Heart"},
    {100, 64, "FootStep"},
    {101, 64, "Applaus2"},
    {112, 64, "MchinGun"},
    {113, 64, "LaserGun"},
    {114, 64, "Xplosion"},
    {115, 64, "FireWork"},
    // bank 126 (2 rows)
    {0, 126, "SFX1"},
    {1, 126, "SFX2"},
    // bank 127 (9 rows)
    {0, 127, "Standard"},
    {1, 127, "Standrd2"},
    {8, 127, "Room"},
    {16, 127, "Rock"},
    {24, 127, "Electro"},
    {25, 127, "Analog"},
    {32, 127, "Jazz"},
    {40, 127, "Brush"},
    {48, 127, "Classic"},
};

int16_t validvoice(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program) {
  auto inbyte = [](int16_t v) { return v >= 0 && v <= 127; };
  return channel >= 0 && channel <= 15 && inbyte(bankmsb) && inbyte(banklsb) && inbyte(program) ? 1
                                                                                                : 0;
}

const char* findvoice(const VoiceName* table, int16_t count, int16_t bank, int16_t program) {
  if (table == nullptr) return nullptr;
  for (int16_t i = 0; i < count; ++i) {
    if (table[i].program == program && table[i].bank == bank) return table[i].name;
  }
  return nullptr;
}

const char* gmname(int16_t channel, int16_t /*bankmsb*/, int16_t /*banklsb*/, int16_t program) {
  program = orelse(program, 0);
  if (!validvoice(channel, 0, 0, program)) return nullptr;
  if (channel == DRUMCHANNEL) return GMDRUMS;
  return gmnames[program];
}

const char* gsname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program) {
  bankmsb = orelse(bankmsb, 0);
  banklsb = orelse(banklsb, 0);
  program = orelse(program, 0);
  if (!validvoice(channel, bankmsb, banklsb, program)) return nullptr;
  if (channel == DRUMCHANNEL) {
    for (int16_t i = 0; i < gsdrumkitcount; ++i) {
      if (gsdrumkits[i].program == program) return gsdrumkits[i].name;
    }
    return nullptr;
  }
  // GS variations are selected by the MSB alone; a set LSB names no GS voice.
  if (banklsb != 0) return nullptr;
  return findvoice(gsvoices, gsvoicecount, bankmsb, program);
}

const char* xgname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program) {
  // Without a bank select the drum channel plays the drum kits of MSB 127.
  bankmsb = orelse(bankmsb, channel == DRUMCHANNEL ? 127 : 0);
  banklsb = orelse(banklsb, 0);
  program = orelse(program, 0);
  if (!validvoice(channel, bankmsb, banklsb, program)) return nullptr;
  if (channel != DRUMCHANNEL) {
    // XG voice variations are numbered by the LSB; the MSB plays no part.
    const char* name = findvoice(xgvoices, xgvoicecount, banklsb, program);
    if (name != nullptr) return name;
  }
  return findvoice(xgdrumkits, xgdrumkitcount, bankmsb, program);
}

const char* instrumentname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program,
                           int16_t mode) {
  const char* name = nullptr;
  if (mode == GS) {
    name = gsname(channel, bankmsb, banklsb, program);
  } else if (mode == XG) {
    name = xgname(channel, bankmsb, banklsb, program);
  }
  // The GM names catch whatever the GS or XG tables do not name.
  if (name == nullptr) name = gmname(channel, bankmsb, banklsb, program);
  return name;
}
