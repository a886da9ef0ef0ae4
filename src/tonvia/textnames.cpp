// Readable names for percussion keys, notes and programs.
#include "tonvia/textnames.h"

#include <cstdio>

namespace tonvia {

namespace {

// Both bounds are inclusive and also size the table below: 87 - 35 + 1 = 53 names. drumname()
// subtracts the lower one to get its index, so moving either bound means adding or removing rows
// at the matching end of the table, or the names shift against their keys.
constexpr int FIRSTDRUMKEY = 35;
constexpr int LASTDRUMKEY = 87;
// Channels count from 0 here, so programname() has to be given 9, not 10, to reach the drum sets.
constexpr int16_t DRUMCHANNEL = 9;  // channel 10 as printed

// General MIDI percussion, keys 35 to 87.
const char* const drumnames[LASTDRUMKEY - FIRSTDRUMKEY + 1] = {
    "Acoustic Bass Drum",  // 35
    "Bass Drum 1",         // 36
    "Side Stick",          // 37
    "Acoustic Snare",      // 38
    "Hand Clap",           // 39
    "Electric Snare",      // 40
    "Low Floor Tom",       // 41
    "Closed High-Hat",     // 42
    "High Floor Tom",      // 43
    "Pedal High Hat",      // 44
    "Low Tom",             // 45
    "Open High Hat",       // 46
    "Low-Mid Tom",         // 47
    "High-Mid Tom",        // 48
    "Crash Cymbal 1",      // 49
    "High Tom",            // 50
    "Ride Cymbal 1",       // 51
    "Chinese Cymbal",      // 52
    "Ride Bell",           // 53
    "Tambourine",          // 54
    "Splash Cymbal",       // 55
    "Cowbell",             // 56
    "Crash Cymbal 2",      // 57
    "Vibraslap",           // 58
    "Ride Cymbal 2",       // 59
    "High Bongo",          // 60
    "Low Bongo",           // 61
    "Mute High Conga",     // 62
    "Open High Conga",     // 63
    "Low Conga",           // 64
    "High Timbale",        // 65
    "Low Timbale",         // 66
    "High Agogo",          // 67
    "Low Agogo",           // 68
    "Cabasa",              // 69
    "Maracas",             // 70
    "Short Whistle",       // 71
    "Long Whistle",        // 72
    "Short Guiro",         // 73
    "Long Guiro",          // 74
    "Claves",              // 75
    "High Wood Block",     // 76
    "Low Wood Block",      // 77
    "Mute Cuica",          // 78
    "Open Cuica",          // 79
    "Mute Triangle",       // 80
    "Open Triangle",       // 81
    "Cabasa",              // 82
    "JingleBell",          // 83
    "Bell Tree",           // 84
    "Castanet",            // 85
    "Side Stick",          // 86
    "Taiko Low",           // 87
};

// General MIDI program abbreviations, indexed by program number, for
// programname() and, as they stand, gmprogramname().
const char* const programnames[128] = {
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

// Indexed by key % 12, so the row has to start at c: key 0 is a c. Black keys are spelled as
// sharps only.
const char* const pitchnames[12] = {"c",  "c#", "d",  "d#", "e",  "f",
                                    "f#", "g",  "g#", "a",  "a#", "b"};

// Drum sets on the drum channel, selected by program.
struct DrumSet {
  // Compared with the full program number, without masking, so a negative or large program matches
  // no row.
  int16_t program;
  const char* name;
};
// Searched from the front by programname(), so the rows need no order, but each program may appear
// once only: a second row for it would never be reached. The loop takes its bounds from the array,
// so a row can be added here alone.
const DrumSet drumsets[] = {
    {0, "Dr1"},  {16, "Dr2"}, {25, "Dr3"}, {32, "Dr4"},
    {40, "Dr5"}, {64, "Dr6"}, {24, "Dr7"}, {48, "Dr8"},
};

}  // namespace

// Keys 35 to 87 give a constant string from the table, others a numbered text. Key 38 is index 3,
// "Acoustic Snare"; key 34 gives "drum 34".
const char* drumname(int16_t note) {
  // One buffer per thread and per function: a numbered result holds until the same thread calls
  // this function again with a key outside the table, or ends. Copy it to keep it longer.
  static thread_local char buffer[16];
  // The low byte alone counts, which keeps the key in 0 to 255 even for a negative note: -1
  // becomes 255. The longest text, "drum 255", thus fits the buffer.
  const int key = note & 0xFF;
  if (key >= FIRSTDRUMKEY && key <= LASTDRUMKEY) return drumnames[key - FIRSTDRUMKEY];
  std::snprintf(buffer, sizeof buffer, "drum %d", key);
  return buffer;
}

// Every call writes the same per-thread buffer, so two results used in one expression would both
// show the later note. Copy the first before asking for the second.
const char* notename(int16_t note) {
  static thread_local char buffer[16];
  const int key = note & 0xFF;
  // Octaves are numbered so that key 60 is "c4": 60 % 12 = 0 and 60 / 12 - 1 = 4. Key 0 gives
  // "c-1" and key 127 gives "g9".
  std::snprintf(buffer, sizeof buffer, "%s%d", pitchnames[key % 12], key / 12 - 1);
  return buffer;
}

// The channel decides the table: program 0 is "Dr1" on channel 9 and "GrandPno" on any other. The
// result is never null.
const char* programname(int16_t program, int16_t channel) {
  static thread_local char buffer[16];
  if (channel == DRUMCHANNEL) {
    for (const DrumSet& set : drumsets) {
      // The name is a string literal, so the pointer stays valid after the loop.
      if (set.program == program) return set.name;
    }
  } else if (program >= 0 && program <= 127) {
    return programnames[program];
  }
  // Reached by a drum channel program without a set, which does not fall back to the melodic names
  // (program 1 there gives "1"), and by programs outside 0 to 127 elsewhere.
  std::snprintf(buffer, sizeof buffer, "%d", program);
  return buffer;
}

// Unlike programname(), this ignores channels and writes no buffer: the result is a constant
// string, or null outside 0 to 127, which the caller has to test for.
const char* gmprogramname(int16_t program) {
  return program >= 0 && program <= 127 ? programnames[program] : nullptr;
}

}  // namespace tonvia
