// The GS and XG drum-kit tables and the lookup that picks a name for a
// channel's program and bank select values. The larger GS and XG voice tables
// are in gsvoices.cpp and xgvoices.cpp; the General MIDI program names are the
// library's (tonvia::gmprogramname()).
#include "names/names.h"

#include <iterator>

#include "tonvia/textnames.h"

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

// The rows of a large voice table by bank: a bank's rows all lie between its
// first and its last row, so a lookup scans those alone, and a bank the table
// does not have (bank 0, the most common) costs nothing. Built once, on first
// use; the answer is findvoice()'s, the first row that matches.
class BankIndex {
 public:
  BankIndex(const VoiceName* table, int16_t count) : table_(table) {
    for (int16_t i = 0; i < count; ++i) {
      const uint8_t bank = table[i].bank;
      if (bank >= BANKS) continue;  // no lookup asks for it
      if (end_[bank] == 0) begin_[bank] = static_cast<uint16_t>(i);
      end_[bank] = static_cast<uint16_t>(i + 1);
    }
  }

  // bank and program in 0..127.
  const char* find(int16_t bank, int16_t program) const {
    for (uint16_t i = begin_[bank]; i < end_[bank]; ++i) {
      if (table_[i].program == program && table_[i].bank == bank) return table_[i].name;
    }
    return nullptr;
  }

 private:
  static constexpr int16_t BANKS = 128;
  const VoiceName* table_;
  uint16_t begin_[BANKS] = {};
  uint16_t end_[BANKS] = {};  // one past the bank's last row; 0: no row
};

}  // namespace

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
  return tonvia::gmprogramname(program);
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
  static const BankIndex gsindex(gsvoices, gsvoicecount);
  return gsindex.find(bankmsb, program);
}

const char* xgname(int16_t channel, int16_t bankmsb, int16_t banklsb, int16_t program) {
  // Without a bank select the drum channel plays the drum kits of MSB 127.
  bankmsb = orelse(bankmsb, channel == DRUMCHANNEL ? 127 : 0);
  banklsb = orelse(banklsb, 0);
  program = orelse(program, 0);
  if (!validvoice(channel, bankmsb, banklsb, program)) return nullptr;
  if (channel != DRUMCHANNEL) {
    // XG voice variations are numbered by the LSB; the MSB plays no part.
    static const BankIndex xgindex(xgvoices, xgvoicecount);
    const char* name = xgindex.find(banklsb, program);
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
