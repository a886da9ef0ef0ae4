// Percussion, note and program names of the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "tonvia/textnames.h"

namespace {

using tonvia::drumname;
using tonvia::notename;
using tonvia::programname;

TEST(DrumName, Cases) {
  struct Case {
    int16_t note;
    const char* name;
  };
  const Case cases[] = {
      {35, "Acoustic Bass Drum"},
      {36, "Bass Drum 1"},
      {37, "Side Stick"},
      {42, "Closed High-Hat"},
      {44, "Pedal High Hat"},
      {46, "Open High Hat"},
      {47, "Low-Mid Tom"},
      {69, "Cabasa"},
      {82, "Cabasa"},
      {83, "JingleBell"},
      {86, "Side Stick"},
      {87, "Taiko Low"},
      {34, "drum 34"},
      {88, "drum 88"},
      {0, "drum 0"},
      {255, "drum 255"},
      {291, "Acoustic Bass Drum"},  // 291 & 0xFF = 35
      {256, "drum 0"},
      {-1, "drum 255"},
      {-221, "Acoustic Bass Drum"},
      {INT16_MIN, "drum 0"},
  };
  for (const Case& c : cases) EXPECT_STREQ(drumname(c.note), c.name) << c.note;
}

// Every key from 35 to 87 has a name of its own in the table.
TEST(DrumName, WholeTableIsNamed) {
  for (int16_t key = 35; key <= 87; ++key) {
    const char* name = drumname(key);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::strncmp(name, "drum ", 5), 0) << key;
    EXPECT_GT(std::strlen(name), 0u) << key;
  }
}

TEST(NoteName, Cases) {
  struct Case {
    int16_t note;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {60, "c4"},   {61, "c#4"},   {62, "d4"},
      {63, "d#4"},  {64, "e4"},    {65, "f4"},
      {66, "f#4"},  {67, "g4"},    {68, "g#4"},
      {69, "a4"},   {70, "a#4"},   {71, "b4"},
      {0, "c-1"},   {11, "b-1"},   {12, "c0"},
      {127, "g9"},  {255, "d#20"}, {256, "c-1"},
      {-1, "d#20"}, {316, "c4"},   {INT16_MIN, "c-1"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_STREQ(notename(c.note), c.name) << c.note;
}

TEST(ProgramName, Cases) {
  struct Case {
    int16_t program;
    int16_t channel;
    const char* name;
  };
  const Case cases[] = {
      // Drum sets on channel 9; 24 is Dr7 and 48 is Dr8.
      {0, 9, "Dr1"},
      {16, 9, "Dr2"},
      {25, 9, "Dr3"},
      {32, 9, "Dr4"},
      {40, 9, "Dr5"},
      {64, 9, "Dr6"},
      {24, 9, "Dr7"},
      {48, 9, "Dr8"},
      {1, 9, "1"},
      {127, 9, "127"},
      {-1, 9, "-1"},
      // GM abbreviations elsewhere.
      {0, 0, "GrandPno"},
      {87, 3, "Bass&Ld"},
      {127, 15, "Gunshot"},
      {0, 8, "GrandPno"},
      {0, 10, "GrandPno"},
      {0, -1, "GrandPno"},
      {5, 100, "ElPiano2"},
      {128, 0, "128"},
      {-1, 0, "-1"},
      {INT16_MIN, 0, "-32768"},
      {INT16_MAX, 0, "32767"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(programname(c.program, c.channel), c.name) << c.program << " " << c.channel;
  }
}

// The GM abbreviations as constants: null outside 0..127, and the very texts
// that programname() gives off the drum channel, so there is one table.
TEST(GmProgramName, RangeAndSameTableAsProgramName) {
  for (int16_t program : {-1, 128, INT16_MIN, INT16_MAX}) {
    EXPECT_EQ(tonvia::gmprogramname(program), nullptr) << program;
  }
  EXPECT_STREQ(tonvia::gmprogramname(0), "GrandPno");
  EXPECT_STREQ(tonvia::gmprogramname(87), "Bass&Ld");
  EXPECT_STREQ(tonvia::gmprogramname(127), "Gunshot");
  for (int16_t program = 0; program < 128; ++program) {
    const char* name = tonvia::gmprogramname(program);
    ASSERT_NE(name, nullptr) << program;
    EXPECT_GE(std::strlen(name), 1u) << program;
    EXPECT_LE(std::strlen(name), 8u) << program;
    EXPECT_EQ(programname(program, 0), name) << program;
    EXPECT_EQ(programname(program, 15), name) << program;
  }
}

// A formatted result lives in the function's own buffer: the next call of the
// same function overwrites it, a call of another function does not, and
// constant names are not affected.
TEST(TextNames, StaticBuffers) {
  const char* first = drumname(34);
  const char* second = drumname(88);
  EXPECT_STREQ(first, "drum 88");
  EXPECT_STREQ(second, "drum 88");

  const char* low = notename(0);
  const char* high = notename(127);
  EXPECT_STREQ(low, "g9");
  EXPECT_STREQ(high, "g9");

  const char* p1 = programname(128, 0);
  const char* p2 = programname(1, 9);
  EXPECT_STREQ(p1, "1");
  EXPECT_STREQ(p2, "1");

  const char* note = notename(60);
  const char* drum = drumname(20);
  const char* program = programname(200, 0);
  EXPECT_STREQ(note, "c4");
  EXPECT_STREQ(drum, "drum 20");
  EXPECT_STREQ(program, "200");

  const char* kick = drumname(35);
  const char* piano = programname(0, 0);
  const char* dr7 = programname(24, 9);
  drumname(34);
  programname(999, 0);
  programname(999, 9);
  EXPECT_STREQ(kick, "Acoustic Bass Drum");
  EXPECT_STREQ(piano, "GrandPno");
  EXPECT_STREQ(dr7, "Dr7");
}

// The buffers are per thread: a text formatted in one thread stays while
// another thread formats its own, and names from the tables are the same
// constant texts everywhere.
TEST(TextNames, BuffersArePerThread) {
  const char* note = notename(60);
  const char* drum = drumname(20);
  const char* program = programname(200, 0);
  const char* kick = drumname(35);
  const char* piano = programname(0, 0);
  bool othernote = false, otherdrum = false, otherprogram = false, sametables = false;
  std::string texts;
  std::thread([&] {
    const char* n = notename(62);
    const char* d = drumname(21);
    const char* p = programname(201, 0);
    othernote = n != note;
    otherdrum = d != drum;
    otherprogram = p != program;
    sametables = drumname(35) == kick && programname(0, 0) == piano;
    texts = std::string(n) + " " + d + " " + p;
    // Within the thread, still one buffer per function.
    const char* again = notename(64);
    texts += std::string(" ") + (again == n ? "same" : "other") + " " + n;
  }).join();
  EXPECT_STREQ(note, "c4");
  EXPECT_STREQ(drum, "drum 20");
  EXPECT_STREQ(program, "200");
  EXPECT_TRUE(othernote);
  EXPECT_TRUE(otherdrum);
  EXPECT_TRUE(otherprogram);
  EXPECT_TRUE(sametables);
  EXPECT_EQ(texts, "d4 drum 21 201 same e4");
}

}  // namespace
