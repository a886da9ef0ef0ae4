// Reading from memory and from pipes: every reader class made over bytes in
// memory reads them as it reads the same bytes from a file, whatever their
// length; events too large for the file's window are handed over in memory;
// a file that cannot be measured is read whole first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "mergerecorder.h"
#include "pipe.h"
#include "reader_cases.h"
#include "recorder.h"
#include "tonvia/copier.h"
#include "tonvia/mergereader.h"
#include "tonvia/writer.h"

namespace testing_tonvia {
namespace {

using tonvia::RAWSYSTEM;
using tonvia::READWINDOW;

// The log of a read of bytes held in memory.
Reading readmemory(const Bytes& bytes, uint16_t options = 0, bool logprogress = true) {
  Recorder reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  reader.setoptions(options);
  reader.logprogress = logprogress;
  Reading out;
  out.result = reader.read();
  out.log = std::move(reader.log);
  return out;
}

// Where two logs part, for the failure message.
std::string firstdifference(const Lines& a, const Lines& b) {
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  auto at = [k](const Lines& log) { return k < log.size() ? log[k] : std::string("(end)"); };
  return "line " + std::to_string(k) + ": " + at(a).substr(0, 200) + " | " + at(b).substr(0, 200);
}

// True when a line of the log is a callback that points into a file.
bool longline(std::string line) {
  // The merged reader's lines start with their track.
  if (line[0] == 't' && line.find(' ') != std::string::npos && line[1] >= '0' && line[1] <= '9') {
    line.erase(0, line.find(' ') + 1);
  }
  return line.rfind("longsysex ", 0) == 0 || line.rfind("longmetaevent ", 0) == 0 ||
         line.rfind("rawlongevent ", 0) == 0;
}

bool haslong(const Lines& log) {
  for (const std::string& line : log) {
    if (longline(line)) return true;
  }
  return false;
}

// One track of exactly size bytes: note-on and note-off events (4 bytes
// each) fill it, and a text event makes up the rest.
Bytes fileofsize(size_t size) {
  const size_t fixed = 14 + 8 + 4;  // header, track head, End of Track
  Bytes events;
  uint8_t key = 0;
  while (events.size() + 8 + 4 + fixed <= size) {
    const uint8_t note[8] = {0x00, 0x90, key, 0x40, 0x01, 0x80, key, 0x00};
    events.insert(events.end(), note, note + 8);
    key = static_cast<uint8_t>((key + 1) % 128);
  }
  const size_t rest = size - fixed - events.size() - 4;  // 0 to 7 text bytes
  events = cat({events, hex("00 FF 01"), var(static_cast<uint32_t>(rest)), Bytes(rest, 'x')});
  Bytes file = onetrack(cat({events, hex("00 FF 2F 00")}));
  EXPECT_EQ(file.size(), size);
  return file;
}

TEST(ReaderMemory, ReadsAsFromAFile) {
  const std::vector<ReadCase> cases = {
      {"two tracks",
       cat({mthd(1, 2, 96), mtrk(hex("00 FF 51 03 07 A1 20  00 FF 2F 00")),
            mtrk(hex("00 C0 05  00 90 3C 40  60 80 3C 40  00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"))}),
       1,
       {}},
      {"bytes before the header",
       cat({Bytes(128, 0x11), onetrack(hex("00 90 3C 40 00 FF 2F 00"))}),
       1,
       {}},
      {"cut inside an event", cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 08  00 90 3C")}), 0, {}},
      {"cut between events", cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 08  00 90 3C 40")}), 0, {}},
      {"a data byte without status", onetrack(hex("00 3C 40  00 FF 2F 00")), 0, {}},
      // Handed over as long, as far as the data go, as from the file.
      {"a meta event running past the data", onetrack(hex("00 FF 01 7F 'abc'")), 1, {}},
      {"no header", hex("'MTrk' 00 00 00 04  00 FF 2F 00"), 0, {}},
      {"three bytes", hex("4D 54 68"), 0, {}},
      {"nothing", {}, 0, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint16_t options : {uint16_t{0}, uint16_t{0x07FC}}) {
      const Reading fromfile = readbytes(c.file, options);
      const Reading frommemory = readmemory(c.file, options);
      EXPECT_EQ(frommemory.result, c.result);
      EXPECT_EQ(frommemory.result, fromfile.result);
      EXPECT_EQ(frommemory.log, fromfile.log);
    }
  }
}

TEST(ReaderMemory, BlocksOf64KiBAndMoreReadAsFromAFile) {
  for (size_t size : {size_t{65535}, size_t{65536}, size_t{65537}, size_t{300007}}) {
    SCOPED_TRACE(size);
    const Bytes file = fileofsize(size);
    const Reading fromfile = readbytes(file);
    const Reading frommemory = readmemory(file);
    ASSERT_EQ(fromfile.result, 1);
    EXPECT_EQ(fromfile.log.back(), "endoffile");
    EXPECT_EQ(frommemory.result, 1);
    EXPECT_TRUE(frommemory.log == fromfile.log) << firstdifference(frommemory.log, fromfile.log);
  }
}

TEST(ReaderMemory, EventsBeyondTheFileWindowAreHandedOverInMemory) {
  // 10000 bytes: more than the 8192-byte window of a file.
  Bytes sysex = cat({hex("F0"), var(10000), Bytes(9999, 0x11), hex("F7")});
  Bytes text = cat({hex("FF 01"), var(10000), Bytes(10000, 'a')});
  const Bytes file = onetrack(cat({hex("00"), sysex, hex("00"), text, hex("00 FF 2F 00")}));
  const std::string sysexline = "sysex 10000" + hexdata(sysex.data() + 3, 10000);
  const std::string textline = "textevent 1 10000 text " + std::string(10000, 'a');

  Lines fromfile = readbytes(file, 0, READWINDOW, false).log;
  EXPECT_NE(std::find(fromfile.begin(), fromfile.end(), "longsysex 26 10000"), fromfile.end());
  Reading frommemory = readmemory(file, 0, false);
  EXPECT_EQ(frommemory.result, 1);
  EXPECT_FALSE(haslong(frommemory.log));
  EXPECT_NE(std::find(frommemory.log.begin(), frommemory.log.end(), sysexline),
            frommemory.log.end());
  EXPECT_NE(std::find(frommemory.log.begin(), frommemory.log.end(), textline),
            frommemory.log.end());

  // Raw: the meta event with its type and length field.
  frommemory = readmemory(file, 0x07FC, false);
  EXPECT_EQ(frommemory.result, 1);
  EXPECT_FALSE(haslong(frommemory.log));
  const std::string rawtext = "rawevent FF 10003" + hexdata(text.data() + 1, 10003);
  EXPECT_NE(std::find(frommemory.log.begin(), frommemory.log.end(), rawtext), frommemory.log.end());
}

// Records the data every long-event callback finds in its file, read at
// the position it is given.
class LongData : public Recorder {
 public:
  using Recorder::Recorder;
  void rawlongevent(int16_t status, FILE* file, int32_t position, int32_t length) override {
    take(file, position, length);
    Recorder::rawlongevent(status, file, position, length);
  }
  void longmetaevent(int16_t type, FILE* file, int32_t position, int32_t length) override {
    take(file, position, length);
    Recorder::longmetaevent(type, file, position, length);
  }
  void longsysex(FILE* file, int32_t position, int32_t length) override {
    take(file, position, length);
    Recorder::longsysex(file, position, length);
  }
  std::vector<Bytes> data;

 private:
  void take(FILE* file, int32_t position, int32_t length) {
    Bytes bytes(static_cast<size_t>(length));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, position, SEEK_SET), 0);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    data.push_back(bytes);
  }
};

// Events a callback's 16-bit length cannot hold: a whole message of 40 KB, a
// text of 40000 bytes, and a message divided into a long first packet and a
// short last one.
const Bytes LONGTEXT = cat({hex("FF 01"), var(40000), Bytes(40000, 'a')});

Bytes longevents() {
  const Bytes sysex = cat({hex("F0"), var(40000), Bytes(39999, 0x11), hex("F7")});
  const Bytes packet = cat({hex("F0"), var(33000), Bytes(33000, 0x22)});
  return onetrack(cat({hex("00"), sysex, hex("00 90 3C 40  00"), LONGTEXT, hex("00 80 3C 40  00"),
                       packet, hex("00 F7 02 33 F7  00 FF 2F 00")}));
}

TEST(ReaderMemory, EventsBeyondACallbacksLengthGoToTheLongEventCallbacks) {
  // A callback's length is 16-bit: 40000 bytes cannot be handed over in
  // memory. A whole message, a text, and a message divided into a long
  // first packet and a short last one.
  const Bytes file = longevents();
  const std::string path = tempfile(file);
  for (uint16_t options : {uint16_t{0}, tonvia::RAWMETA, uint16_t{0x07FC}}) {
    SCOPED_TRACE(options);
    LongData fromfile(path.c_str());
    fromfile.setoptions(options);
    fromfile.logprogress = false;
    ASSERT_EQ(fromfile.read(), 1);
    LongData frommemory(file.data(), static_cast<int32_t>(file.size()));
    frommemory.setoptions(options);
    frommemory.logprogress = false;
    EXPECT_EQ(frommemory.read(), 1);
    EXPECT_TRUE(frommemory.log == fromfile.log) << firstdifference(frommemory.log, fromfile.log);
    Pipe pipe(file);
    ASSERT_NE(pipe.in(), nullptr);
    LongData frompipe(nullptr, pipe.in(), READWINDOW);
    frompipe.setoptions(options);
    frompipe.logprogress = false;
    EXPECT_EQ(frompipe.read(), 1);
    EXPECT_TRUE(frompipe.log == fromfile.log) << firstdifference(frompipe.log, fromfile.log);
    // The three events, each with the data the file holds at its place.
    ASSERT_EQ(fromfile.data.size(), 3u);
    EXPECT_TRUE(frommemory.data == fromfile.data);
    EXPECT_TRUE(frompipe.data == fromfile.data);
    // The raw meta event keeps its type and length field.
    const size_t datastart = options & RAWSYSTEM ? 1 : 2 + var(40000).size();
    EXPECT_TRUE(fromfile.data[1] ==
                Bytes(LONGTEXT.begin() + static_cast<long>(datastart), LONGTEXT.end()));
    size_t longs = 0;
    for (const std::string& line : fromfile.log) {
      EXPECT_EQ(line.find("warning"), std::string::npos) << line;
      longs += longline(line);
    }
    EXPECT_EQ(longs, 3u);
  }
}

TEST(ReaderMemory, NoBlock) {
  // Read as an empty file.
  Recorder none(static_cast<const uint8_t*>(nullptr), 100);
  EXPECT_EQ(none.read(), 0);
  EXPECT_EQ(none.log, Lines{"error: missing midi header MThd"});
  const uint8_t byte = 0;
  Recorder negative(&byte, -1);
  EXPECT_EQ(negative.read(), 0);
  EXPECT_EQ(negative.log, Lines{"error: missing midi header MThd"});
}

TEST(ReaderMemory, NegativeLengthReadsAsAnEmptyBlock) {
  // A whole file in front of the block: none of it may be read.
  const Bytes file = onetrack(hex("00 90 3C 40  00 FF 2F 00"));
  for (int32_t length : {int32_t{-1}, -static_cast<int32_t>(file.size()), INT32_MIN}) {
    SCOPED_TRACE(length);
    Recorder reader(file.data(), length);
    EXPECT_EQ(reader.midilength(), 0);
    EXPECT_EQ(reader.read(), 0);
    EXPECT_EQ(reader.log, Lines{"error: missing midi header MThd"});
    tonvia::MidiWriter nowhere(nullptr);
    tonvia::MidiCopier copier(file.data(), length);
    copier.setwriter(&nowhere);
    EXPECT_EQ(copier.midilength(), 0);
    tonvia::MidiMergeReader merged(file.data(), length);
    EXPECT_EQ(merged.midilength(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(copier.read(), 0);
    EXPECT_EQ(merged.read(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: missing midi header MThd\nerror: missing midi header MThd\n");
    Bytes block = file;
    tonvia::MidiStream stream(block.data(), length, 0);
    EXPECT_EQ(stream.midilength(), 0);
    EXPECT_EQ(stream.available(0), 0);
    EXPECT_EQ(stream.access(0, 1), nullptr);
  }
}

TEST(ReaderMemory, CorpusReadsAsFromTheFile) {
  TONVIA_NEED_CORPUS();
  size_t compared = 0;
  size_t large = 0;
  for (const std::string& path : corpusfiles()) {
    const Bytes bytes = readfile(path);
    if (bytes.empty()) continue;
    SCOPED_TRACE(path);
    const Reading fromfile = readpath(path);
    const Reading frommemory = readmemory(bytes);
    // What is too long for a callback in memory is too long for the window.
    for (const std::string& line : frommemory.log) {
      if (longline(line)) {
        EXPECT_NE(std::find(fromfile.log.begin(), fromfile.log.end(), line), fromfile.log.end());
      }
    }
    if (haslong(fromfile.log)) continue;
    EXPECT_EQ(frommemory.result, fromfile.result);
    EXPECT_TRUE(frommemory.log == fromfile.log) << firstdifference(frommemory.log, fromfile.log);
    ++compared;
    large += bytes.size() > 65536;
  }
  EXPECT_GT(compared, 1000u);
  EXPECT_GT(large, 10u);
}

TEST(ReaderMemory, MergedReaderReadsAsFromTheFile) {
  TONVIA_NEED_CORPUS();
  size_t compared = 0;
  for (const std::string& path : corpusfiles()) {
    const Bytes bytes = readfile(path);
    if (bytes.empty()) continue;
    SCOPED_TRACE(path);
    MergeRecorder fromfile(path.c_str());
    const int16_t fileresult = fromfile.read();
    if (haslong(fromfile.log)) continue;
    MergeRecorder frommemory(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(frommemory.read(), fileresult);
    EXPECT_TRUE(frommemory.log == fromfile.log) << firstdifference(frommemory.log, fromfile.log);
    ++compared;
  }
  EXPECT_GT(compared, 1000u);
}

// A copier whose reports are dropped, made over a file or over memory.
class SilentCopier : public tonvia::MidiCopier {
 public:
  using MidiCopier::MidiCopier;
  void error(const char*) override {}
  void warning(const char*) override {}
};

TEST(ReaderMemory, CopierCopiesAsFromTheFile) {
  TONVIA_NEED_CORPUS();
  size_t compared = 0;
  const std::vector<std::string> files = corpusfiles();
  for (size_t k = 0; k < files.size(); k += 7) {  // a sample: copies write files
    const std::string& path = files[k];
    const Bytes bytes = readfile(path);
    if (bytes.empty()) continue;
    SCOPED_TRACE(path);
    if (haslong(readpath(path, 0, READWINDOW, false).log)) continue;
    const std::string a = temppath();
    const std::string b = temppath();
    {
      tonvia::MidiWriter writer(a.c_str());
      SilentCopier copier(path.c_str());
      copier.setwriter(&writer);
      copier.read();
    }
    {
      tonvia::MidiWriter writer(b.c_str());
      SilentCopier copier(bytes.data(), static_cast<int32_t>(bytes.size()));
      copier.setwriter(&writer);
      copier.read();
    }
    EXPECT_TRUE(readfile(a) == readfile(b)) << "the copies differ";
    std::remove(a.c_str());
    std::remove(b.c_str());
    ++compared;
  }
  EXPECT_GT(compared, 100u);
}

// A copier that keeps its messages.
class NotingCopier : public tonvia::MidiCopier {
 public:
  using MidiCopier::MidiCopier;
  void setoptions(uint16_t options) { options_ = options; }
  void error(const char* message) override { messages.push_back(std::string("error: ") + message); }
  void warning(const char* message) override {
    messages.push_back(std::string("warning: ") + message);
  }
  std::vector<std::string> messages;
};

TEST(ReaderMemory, CopierCopiesLongEventsAsFromTheFile) {
  // A sample dump of 40 KB, a long text and a divided message whose first
  // packet is long: from a file, from memory and from a pipe, the same copy
  // with every event.
  const Bytes file = longevents();
  const std::string path = tempfile(file);
  for (uint16_t options : {uint16_t{0}, uint16_t{0x07FC}}) {
    SCOPED_TRACE(options);
    std::vector<Bytes> copies;
    for (int from = 0; from < 3; ++from) {
      const std::string out = temppath();
      // Fed only when it is read: a pipe nobody reads stops its feeder.
      Pipe pipe(from == 2 ? file : Bytes{});
      ASSERT_NE(pipe.in(), nullptr);
      {
        tonvia::MidiWriter writer(out.c_str());
        std::unique_ptr<NotingCopier> copier =
            from == 0 ? std::make_unique<NotingCopier>(path.c_str())
            : from == 1
                ? std::make_unique<NotingCopier>(file.data(), static_cast<int32_t>(file.size()))
                : std::make_unique<NotingCopier>(static_cast<const char*>(nullptr), pipe.in());
        copier->setwriter(&writer);
        copier->setoptions(options);
        EXPECT_EQ(copier->read(), 1);
        EXPECT_TRUE(copier->messages.empty()) << copier->messages[0];
        EXPECT_EQ(writer.finish(), 1);
      }
      copies.push_back(readfile(out));
      std::remove(out.c_str());
    }
    // Every byte of every event.
    ASSERT_EQ(copies[0].size(), file.size());
    const auto differ = std::mismatch(file.begin(), file.end(), copies[0].begin());
    EXPECT_TRUE(differ.first == file.end()) << "differ at " << (differ.first - file.begin());
    EXPECT_TRUE(copies[1] == copies[0]) << "from memory";
    EXPECT_TRUE(copies[2] == copies[0]) << "from a pipe";
  }
}

TEST(ReaderMemory, PipeReadsAsTheFile) {
  const std::vector<Bytes> files = {
      cat({mthd(1, 2, 96), mtrk(hex("00 FF 51 03 07 A1 20  00 FF 2F 00")),
           mtrk(hex("00 C0 05  00 90 3C 40  60 80 3C 40  00 FF 2F 00"))}),
      fileofsize(200000),
  };
  for (const Bytes& file : files) {
    const Reading fromfile = readbytes(file);
    Pipe pipe(file);
    ASSERT_NE(pipe.in(), nullptr);
    Recorder reader(nullptr, pipe.in(), READWINDOW);
    EXPECT_EQ(reader.file(), pipe.in());
    EXPECT_EQ(reader.read(), 1);
    EXPECT_TRUE(reader.log == fromfile.log) << firstdifference(reader.log, fromfile.log);
  }
}

}  // namespace
}  // namespace testing_tonvia
