// The built tool on every file of the corpus, valid or damaged: it must end
// normally and print nothing but error lines, the heading and report lines
// on standard output, and warning lines on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "report/trackinforeader.h"
#include "run.h"
#include "samples.h"

namespace {

using namespace testing_tonvia;

// The corpus without its notes on where the files come from.
std::vector<std::string> midifiles() {
  std::vector<std::string> files = corpusfiles();
  const auto notes = [](const std::string& path) {
    return std::filesystem::path(path).filename() == "SOURCES.md";
  };
  files.erase(std::remove_if(files.begin(), files.end(), notes), files.end());
  return files;
}


// Track names can hold any byte, line ends included: each name the
// analyser collected is replaced by NAME, in track order, before the lines
// are matched.
std::string maskednames(const std::string& path, std::string report) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  TrackInfoReader reader(path.c_str());
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  size_t from = 0;
  for (int32_t n = 1; n <= 32767; ++n) {
    TrackInfo* info = reader.trackinfo(static_cast<int16_t>(n));
    if (!info || info->name()[0] == '\0') continue;
    std::string quoted = std::string("\"") + info->name() + "\"";
    size_t at = report.find(quoted, from);
    if (at == std::string::npos) continue;
    report.replace(at, quoted.size(), "\"NAME\"");
    from = at + 6;
  }
  return report;
}

const std::regex FULLLINE(
    "Midi format [0-2] \\((single multichannel track|tempo track and channel separated "
    "tracks|each track is a song)\\)"
    "|Tempo: +[0-9]+\\.[0-9]{2} beats/min( \\(not used: the time is in SMPTE frames\\))?"
    "|Tact: -?[0-9]+/-?[0-9]+"
    "|Resolution: (1/[0-9]+|[0-9]+(\\.97)? frames/s, [0-9]+ ticks/frame)"
    "|Track [0-9]+:"
    "|  channel: ([0-9]+|NOCHANNEL|MULTICHANNEL)"
    "|  name: \"NAME\""
    "|  tempo track"
    "|channel [0-9]+"
    "|  program: .{1,9}"
    "|  volume: [0-9]+  \\(0=mute,127=full\\)"
    "|  balance: [0-9]+ \\(0=left, 64=mid, 127=right\\)"
    "|  chorus: [0-9]+ \\(0-127\\)"
    "|  reverb: [0-9]+ \\(0-127\\)");

const std::regex SHORTLINE(
    "Track [0-9]+ \\[([0-9]+|NOCHANNEL)\\]: (tempo track |\"(NAME)?\" )(\\(.{1,9}\\))?"
    "|Track [0-9]+: \\[MULTICHANNEL\\] \"(NAME)?\""
    "| \\[[0-9]+\\]: \\(.{1,9}\\)");

// Checks one run; a failure names the file and the offending line.
void checkrun(const std::string& path, bool verbose) {
  SCOPED_TRACE(path + (verbose ? " (full form)" : " (short form)"));
  RunResult r = verbose ? runquavlist({"-verbose", path}) : runquavlist({path});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& line : lines(r.err)) {
    EXPECT_EQ(line.rfind("warning: ", 0), 0u) << line;
  }
  std::string heading = "File " + path + ":\n";
  size_t at = r.out.find(heading);
  ASSERT_NE(at, std::string::npos);
  for (const std::string& line : lines(r.out.substr(0, at))) {
    EXPECT_EQ(line.rfind("error: ", 0), 0u) << line;
  }
  std::string report = maskednames(path, r.out.substr(at + heading.size()));
  for (const std::string& line : lines(report)) {
    EXPECT_TRUE(std::regex_match(line, verbose ? FULLLINE : SHORTLINE)) << line;
  }
}

TEST(ToolCorpus, EveryFileGivesOnlyReportLines) {
  TONVIA_NEED_CORPUS();
  std::vector<std::string> files = midifiles();
  ASSERT_GT(files.size(), 1000u);
  for (const std::string& path : files) {
    checkrun(path, true);
    checkrun(path, false);
  }
}

// Each line of text with the prefix put before it.
std::string prefixed(const std::string& prefix, const std::string& text) {
  std::string out;
  for (const std::string& line : lines(text)) out += prefix + line + "\n";
  return out;
}

// "" when the texts are equal, else where they first differ with a little
// of each from there (the texts are too long to be shown whole).
std::string difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const size_t from = at < 80 ? 0 : at - 80;
  return "at byte " + std::to_string(at) + ": got ..." + got.substr(from, 160) + "\n expected ..." +
         expected.substr(from, 160);
}

// All files of the corpus named in one run, in a shuffled order: each is
// reported under its heading as it is alone, the messages of the read (the
// lines before its heading, and standard error) beginning with its name.
TEST(ToolCorpus, AllFilesInOneRun) {
  TONVIA_NEED_CORPUS();
  std::vector<std::string> files = midifiles();
  ASSERT_GT(files.size(), 1000u);
  std::reverse(files.begin(), files.end());
  std::vector<std::string> args = {"-verbose"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult all = run(QUAVLIST_EXE, args, RunStreams(), 600);
  EXPECT_EQ(all.status, 0);
  std::string out, err;
  for (const std::string& path : files) {
    const RunResult alone = runquavlist({"-verbose", path});
    const size_t heading = alone.out.find("File " + path + ":\n");
    ASSERT_NE(heading, std::string::npos) << path;
    out += prefixed(path + ": ", alone.out.substr(0, heading)) + alone.out.substr(heading);
    err += prefixed(path + ": ", alone.err);
  }
  EXPECT_EQ(difference(all.out, out), "");
  EXPECT_EQ(difference(all.err, err), "");
  EXPECT_NE(err.find(": warning: "), std::string::npos);
  EXPECT_NE(out.find(": error: "), std::string::npos);
}

// Every prefix of the example file: the read stops with an error somewhere,
// and whatever was collected is reported.
TEST(ToolCorpus, EveryTruncationOfTheDemo) {
  Bytes demo = readfile(TONVIA_SOURCE_DIR "/examples/demo.mid");
  ASSERT_GT(demo.size(), 100u);
  for (size_t length = 0; length < demo.size(); ++length) {
    std::string path = tempfile(Bytes(demo.begin(), demo.begin() + static_cast<long>(length)));
    checkrun(path, true);
  }
}

// The samples hold what the sweeps rely on: they read without a message,
// with their names and the GS names their programs select.
TEST(ToolCorpus, SamplesReadCleanly) {
  const std::string zero = tempfile(sampleformat0());
  const std::string one = tempfile(sampleformat1());
  const RunResult r0 = runquavlist({zero});
  const RunResult r1 = runquavlist({one});
  EXPECT_EQ(r0.status, 0);
  EXPECT_EQ(r0.err, "");
  EXPECT_EQ(r0.out, "File " + zero +
                        ":\n"
                        "Track 1: [MULTICHANNEL] \"Sample zero\"\n"
                        " [1]: (Chor.EP1)\n"
                        " [2]: (FngrBass)\n"
                        " [10]: (Power)\n");
  EXPECT_EQ(r1.status, 0);
  EXPECT_EQ(r1.err, "");
  EXPECT_EQ(r1.out, "File " + one +
                        ":\n"
                        "Track 1 [NOCHANNEL]: \"Tempo\" \n"
                        "Track 2 [1]: \"Keys\" (Chor.EP1)\n"
                        "Track 3 [2]: \"Bass\" (FngrBass)\n"
                        "Track 4 [10]: \"Drums\" (Power)\n");
}

// Our own samples through the built tool: as they are, cut at every length
// and with the top bit of every byte flipped.
TEST(ToolCorpus, SamplesCutAndFlipped) {
  for (const Sample& sample : samples()) {
    const Bytes& bytes = sample.bytes;
    ASSERT_GT(bytes.size(), 100u);
    checkrun(tempfile(bytes), false);
    for (size_t length = 0; length <= bytes.size(); ++length) {
      checkrun(tempfile(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length))), true);
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
      Bytes flipped = bytes;
      flipped[at] = static_cast<uint8_t>(flipped[at] ^ 0x80);
      checkrun(tempfile(flipped), true);
    }
  }
}

}  // namespace
