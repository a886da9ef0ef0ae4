// Every object of --json over the corpus and over crafted files (no header,
// cut short, unopened, odd signatures, SMPTE and zero divisions, format 2,
// texts that are not UTF-8) validates against doc/quavlist.schema.json with
// a real validator: Debian's python3-jsonschema. Without it the test is
// skipped with the reason, except in CI (CI set), where it fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "run.h"

namespace {

using namespace testing_tonvia;

const char* const PYTHON = "/usr/bin/python3";

std::vector<Bytes> crafted() {
  return {
      hex("'just some text' 0A"),
      Bytes(),
      cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 40  00 90 3C 40")}),
      cat({mthd(0, 1, 96), mtrk(hex("00 FF 59 02 0A 00  00 FF 59 02 02 02  00 FF 59 00"
                                    "00 FF 58 03 05 03 18  00 FF 58 04 04 10 18 08"
                                    "00 FF 58 04 04 0F 18 08  00 FF 58 00  00 FF 2F 00"))}),
      cat({mthd(0, 1, 0xE728), mtrk(hex("00 90 3C 40  87 68 80 3C 40  00 FF 2F 00"))}),
      cat({mthd(0, 1, 0), mtrk(hex("00 FF 01 01 'a'  60 90 3C 40  00 FF 2F 00"))}),
      cat({mthd(2, 2, 96), mtrk(hex("00 FF 51 03 03 D0 90  60 FF 01 01 'a'  00 FF 2F 00")),
           mtrk(hex("60 FF 51 03 00 00 00  30 FF 05 02 E9 E9  00 FF 2F 00"))}),
      cat({mthd(1, 2, 96), mtrk(hex("00 FF 03 04 'Caf' E9  00 FF 2F 00")),
           mtrk(hex("00 B0 00 FF  00 C0 7F  00 C9 05  00 99 24 40  00 F0 05 7E 7F 09 01 F7"
                    "00 FF 2F 00"))}),
      cat({mthd(1, 65535, 96), mtrk(hex("00 FF 2F 00"))}),
  };
}

// The validator, or the reason there is none.
bool havevalidator(std::string& reason) {
  // Draft 2020-12 came with version 4 of the package.
  if (access(PYTHON, X_OK) == 0 &&
      run(PYTHON, {"-c", "import jsonschema; jsonschema.Draft202012Validator"}).status == 0) {
    return true;
  }
  reason = std::string(
               "no validator: Debian's python3-jsonschema (4 or later, for draft 2020-12) is not "
               "installed for ") +
           PYTHON;
  return false;
}

// Runs --json over args and validates every line it writes.
void validate(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--json"};
  all.insert(all.end(), args.begin(), args.end());
  RunStreams streams;
  streams.outpath = tempfile(Bytes(), ".jsonl");  // standard output goes into it
  const RunResult r = run(QUAVLIST_EXE, all, streams, 600);
  EXPECT_EQ(r.err, "");
  const RunResult v = run(PYTHON,
                          {TONVIA_SOURCE_DIR "/tests/schema/validate.py",
                           TONVIA_SOURCE_DIR "/doc/quavlist.schema.json", streams.outpath},
                          600);
  EXPECT_EQ(v.status, 0) << v.out << v.err;
}

#define NEED_VALIDATOR()                                     \
  do {                                                       \
    std::string reason;                                      \
    if (!havevalidator(reason)) {                            \
      if (std::getenv("CI") != nullptr) FAIL() << reason;    \
      GTEST_SKIP() << reason;                                \
    }                                                        \
  } while (0)

TEST(ToolJsonSchema, CraftedFilesValidate) {
  NEED_VALIDATOR();
  std::vector<std::string> args;
  for (const Bytes& file : crafted()) args.push_back(tempfile(file));
  args.push_back(temppath(".mid"));  // cannot be opened
  args.push_back(tempfile(hex("'x'"), "-\xE9.mid"));
  validate(args);
}

TEST(ToolJsonSchema, CorpusValidates) {
  TONVIA_NEED_CORPUS();
  NEED_VALIDATOR();
  validate({corpusdir()});
}

}  // namespace
