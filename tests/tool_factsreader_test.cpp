// What the analyser of --json keeps of text events: the bytes of those read
// from the file are found in the file's data, and those handed over from
// anywhere else are kept as they were, whatever becomes of the memory they
// came from; both read back in the order of the events.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "json/factsreader.h"

namespace {

using namespace testing_tonvia;

TEST(FactsReader, TextBytesFromTheFileAndFromElsewhere) {
  const Bytes file = cat({mthd(0, 1, 96),
                          mtrk(hex("00 FF 03 04 'lead'"    // track name
                                   "10 FF 05 02 'la'"      // lyric
                                   "00 FF 01 00"           // empty text
                                   "10 FF 06 03 'end' 00 FF 2F 00"))});
  FactsReader facts(file.data(), static_cast<int32_t>(file.size()));
  ASSERT_EQ(facts.texts_.size(), 4u);
  // Bytes handed over from a buffer of the caller's, which is then reused.
  std::string elsewhere = "from elsewhere";
  facts.textevent(1, static_cast<int16_t>(elsewhere.size()), "Text",
                  reinterpret_cast<const uint8_t*>(elsewhere.data()));
  elsewhere.assign(elsewhere.size(), '#');
  // And bytes of the file again, after them.
  facts.textevent(7, 2, "Cue Point", file.data() + file.size() - 7);
  const std::vector<std::string> expected = {"lead", "la", "", "end", "from elsewhere",
                                             "en"};
  ASSERT_EQ(facts.texts_.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(std::string(facts.text(facts.texts_[k])), expected[k]) << k;
  }
  EXPECT_EQ(facts.texts_[4].type, 1);
  EXPECT_EQ(facts.texts_[5].type, 7);
}

}  // namespace
