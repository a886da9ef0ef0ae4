// Name tables and the lookup that picks a channel's instrument name in GM, GS
// and XG mode.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "names/names.h"
#include "tonvia/textnames.h"

namespace {

// Checks the instrument name tables row by row and then the functions that search them, ending
// with the choice of one name from channel, bank, program and mode. The four tables are gathered
// in one constant list with their labels and lengths, and the helpers built on it count rows or
// add up program numbers for a bank. The table tests come first because the lookup tests take
// their expected answers from those same rows. Later tests go from the plain search, through the
// lookups for a single set, to the full choice with its fallback to GM names. The tests change no
// shared state, so they can run alone or in any order.
struct Table {
  const char* label;
  // Doubles as the key by which countof recognises a table, so it must be the array's own first
  // element.
  const VoiceName* rows;
  int16_t count;
};

// The lengths are taken here, where the arrays still have their bounds; once stored as a pointer
// in rows, an array no longer knows its size. A new table has to be listed here, or the loops over
// tables skip it and countof gives 0 for it.
const Table tables[] = {
    {"gsvoices", gsvoices, static_cast<int16_t>(std::size(gsvoices))},
    {"gsdrumkits", gsdrumkits, static_cast<int16_t>(std::size(gsdrumkits))},
    {"xgvoices", xgvoices, static_cast<int16_t>(std::size(xgvoices))},
    {"xgdrumkits", xgdrumkits, static_cast<int16_t>(std::size(xgdrumkits))},
};

// Compares addresses, not contents. A pointer into the middle of a table, or to an array that is
// not in the list, gives 0, and the loops that use the result then visit no row.
int16_t countof(const VoiceName* table) {
  for (const Table& t : tables) {
    if (t.rows == table) return t.count;
  }
  return 0;
}

// Scans the whole table and does not rely on the rows being grouped by bank, so the count stays
// right even when GroupedByBankInRisingOrder fails.
int rowsinbank(const VoiceName* table, int bank) {
  int n = 0;
  for (int16_t i = 0; i < countof(table); ++i) n += table[i].bank == bank ? 1 : 0;
  return n;
}

// A row with program 0 adds nothing to the sum, so the sum needs rowsinbank beside it. Bank 126 of
// xgdrumkits holds programs 0 and 1: the sum is 1 with or without the first row, and only the
// count of 2 shows that it is there.
int programsinbank(const VoiceName* table, int bank) {
  int sum = 0;
  for (int16_t i = 0; i < countof(table); ++i) sum += table[i].bank == bank ? table[i].program : 0;
  return sum;
}

// Every row is filled in: a name of 1 to 9 characters, no row left zeroed
// (an array declared longer than its rows ends in rows of null names).
TEST(NameTables, EveryRowHasAShortName) {
  for (int16_t program = 0; program < 128; ++program) {
    const char* name = gmname(0, 0, 0, program);
    // Must be an ASSERT: it leaves the test at once, while an EXPECT would go on to call strlen on
    // a null pointer.
    ASSERT_NE(name, nullptr) << program;
    EXPECT_GE(std::strlen(name), 1u);
    EXPECT_LE(std::strlen(name), 9u) << name;
  }
  for (const Table& t : tables) {
    for (int16_t i = 0; i < t.count; ++i) {
      // Stops the test at a zeroed row before strlen can read through its null name.
      ASSERT_NE(t.rows[i].name, nullptr) << t.label << " row " << i;
      EXPECT_GE(std::strlen(t.rows[i].name), 1u) << t.label << " row " << i;
      EXPECT_LE(std::strlen(t.rows[i].name), 9u) << t.label << " row " << i;
      // Programs and banks are MIDI data values of seven bits, so 127 is the highest that can be
      // selected.
      EXPECT_LE(t.rows[i].program, 127) << t.label << " row " << i;
      EXPECT_LE(t.rows[i].bank, 127) << t.label << " row " << i;
    }
  }
}

// The rows of every bank and the sum of their program numbers, from the
// published lists; together the groups must account for all rows, so no row
// sits in a bank of its own by mistake, and a row moved to another bank or
// given another program changes a sum.
TEST(NameTables, RowsPerBank) {
  struct Case {
    const VoiceName* table;
    int bank;
    int rows;
    int programs;  // sum of the group's program numbers
  };
  // clang-format off
  const Case cases[] = {
      // gsvoices
      {gsvoices, 1, 49, 3720}, {gsvoices, 2, 22, 2059}, {gsvoices, 3, 15, 1490},
      {gsvoices, 4, 11, 1081}, {gsvoices, 5, 9, 890}, {gsvoices, 6, 7, 709},
      {gsvoices, 7, 3, 304}, {gsvoices, 8, 57, 2892}, {gsvoices, 9, 17, 1082},
      {gsvoices, 10, 5, 342}, {gsvoices, 11, 2, 160}, {gsvoices, 16, 25, 1353},
      {gsvoices, 17, 5, 228}, {gsvoices, 18, 3, 153}, {gsvoices, 19, 1, 98},
      {gsvoices, 24, 11, 313}, {gsvoices, 25, 2, 60}, {gsvoices, 26, 1, 4},
      {gsvoices, 32, 8, 162}, {gsvoices, 33, 1, 16}, {gsvoices, 40, 2, 40},
      {gsvoices, 126, 65, 2119}, {gsvoices, 127, 127, 8025},
      // xgvoices
      {xgvoices, 1, 10, 51}, {xgvoices, 3, 3, 149}, {xgvoices, 6, 4, 260},
      {xgvoices, 8, 7, 444}, {xgvoices, 12, 4, 229}, {xgvoices, 14, 3, 261},
      {xgvoices, 16, 7, 391}, {xgvoices, 17, 2, 145}, {xgvoices, 18, 13, 707},
      {xgvoices, 19, 4, 299}, {xgvoices, 20, 4, 276}, {xgvoices, 24, 7, 361},
      {xgvoices, 25, 3, 111}, {xgvoices, 27, 7, 380}, {xgvoices, 28, 2, 139},
      {xgvoices, 32, 18, 603}, {xgvoices, 33, 4, 73}, {xgvoices, 34, 3, 56},
      {xgvoices, 35, 14, 651}, {xgvoices, 36, 2, 46}, {xgvoices, 37, 4, 123},
      {xgvoices, 38, 2, 46}, {xgvoices, 39, 1, 61}, {xgvoices, 40, 27, 1117},
      {xgvoices, 41, 15, 649}, {xgvoices, 42, 4, 212}, {xgvoices, 43, 7, 246},
      {xgvoices, 45, 12, 493}, {xgvoices, 64, 50, 3423}, {xgvoices, 65, 30, 2182},
      {xgvoices, 66, 15, 1127}, {xgvoices, 67, 8, 652}, {xgvoices, 68, 3, 301},
      {xgvoices, 69, 3, 301}, {xgvoices, 70, 2, 199}, {xgvoices, 71, 2, 199},
      {xgvoices, 72, 2, 199}, {xgvoices, 96, 27, 1976}, {xgvoices, 97, 11, 848},
      {xgvoices, 98, 5, 462}, {xgvoices, 99, 2, 231}, {xgvoices, 100, 2, 231},
      {xgvoices, 101, 2, 231},
      // xgdrumkits
      {xgdrumkits, 64, 49, 3099}, {xgdrumkits, 126, 2, 1}, {xgdrumkits, 127, 9, 194},
  };
  // clang-format on
  int total[3] = {0, 0, 0};
  // The groups are tested one at a time, so a row that has slipped into a neighbouring bank shows
  // up as two failures, one in the bank it left and one in the bank it joined.
  for (const Case& c : cases) {
    EXPECT_EQ(rowsinbank(c.table, c.bank), c.rows) << "bank " << c.bank;
    EXPECT_EQ(programsinbank(c.table, c.bank), c.programs) << "bank " << c.bank;
    // Adds the expected rows, not the counted ones, which the check above has already compared.
    // Index 0 is gsvoices, 1 is xgvoices and 2 is anything else, so a case for gsdrumkits would be
    // added to the xgdrumkits total.
    total[c.table == gsvoices ? 0 : c.table == xgvoices ? 1 : 2] += c.rows;
  }
  // The totals tie the groups together: for xgdrumkits 49 + 2 + 9 = 60. Later tests pass 448, 357
  // and 60 to findvoice as literal row counts, so a table that gains or loses rows needs those
  // numbers changed as well.
  EXPECT_EQ(total[0], 448);
  EXPECT_EQ(total[1], 357);
  EXPECT_EQ(total[2], 60);
  // This table has a single bank, so it is checked here and not in the list of cases;
  // GmNamesAndDrumKits compares its rows one by one.
  EXPECT_EQ(rowsinbank(gsdrumkits, 127), 10);
}

// A search by program and bank stops at the first match, so a second row with the same pair could
// not be reached. The same program in different banks is normal: gsvoices has program 4 in banks
// 24, 25 and 26.
TEST(NameTables, NoProgramAndBankTwiceInATable) {
  for (const Table& t : tables) {
    std::set<std::pair<int, int>> seen;
    for (int16_t i = 0; i < t.count; ++i) {
      // insert reports false in second when the pair is already in the set.
      EXPECT_TRUE(seen.insert({t.rows[i].program, t.rows[i].bank}).second)
          << t.label << " program " << int(t.rows[i].program) << " bank " << int(t.rows[i].bank);
    }
  }
}

// Every table is laid out as its source lists it: grouped by bank in rising
// order, each group's programs rising, so that each group can be checked
// against its list line by line.
TEST(NameTables, GroupedByBankInRisingOrder) {
  for (const Table& t : tables) {
    // Starts at 1 because each row is compared with the one before it.
    for (int16_t i = 1; i < t.count; ++i) {
      // The bank decides first and the program only within a bank. In gsvoices, bank 1 ends with
      // program 127 and bank 2 begins with program 2, which counts as rising although the program
      // falls. Two rows with equal bank and program fail, since both comparisons are strict.
      const VoiceName& before = t.rows[i - 1];
      const VoiceName& row = t.rows[i];
      const bool rising =
          row.bank > before.bank || (row.bank == before.bank && row.program > before.program);
      EXPECT_TRUE(rising) << t.label << " row " << i << ": bank " << int(row.bank) << " program "
                          << int(row.program);
    }
  }
}

// The first, last and (for large groups) a middle row of every bank group.
TEST(NameTables, SampleRowsOfEveryBank) {
  struct Case {
    const VoiceName* table;
    int16_t bank;
    int16_t program;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {gsvoices, 1, 2, "ElGrPno1"}, {gsvoices, 1, 87, "Big&Low"}, {gsvoices, 1, 127, "MchinGun"},
      {gsvoices, 2, 2, "ElGrPno2"}, {gsvoices, 2, 99, "NylnHarp"}, {gsvoices, 2, 127, "LaserGun"},
      {gsvoices, 3, 35, "Fretles4"}, {gsvoices, 3, 127, "Xplosion"},
      {gsvoices, 4, 35, "SynFretl"}, {gsvoices, 4, 126, "Heart"},
      {gsvoices, 5, 35, "Smooth"}, {gsvoices, 5, 126, "FootStep"},
      {gsvoices, 6, 80, "LMSquare"}, {gsvoices, 6, 125, "Train"},
      {gsvoices, 7, 81, "DynaSaw"}, {gsvoices, 7, 125, "JetPlane"},
      {gsvoices, 8, 0, "GrndPnoK"}, {gsvoices, 8, 40, "SlowVln"}, {gsvoices, 8, 125, "Starship"},
      {gsvoices, 9, 14, "Carillon"}, {gsvoices, 9, 125, "Burst"},
      {gsvoices, 10, 38, "TeknoBa"}, {gsvoices, 10, 112, "Gamelan"},
      {gsvoices, 11, 48, "ChoirStr"}, {gsvoices, 11, 112, "S.Gamlan"},
      {gsvoices, 16, 0, "MelloGrP"}, {gsvoices, 16, 48, "S.Strngs"}, {gsvoices, 16, 125, "Boaster"},
      {gsvoices, 17, 12, "Balafon2"}, {gsvoices, 17, 98, "AirBells"},
      {gsvoices, 18, 16, "60sDrOr3"}, {gsvoices, 18, 98, "BellHarp"},
      {gsvoices, 19, 98, "Gamelmba"},
      {gsvoices, 24, 4, "60sEl.P"}, {gsvoices, 24, 105, "Oud"},
      {gsvoices, 25, 4, "HardEl.P"}, {gsvoices, 25, 56, "WarmTrp"},
      {gsvoices, 26, 4, "MelloEP1"},
      {gsvoices, 32, 4, "El.Pno1K"}, {gsvoices, 32, 52, "Ch.Aahs2"},
      {gsvoices, 33, 16, "EvenBar"},
      {gsvoices, 40, 16, "OrganBa"}, {gsvoices, 40, 24, "LequintG"},
      {gsvoices, 126, 0, "A-Piano1"}, {gsvoices, 126, 32, "Choir-4"}, {gsvoices, 126, 103, "xylophen"},
      {gsvoices, 127, 0, "a.piano1"}, {gsvoices, 127, 63, "sitar"}, {gsvoices, 127, 127, "eftjngl"},
      {xgvoices, 1, 0, "GrndPnoK"}, {xgvoices, 1, 12, "MarimbaK"},
      {xgvoices, 3, 48, "S.Strngs"}, {xgvoices, 3, 52, "S.Choir"},
      {xgvoices, 6, 39, "MelloSB1"}, {xgvoices, 6, 81, "Saw2"},
      {xgvoices, 8, 40, "SlowVln"}, {xgvoices, 8, 102, "EchoPad2"},
      {xgvoices, 12, 30, "DstRthmG"}, {xgvoices, 12, 98, "SynDrCmp"},
      {xgvoices, 14, 61, "SfrzndBr"}, {xgvoices, 14, 102, "EchoPan"},
      {xgvoices, 16, 24, "NylonGt2"}, {xgvoices, 16, 89, "ThickPad"},
      {xgvoices, 17, 56, "BriteTrp"}, {xgvoices, 17, 89, "SoftPad"},
      {xgvoices, 18, 0, "MelloGrP"}, {xgvoices, 18, 99, "WarmAtms"},
      {xgvoices, 19, 39, "SynBa2Dk"}, {xgvoices, 19, 99, "HollwRls"},
      {xgvoices, 20, 38, "FastResB"}, {xgvoices, 20, 95, "Shwimmer"},
      {xgvoices, 24, 17, "70sPcOr1"}, {xgvoices, 24, 85, "SynthAah"},
      {xgvoices, 25, 6, "Harpsi.2"}, {xgvoices, 25, 81, "WaspySyn"},
      {xgvoices, 27, 7, "ClaviWah"}, {xgvoices, 27, 97, "Prologue"},
      {xgvoices, 28, 34, "MutePkBa"}, {xgvoices, 28, 105, "MuteBnjo"},
      {xgvoices, 32, 2, "Det.CP80"}, {xgvoices, 32, 104, "DetSitar"},
      {xgvoices, 33, 5, "DX.Hard"}, {xgvoices, 33, 35, "Fretles3"},
      {xgvoices, 34, 5, "DXLegend"}, {xgvoices, 34, 35, "Fretles4"},
      {xgvoices, 35, 6, "Harpsi.3"}, {xgvoices, 35, 104, "Sitar2"},
      {xgvoices, 36, 16, "DrawOrg2"}, {xgvoices, 36, 30, "PowerGt2"},
      {xgvoices, 37, 16, "60sDrOr3"}, {xgvoices, 37, 60, "HornOrch"},
      {xgvoices, 38, 16, "EvenBar"}, {xgvoices, 38, 30, "Dst.5ths"},
      {xgvoices, 39, 61, "BrssFall"},
      {xgvoices, 40, 0, "PianoStr"}, {xgvoices, 40, 39, "ModulrBa"}, {xgvoices, 40, 99, "NylonEP"},
      {xgvoices, 41, 0, "Dream"}, {xgvoices, 41, 98, "ClearBel"},
      {xgvoices, 42, 5, "DXKotoEP"}, {xgvoices, 42, 98, "ChorBell"},
      {xgvoices, 43, 24, "VelGtHrm"}, {xgvoices, 43, 65, "HyprAlto"},
      {xgvoices, 45, 4, "VXElP1"}, {xgvoices, 45, 96, "ClaviPad"},
      {xgvoices, 64, 4, "60sEl.P"}, {xgvoices, 64, 82, "VentSyn"}, {xgvoices, 64, 119, "RevCym2"},
      {xgvoices, 65, 7, "PierceCl"}, {xgvoices, 65, 89, "RotarStr"}, {xgvoices, 65, 118, "ElecPerc"},
      {xgvoices, 66, 16, "CheezOrg"}, {xgvoices, 66, 117, "RockTom"},
      {xgvoices, 67, 16, "DrawOrg3"}, {xgvoices, 67, 102, "Creation"},
      {xgvoices, 68, 98, "VibeBell"}, {xgvoices, 68, 102, "Stardust"},
      {xgvoices, 69, 98, "DigiBell"}, {xgvoices, 69, 102, "ResoPan"},
      {xgvoices, 70, 98, "AirBells"}, {xgvoices, 70, 101, "Night"},
      {xgvoices, 71, 98, "BellHarp"}, {xgvoices, 71, 101, "Glisten"},
      {xgvoices, 72, 98, "Gamelmba"}, {xgvoices, 72, 101, "Puffy"},
      {xgvoices, 96, 12, "Balafon"}, {xgvoices, 96, 81, "SeqAna"}, {xgvoices, 96, 119, "RevSnar1"},
      {xgvoices, 97, 12, "Balafon2"}, {xgvoices, 97, 119, "RevSnar2"},
      {xgvoices, 98, 12, "LogDrum"}, {xgvoices, 98, 119, "RevKick1"},
      {xgvoices, 99, 112, "S.Gamlan"}, {xgvoices, 99, 119, "RevConBD"},
      {xgvoices, 100, 112, "RamaCym"}, {xgvoices, 100, 119, "RevTom1"},
      {xgvoices, 101, 112, "AsianBel"}, {xgvoices, 101, 119, "RevTom2"},
      {xgdrumkits, 64, 0, "CuttngNz"}, {xgdrumkits, 64, 67, "Scratch"}, {xgdrumkits, 64, 115, "FireWork"},
      {xgdrumkits, 126, 0, "SFX1"}, {xgdrumkits, 126, 1, "SFX2"},
      {xgdrumkits, 127, 0, "Standard"}, {xgdrumkits, 127, 48, "Classic"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Goes through findvoice instead of indexing the rows, so a sample stays valid when rows are
    // added before it.
    const char* name = findvoice(c.table, countof(c.table), c.bank, c.program);
    ASSERT_NE(name, nullptr) << "bank " << c.bank << " program " << c.program;
    EXPECT_STREQ(name, c.name) << "bank " << c.bank << " program " << c.program;
  }
}

// The GM names are sampled, mostly where one group of eight programs ends and the next begins,
// while the GS drum kits are compared in full.
TEST(NameTables, GmNamesAndDrumKits) {
  struct Case {
    int16_t program;
    const char* name;
  };
  const Case gm[] = {
      {0, "GrandPno"},  {7, "Clavi."},     {15, "Dulcimer"}, {16, "DrawOrgn"}, {31, "Harmnics"},
      {32, "WoodBass"}, {47, "Timpani"},   {48, "Ensmble1"}, {63, "SynBras2"}, {64, "SprnoSax"},
      {79, "Ocarina"},  {80, "SquareLd"},  {87, "Bass&Ld"},  {95, "SweepPd"},  {96, "Rain"},
      {111, "Shanai"},  {112, "TnklBell"}, {127, "Gunshot"},
  };
  // Channel 0 is used because channel 9 would give the drum set's name whatever the program.
  for (const Case& c : gm) EXPECT_STREQ(gmname(0, 0, 0, c.program), c.name) << c.program;

  // Has to list the kits in table order, since the loop below compares the two arrays index by
  // index.
  const Case kits[] = {
      {0, "Standard"}, {8, "Room"},   {16, "Power"},   {24, "Electro"}, {25, "Analog"},
      {32, "Jazz"},    {40, "Brush"}, {48, "Classic"}, {56, "SFX1"},    {127, "GM"},
  };
  // The loop runs to the length of kits, so a shorter gsdrumkits would be read past its end if
  // this did not stop the test.
  ASSERT_EQ(std::size(kits), std::size(gsdrumkits));
  for (size_t i = 0; i < std::size(kits); ++i) {
    EXPECT_EQ(gsdrumkits[i].program, kits[i].program);
    EXPECT_EQ(gsdrumkits[i].bank, 127);
    EXPECT_STREQ(gsdrumkits[i].name, kits[i].name);
  }
}

// Names that are easy to get wrong when typed: blanks, quotes, case, names
// that stand twice, and the longest names.
TEST(NameTables, UnusualNames) {
  EXPECT_STREQ(findvoice(gsvoices, 448, 127, 34), "choir pd");
  const char* organ = findvoice(xgvoices, 357, 40, 16);
  ASSERT_NE(organ, nullptr);
  // The backslash belongs only to the source text. The name itself is eight characters, 1 6 + 2 "
  // 2 / 3, which puts the quote at index 4.
  EXPECT_STREQ(organ, "16+2\"2/3");
  EXPECT_EQ(std::strlen(organ), 8u);
  EXPECT_EQ(organ[4], '"');
  // Programs 4 and 5 share one name, so equal names in neighbouring rows are not a copying slip
  // here; programs 115 and 116 of bank 127 do the same below.
  EXPECT_STREQ(findvoice(gsvoices, 448, 126, 4), "A-Piano6");
  EXPECT_STREQ(findvoice(gsvoices, 448, 126, 5), "A-Piano6");
  EXPECT_STREQ(findvoice(gsvoices, 448, 126, 103), "xylophen");
  // Bank 126 has a gap here. Its 65 rows with the program sum 2119 fit programs 0 to 63, which add
  // up to 2016, plus program 103.
  EXPECT_EQ(findvoice(gsvoices, 448, 126, 64), nullptr);
  EXPECT_STREQ(findvoice(gsvoices, 448, 127, 115), "e.perc1");
  EXPECT_STREQ(findvoice(gsvoices, 448, 127, 116), "e.perc1");
  // Nine characters, the longest that EveryRowHasAShortName allows, as are the two names ending in
  // "Stl" and "Nz2" below.
  EXPECT_STREQ(findvoice(gsvoices, 448, 127, 62), "electgtr2");
  // The one program that bank 127 lacks. Programs 0 to 127 add up to 8128, and 8128 - 103 = 8025
  // is the sum that RowsPerBank expects for its 127 rows.
  EXPECT_EQ(findvoice(gsvoices, 448, 127, 103), nullptr);
  // Lower case in this table, while xgvoices has the same word with a capital in bank 20.
  EXPECT_STREQ(findvoice(gsvoices, 448, 9, 95), "shwimmer");
  // The GS name ends in "it" and the XG name on the next line in "lt". Both spellings are pinned,
  // so making them alike fails the test.
  EXPECT_STREQ(findvoice(gsvoices, 448, 8, 21), "Accordit");
  EXPECT_STREQ(findvoice(xgvoices, 357, 32, 21), "Accordlt");
  EXPECT_STREQ(findvoice(xgvoices, 357, 40, 25), "Nylon&Stl");
  EXPECT_STREQ(findvoice(xgdrumkits, 60, 64, 1), "CuttngNz2");
  EXPECT_STREQ(gmname(0, 0, 0, 87), "Bass&Ld");

  // The only blank in any table is in "choir pd".
  int blanks = 0;
  // Channel 0 again: on channel 9 gmname gives "GM Drums", whose blank would be counted 128 times.
  // What is counted is names that contain a blank, not the blanks in them.
  for (int16_t program = 0; program < 128; ++program) {
    blanks += std::strchr(gmname(0, 0, 0, program), ' ') != nullptr ? 1 : 0;
  }
  for (const Table& t : tables) {
    for (int16_t i = 0; i < t.count; ++i) blanks += std::strchr(t.rows[i].name, ' ') ? 1 : 0;
  }
  EXPECT_EQ(blanks, 1);
}

TEST(ValidVoice, Ranges) {
  struct Case {
    int16_t channel, bankmsb, banklsb, program;
    int16_t valid;
  };
  // The first three rows are accepted: both ends of each range and a drum channel. Each rejected
  // row has one argument out of range and the others 0, so a failure points to the check that is
  // wrong. -1 is rejected here, although instrumentname accepts it as an unset bank or program.
  const Case cases[] = {
      {0, 0, 0, 0, 1},         {15, 127, 127, 127, 1}, {9, 127, 0, 56, 1}, {-1, 0, 0, 0, 0},
      {16, 0, 0, 0, 0},        {0, -1, 0, 0, 0},       {0, 128, 0, 0, 0},  {0, 0, -1, 0, 0},
      {0, 0, 128, 0, 0},       {0, 0, 0, -1, 0},       {0, 0, 0, 128, 0},  {0, 0, 0, INT16_MAX, 0},
      {INT16_MIN, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validvoice(c.channel, c.bankmsb, c.banklsb, c.program), c.valid)
        << c.channel << " " << c.bankmsb << " " << c.banklsb << " " << c.program;
  }
}

// The count limits the search, whatever the real length of the array. Bank comes before program in
// the arguments, the reverse of the order in which the rows are written in the comment below.
TEST(FindVoice, SearchesOnlyTheGivenRows) {
  // A null table gives no name even with a positive count, and a count of zero or less gives none
  // even with a real table.
  EXPECT_EQ(findvoice(nullptr, 448, 1, 2), nullptr);
  EXPECT_EQ(findvoice(gsvoices, 0, 1, 2), nullptr);
  EXPECT_EQ(findvoice(gsvoices, -1, 1, 2), nullptr);
  // gsvoices begins with (2, 1) ElGrPno1, (11, 1) HardVibe.
  EXPECT_STREQ(findvoice(gsvoices, 1, 1, 2), "ElGrPno1");
  // Program 11 of bank 1 is the second row, so a count of 1 hides it and a count of 2 finds it.
  EXPECT_EQ(findvoice(gsvoices, 1, 1, 11), nullptr);
  EXPECT_STREQ(findvoice(gsvoices, 2, 1, 11), "HardVibe");
  // Both program and bank must match.
  EXPECT_EQ(findvoice(gsvoices, 448, 2, 11), nullptr);
  EXPECT_EQ(findvoice(gsvoices, 448, 1, 0), nullptr);
  EXPECT_EQ(findvoice(gsvoices, 448, -1, 2), nullptr);
  EXPECT_EQ(findvoice(gsvoices, 448, 1, -1), nullptr);
  // 257 cut to eight bits would be 1 and would wrongly match the first row, so the bank has to be
  // compared at full width.
  EXPECT_EQ(findvoice(gsvoices, 448, 257, 2), nullptr);
}

// Marks a bank or program that has not been set. An unset program counts as 0. An unset bank
// depends on the mode: in GS the low part counts as 0, while in XG an unset high part on channel 9
// selects the same kit as 127.
constexpr int16_t UNSET = -1;

// Tests the whole choice: the set that the mode asks for is searched first, and a miss there falls
// back to the GM name, or to "GM Drums" on channel 9.
TEST(InstrumentName, Cases) {
  struct Case {
    const char* what;
    int16_t channel, bankmsb, banklsb, program, mode;
    const char* name;  // null: no name
  };
  // In GS mode the high bank picks the row and the low one must be 0 or unset; the drum channel
  // ignores banks that are in range. In XG mode the low bank is tried in xgvoices first, then the
  // high bank in xgdrumkits: 64 with low bank 1 and program 0 gives "GrndPnoK", but with an unset
  // low bank "CuttngNz". Channel 9 skips the voices. A bank of 128 spoils the whole XG lookup,
  // even when the other bank would match.
  const Case cases[] = {
      // GM mode: bank values play no part; channel 9 is always the drum set.
      {"gm piano", 0, 0, 0, 0, GM, "GrandPno"},
      {"gm bass", 0, 0, 0, 33, GM, "FngrBass"},
      {"gm unset program", 0, UNSET, UNSET, UNSET, GM, "GrandPno"},
      {"gm bank ignored", 0, 8, 0, 4, GM, "ElPiano1"},
      {"gm bank out of range ignored", 0, 300, 200, 4, GM, "ElPiano1"},
      {"gm drums", 9, 0, 0, 0, GM, "GM Drums"},
      {"gm drums, gs kit program", 9, 0, 0, 25, GM, "GM Drums"},
      {"gm drums 127", 9, UNSET, UNSET, 127, GM, "GM Drums"},
      {"gm channel 15", 15, 0, 0, 127, GM, "Gunshot"},
      // GS mode.
      {"gs variation", 0, 8, 0, 4, GS, "Chor.EP1"},
      {"gs unset lsb", 0, 8, UNSET, 4, GS, "Chor.EP1"},
      {"gs lsb set", 0, 8, 1, 4, GS, "ElPiano1"},
      {"gs lsb 1 on bank 127", 0, 127, 1, 0, GS, "GrandPno"},
      {"gs bank 127", 0, 127, 0, 0, GS, "a.piano1"},
      {"gs bank 127 choir", 0, 127, 0, 34, GS, "choir pd"},
      {"gs bank 126", 0, 126, 0, 103, GS, "xylophen"},
      {"gs no row", 0, 3, 0, 0, GS, "GrandPno"},
      {"gs unset all", 0, UNSET, UNSET, UNSET, GS, "GrandPno"},
      {"gs unset msb", 0, UNSET, 0, 4, GS, "ElPiano1"},
      {"gs msb 128", 0, 128, 0, 4, GS, "ElPiano1"},
      {"gs lsb 128", 0, 8, 128, 4, GS, "ElPiano1"},
      {"gs msb large", 0, INT16_MAX, 0, 4, GS, "ElPiano1"},
      {"gs kit analog", 9, 0, 0, 25, GS, "Analog"},
      {"gs kit, banks ignored", 9, 5, 7, 25, GS, "Analog"},
      {"gs kit gm", 9, 0, 0, 127, GS, "GM"},
      {"gs kit sfx", 9, 0, 0, 56, GS, "SFX1"},
      {"gs kit standard unset", 9, UNSET, UNSET, UNSET, GS, "Standard"},
      {"gs no kit", 9, 0, 0, 1, GS, "GM Drums"},
      {"gs kit, bank 128", 9, 128, 0, 25, GS, "GM Drums"},
      // XG mode.
      {"xg lsb 1", 0, 0, 1, 0, XG, "GrndPnoK"},
      {"xg lsb 1, msb ignored", 0, 5, 1, 0, XG, "GrndPnoK"},
      {"xg lsb 1, msb unset", 0, UNSET, 1, 0, XG, "GrndPnoK"},
      {"xg organ", 3, 0, 40, 16, XG, "16+2\"2/3"},
      {"xg no voice", 0, 0, 2, 0, XG, "GrandPno"},
      {"xg sfx voice", 0, 64, UNSET, 0, XG, "CuttngNz"},
      {"xg sfx voice 115", 0, 64, 0, 115, XG, "FireWork"},
      {"xg voice before sfx", 0, 64, 1, 0, XG, "GrndPnoK"},
      {"xg melodic kit", 0, 127, 0, 0, XG, "Standard"},
      {"xg melodic sfx kit", 0, 126, 0, 1, XG, "SFX2"},
      {"xg melodic no row", 0, 127, 0, 2, XG, "El.Grand"},
      {"xg drum kit unset msb", 9, UNSET, UNSET, 0, XG, "Standard"},
      {"xg drum kit standard 2", 9, UNSET, 0, 1, XG, "Standrd2"},
      {"xg drum no kit", 9, UNSET, UNSET, 2, XG, "GM Drums"},
      {"xg drum msb 0", 9, 0, 0, 0, XG, "GM Drums"},
      {"xg drum sfx", 9, 126, 0, 1, XG, "SFX2"},
      {"xg drum sfx voice", 9, 64, 0, 32, XG, "Rain"},
      {"xg drum ignores voices", 9, 0, 1, 0, XG, "GM Drums"},
      {"xg lsb 128", 0, 0, 128, 0, XG, "GrandPno"},
      {"xg msb 128", 0, 128, 1, 0, XG, "GrandPno"},
      {"xg drum msb 128", 9, 128, 0, 0, XG, "GM Drums"},
      // Unknown modes fall back to GM.
      {"mode 3", 0, 8, 0, 4, 3, "ElPiano1"},
      {"mode -1", 0, 0, 1, 0, -1, "GrandPno"},
      // No name at all: program 128 or more, channel out of range.
      {"gm program 128", 0, 0, 0, 128, GM, nullptr},
      {"gs program 128", 0, 0, 0, 128, GS, nullptr},
      {"xg program 128", 0, 0, 0, 128, XG, nullptr},
      {"drums program 128", 9, 0, 0, 128, GM, nullptr},
      {"xg drums program 128", 9, UNSET, UNSET, 128, XG, nullptr},
      {"channel 16", 16, 0, 0, 0, GM, nullptr},
      {"channel -1", -1, 0, 0, 0, XG, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = instrumentname(c.channel, c.bankmsb, c.banklsb, c.program, c.mode);
    // Null is a proper answer for some cases, so it is checked apart from the names.
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << c.what;
    } else {
      ASSERT_NE(name, nullptr) << c.what;
      EXPECT_STREQ(name, c.name) << c.what;
    }
  }
}

// The single-set lookups report null where they name nothing, so that the
// caller can fall back to GM.
TEST(InstrumentName, SetLookupsReturnNullWhenTheyNameNothing) {
  // The same arguments give "ElPiano1" through instrumentname, which adds the GM fallback that
  // gsname leaves to its caller.
  EXPECT_EQ(gsname(0, 8, 1, 4), nullptr);
  EXPECT_EQ(gsname(0, 3, 0, 0), nullptr);
  EXPECT_EQ(gsname(9, 0, 0, 1), nullptr);
  EXPECT_EQ(gsname(0, 128, 0, 4), nullptr);
  EXPECT_EQ(xgname(0, 0, 2, 0), nullptr);
  // A high bank of 0 names no kit on channel 9, unlike an unset one.
  EXPECT_EQ(xgname(9, 0, 0, 0), nullptr);
  EXPECT_EQ(xgname(0, 0, 128, 0), nullptr);
  // Nothing is left to fall back to after gmname, so its null becomes the final answer of
  // instrumentname.
  EXPECT_EQ(gmname(0, 0, 0, 128), nullptr);
  EXPECT_EQ(gmname(16, 0, 0, 0), nullptr);
  EXPECT_STREQ(gmname(0, 0, 0, UNSET), "GrandPno");
  EXPECT_STREQ(gmname(9, 0, 0, UNSET), "GM Drums");
}

// The set lookups find a voice by bank without scanning the whole table;
// their answer is the table's first matching row for every bank and program.
TEST(InstrumentName, SetLookupsAgreeWithTheTables) {
  for (int16_t bank = 0; bank < 128; ++bank) {
    for (int16_t program = 0; program < 128; ++program) {
      // Both sides are pointers, so this asks for the very string held in the table and not just
      // equal text. Where the table has no row, both must be null.
      EXPECT_EQ(gsname(0, bank, 0, program), findvoice(gsvoices, 448, bank, program))
          << bank << " " << program;
      const char* xg = findvoice(xgvoices, 357, bank, program);
      // Follows the order xgname uses: voices by low bank first, then kits by high bank, which is
      // 0 in this call. RowsPerBank places the kits in banks 64, 126 and 127, so this second
      // search finds nothing and the expected answer stays null.
      if (xg == nullptr) xg = findvoice(xgdrumkits, 60, 0, program);
      EXPECT_EQ(xgname(0, 0, bank, program), xg) << bank << " " << program;
    }
  }
}

// Within range, every combination gets a name in every mode; the GM names
// catch whatever the GS and XG tables miss.
TEST(InstrumentName, AlwaysNamedWithinRange) {
  // Mixes unset, banks with and without rows, the last valid value 127, the first invalid one 128,
  // and one far outside.
  const int16_t banks[] = {UNSET, 0, 1, 8, 40, 64, 126, 127, 128, 300};
  // Relies on GS lying between GM and XG; a mode numbered outside that span would not be tried.
  for (int16_t mode = GM; mode <= XG; ++mode) {
    for (int16_t channel = 0; channel < 16; ++channel) {
      for (int16_t msb : banks) {
        for (int16_t lsb : banks) {
          // Starts at UNSET, so 129 programs are tried for each pair of banks, or 16 * 10 * 10 *
          // 129 = 206400 calls for each mode.
          for (int16_t program = UNSET; program < 128; ++program) {
            // An ASSERT, so that a broken fallback stops at the first combination instead of
            // printing thousands of failures.
            ASSERT_NE(instrumentname(channel, msb, lsb, program, mode), nullptr)
                << mode << " " << channel << " " << msb << " " << lsb << " " << program;
          }
          // One past the last program there is no name, whatever the mode, channel or banks, so
          // the fallback must not cover it.
          ASSERT_EQ(instrumentname(channel, msb, lsb, 128, mode), nullptr);
        }
      }
    }
  }
}

// GM mode gives the library's GM names unchanged, whatever the banks.
TEST(InstrumentName, GmModeUsesGmNames) {
  for (int16_t program = 0; program < 128; ++program) {
    // Bank 8 has many rows in gsvoices, such as "Chor.EP1" for program 4, so a GS lookup made by
    // mistake in GM mode would show here.
    EXPECT_EQ(instrumentname(0, 8, 0, program, GM), tonvia::gmprogramname(program));
    // Bank 127 with program 0 would be the "Standard" kit in GS and XG mode; in GM mode neither
    // bank nor program changes the drum set's name.
    EXPECT_STREQ(instrumentname(9, 127, 0, program, GM), "GM Drums");
  }
}

}  // namespace
