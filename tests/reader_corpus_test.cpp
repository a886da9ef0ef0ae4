// Every file of the corpus, read under several option words and both read
// modes: the read must end, without a crash, and the files of the folders
// named Valid must read without error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "counting.h"
#include "tonvia/reader.h"

namespace testing_tonvia {
namespace {

using namespace tonvia;

bool validfolder(const std::string& path) { return path.find("/Valid/") != std::string::npos; }

TEST(ReaderCorpus, EveryFileReadsToAnEnd) {
  TONVIA_NEED_CORPUS();
  const std::vector<std::string> files = corpusfiles();
  ASSERT_GT(files.size(), 1000u);
  const uint16_t optionwords[] = {
      0,
      SKIPEVENTS,
      ALLCONTROLLERS | RAWMETA,
      RAWSYSEX | RAWSYSTEM,
      RAWSYSEX | RAWNOTES | RAWKEYPRESSURE | RAWCONTROLLERS | RAWPROGRAMS | RAWCHANNELPRESSURE |
          RAWPITCHBEND | RAWSYSTEM,
  };
  size_t valid = 0;
  for (const std::string& path : files) {
    const bool mustread = validfolder(path);
    valid += mustread;
    for (uint16_t options : optionwords) {
      for (uint8_t mode : {READWINDOW, READWHOLE}) {
        Counting<MidiReader> reader(path.c_str(), nullptr, mode);
        ASSERT_NE(reader.file(), nullptr) << path;
        reader.setoptions(options);
        int16_t result = reader.read();
        if (mustread) {
          EXPECT_EQ(result, 1) << path << " options " << options << " mode " << int(mode);
          EXPECT_EQ(reader.errors, 0) << path << " options " << options << " mode " << int(mode);
        }
        // A failed read always said why.
        if (result == 0) {
          EXPECT_GT(reader.errors, 0) << path << " options " << options;
        }
      }
    }
  }
  EXPECT_GT(valid, 50u);
}

}  // namespace
}  // namespace testing_tonvia
