// MidiWriter: written files compared byte for byte.
#include "tonvia/writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "tonvia/sysex.h"

using namespace testing_tonvia;
using tonvia::MidiWriter;

namespace {

using Ops = void (*)(MidiWriter&);

// The file a writer leaves after ops and its destruction.
Bytes written(Ops ops) {
  // The name is kept in a string that outlives the writer, because the file is read back through
  // it after the inner block.
  const std::string path = temppath();
  {
    // The inner block ends the writer's life before the file is read. Its destructor ends a track
    // still open and completes the file, so reading inside the block could miss bytes the writer
    // still holds.
    MidiWriter w(path.c_str());
    ops(w);
  }
  return readfile(path);
}

// The file of one track of format 0, 96 ticks per quarter note, holding what
// ops write.
Bytes onetrack(Ops ops) {
  const std::string path = temppath();
  {
    MidiWriter w(path.c_str());
    // The header and track start come from here, so ops write events alone. No trackend() follows:
    // the destructor adds the End of Track that the expected data must include.
    w.header(0, 1, 96);
    w.trackstart();
    ops(w);
  }
  return readfile(path);
}

// The file of one track of format 0, 96 ticks per quarter note, holding the
// events given in hex.
Bytes onetrackfile(const char* events) { return cat({mthd(0, 1, 96), mtrk(hex(events))}); }

// One encoding case for checktracks(). The operation is a plain function pointer, to which a
// lambda converts only when it captures nothing; values a case needs from outside therefore live
// in static variables or in source.
struct Case {
  const char* name;
  Ops ops;
  const char* track;  // the track chunk's data, End of Track included
};

// Each case gets a writer and a file of its own, so neither running status nor pending ticks carry
// over from the case before. Both sides are compared as hex text, which shows the differing bytes
// when a case fails.
void checktracks(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tohex(onetrack(c.ops)), tohex(cat({mthd(0, 1, 96), mtrk(hex(c.track))})));
  }
}

// A file of bytes opened for reading, for the operations that copy from one.
struct Source {
  explicit Source(const Bytes& bytes)
      : path(tempfile(bytes)), file(std::fopen(path.c_str(), "rb")) {}
  ~Source() {
    // The file is null when opening failed, and fclose() must not be given a null pointer. Tests
    // assert on file before they use it.
    if (file) std::fclose(file);
  }
  // Must stay declared before file: members are initialised in declaration order, and opening the
  // file needs the finished path.
  std::string path;
  FILE* file;
};

// The source file the copying cases read from: positions in the comments.
const Bytes SOURCEBYTES =
    hex("00 11 22 33 44 55 66 77"  // 0-7: plain data
        "F0 7E 7F 09 01 F7"        // 8-13: General MIDI on with its F0
        "01 03 'abc'"              // 14-18: a raw text meta event: type, length, text
        "41 10 42"                 // 19-21: a message without F7, up to the end
    );
// Lets the capture-free lambdas reach the file of the running test. It does not own the file: the
// test's Source closes it, so a test that copies from it sets this pointer first.
FILE* source = nullptr;

}  // namespace

// Chunks.

TEST(WriterChunks, FilesOfHeaderAndTracks) {
  // Unlike Case, this holds the whole expected file, header chunk included, because the operations
  // here write their own header or none at all.
  struct FileCase {
    const char* name;
    Ops ops;
    Bytes file;
  };
  const std::vector<FileCase> cases = {
      {"two empty tracks, count patched",
       [](MidiWriter& w) {
         // The count is given as 0 and must come out as 2, the tracks started. The expected chunks
         // are spelled out byte by byte: length 4 is the delta 00 and the three bytes FF 2F 00.
         w.header(1, 0, 96);
         w.trackstart();
         w.trackstart();
       },
       cat({mthd(1, 2, 96), hex("'MTrk' 00 00 00 04  00 FF 2F 00"),
            hex("'MTrk' 00 00 00 04  00 FF 2F 00")})},
      {"header only keeps its own count", [](MidiWriter& w) { w.header(1, 5, 480); },
       mthd(1, 5, 480)},
      {"trackstart ends the open track, destructor the last one",
       [](MidiWriter& w) {
         w.header(1, 0, 96);
         w.trackstart();
         w.noteon(0, 60, 100);
         w.trackstart();
         // These ticks are given after the second trackstart(), so they belong to the second
         // track: its note begins with 0A, while the first track's End of Track has delta 00.
         w.deltatime(10);
         w.noteon(1, 62, 90);
       },
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 64  00 FF 2F 00")),
            mtrk(hex("0A 91 3E 5A  00 FF 2F 00"))})},
      {"explicit trackend with pending delta",
       [](MidiWriter& w) {
         w.header(0, 1, 96);
         w.trackstart();
         // The pending ticks go to the End of Track: 200 is 1 * 128 + 72, so the delta is 81 48.
         w.deltatime(200);
         w.trackend();
       },
       cat({mthd(0, 1, 96), mtrk(hex("81 48 FF 2F 00"))})},
      {"second header ends the open track and rewrites in place",
       [](MidiWriter& w) {
         w.header(0, 1, 96);
         w.trackstart();
         w.noteon(0, 60, 100);
         // The new header replaces the first 14 bytes, leaving the position right behind them and
         // the ended track intact. The given count of 3 does not survive: one track was started,
         // so the file says 1.
         w.header(1, 3, 480);
         EXPECT_EQ(w.tell(), 14);
       },
       cat({mthd(1, 1, 480), mtrk(hex("00 90 3C 64  00 FF 2F 00"))})},
      {"a track started after a second header follows the ended one",
       [](MidiWriter& w) {
         w.header(0, 1, 96);
         w.trackstart();
         w.noteon(0, 60, 100);
         // The position is now 14, where the first track begins. The next trackstart() has to move
         // to the end of the file, or it would overwrite that track.
         w.header(1, 0, 96);
         w.trackstart();
         w.deltatime(5);
         w.noteon(1, 62, 90);
         EXPECT_EQ(w.finish(), 1);
       },
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 64  00 FF 2F 00")),
            mtrk(hex("05 91 3E 5A  00 FF 2F 00"))})},
      {"trackend with no track started writes nothing", [](MidiWriter& w) { w.trackend(); },
       Bytes{}},
      {"trackend after header only adds no stray End of Track",
       [](MidiWriter& w) {
         w.header(0, 0, 96);
         // With no track open, trackend() must do nothing however often it is called; an End of
         // Track here would stand outside a track chunk.
         w.trackend();
         w.trackend();
       },
       mthd(0, 0, 96)},
      {"End of Track written by endoftrack() is not repeated",
       [](MidiWriter& w) {
         w.header(0, 1, 96);
         w.trackstart();
         w.endoftrack();
         // The first endoftrack() marks the track as ended, so this call and the trackend() after
         // it add no event; the chunk holds one End of Track.
         w.endoftrack();
         w.trackend();
       },
       cat({mthd(0, 1, 96), mtrk(hex("00 FF 2F 00"))})},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tohex(written(c.ops)), tohex(c.file));
  }
}

TEST(WriterChunks, Accessors) {
  const std::string path = temppath();
  MidiWriter w(path.c_str());
  ASSERT_NE(w.file(), nullptr);
  EXPECT_EQ(w.midilength(), 0);
  w.header(1, 0, 384);
  EXPECT_EQ(w.tell(), 14);
  EXPECT_EQ(w.unitsperbeat(), 384);
  w.trackstart();
  w.trackstart();
  EXPECT_EQ(w.tracks(), 2);
  // The first track is 12 bytes long; the second's length field was just
  // written at its placeholder.
  EXPECT_EQ(w.midilength(), 14 + 12 + 8);
  w.trackend();
  // The file is now 38 bytes long, but the position is 34, since patching the length was the last
  // step. Code that writes after trackend() must not take the position for the end of the file.
  EXPECT_EQ(w.tell(), 14 + 12 + 8);  // just behind the patched length
}

// A track longer than the stream's window: the length patch goes back
// across a window boundary and output resumes at the end.
TEST(WriterChunks, LargeTrackIsPatchedAcrossTheWindow) {
  // Static, so that the lambda can name it without a capture, which would stop it from converting
  // to Ops.
  static Bytes text;
  text.assign(20000, 'x');
  const Bytes file = written([](MidiWriter& w) {
    w.header(0, 1, 96);
    w.trackstart();
    // The length parameter is 16 bits wide; 20000 fits.
    w.textevent(1, static_cast<uint16_t>(text.size()), text.data());
    // This note comes after the long block and must follow it directly in the file, before the End
    // of Track and the length patch.
    w.noteon(0, 60, 100);
  });
  EXPECT_EQ(file,
            cat({mthd(0, 1, 96),
                 mtrk(cat({hex("00 FF 01"), var(20000), text, hex("00 90 3C 64 00 FF 2F 00")}))}));
}

// Byte-level output.

TEST(WriterBytes, NumbersAndBlocks) {
  // No header and no track is written here, so the destructor has nothing to end or patch and the
  // file holds just these bytes.
  const Bytes file = written([](MidiWriter& w) {
    w.writebyte(0x1AB);     // low 8 bits
    w.write16(-2);          // two's complement
    w.write24(0x12345678);  // low 24 bits
    w.write32(-1);
    w.write32(0x01020304);
    static const uint8_t data[3] = {7, 8, 9};
    w.writebytes(3, data);
    // Length 0 and, in the next call, null data write nothing, not even filler for the three bytes
    // asked for.
    w.writebytes(0, data);
    w.writebytes(3, nullptr);
  });
  EXPECT_EQ(tohex(file), tohex(hex("AB  FF FE  34 56 78  FF FF FF FF  01 02 03 04  07 08 09")));
}

// Seven bits go into a byte, highest group first, with bit 7 set on all bytes but the last: 128 is
// 1 * 128 + 0, so 81 00. The table pairs the largest value of each length with the smallest of the
// next, up to the four-byte limit 0x0FFFFFFF.
TEST(WriterBytes, VariableLengthQuantities) {
  struct VarCase {
    uint32_t value;
    const char* bytes;
  };
  static const VarCase cases[] = {
      {0, "00"},
      {127, "7F"},
      {128, "81 00"},
      {16383, "FF 7F"},
      {16384, "81 80 00"},
      {0x1FFFFF, "FF FF 7F"},
      {0x200000, "81 80 80 00"},
      {0x0FFFFFFF, "FF FF FF 7F"},
  };
  for (const VarCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Static for the capture-free lambda, and assigned on its own line because a static
    // initialiser would run for the first case only.
    static uint32_t value;
    value = c.value;
    EXPECT_EQ(tohex(written([](MidiWriter& w) { w.writevar(value); })), tohex(hex(c.bytes)));
  }
}

TEST(WriterBytes, SeekRewritesInPlace) {
  const Bytes file = written([](MidiWriter& w) {
    w.write32(0x11223344);
    // Position 1 holds 22, which AA replaces; the position then stands at 2, before 33.
    w.seek(1);
    w.writebyte(0xAA);
    EXPECT_EQ(w.tell(), 2);
    // Goes back to the end, offset 4. Without this the 55 would replace the 33 instead of being
    // appended.
    w.seek(w.midilength());
    w.writebyte(0x55);
  });
  EXPECT_EQ(tohex(file), tohex(hex("11 AA 33 44 55")));
}

TEST(WriterBytes, CopyFile) {
  Source src(SOURCEBYTES);
  ASSERT_NE(src.file, nullptr);
  // An arbitrary position away from those copied, so that the last check can tell that copyfile()
  // puts the source's position back.
  std::fseek(src.file, 5, SEEK_SET);
  source = src.file;
  const Bytes file = written([](MidiWriter& w) {
    w.copyfile(source, 1, 3);
    // The source has 22 bytes, so only 20 and 21 are there to copy: 10 42. The null source in the
    // next call adds nothing.
    w.copyfile(source, 20, 100);  // ends early with the file
    w.copyfile(nullptr, 0, 10);
  });
  EXPECT_EQ(tohex(file), tohex(hex("11 22 33  10 42")));
  EXPECT_EQ(std::ftell(src.file), 5);
}

// Failures of the output file.

TEST(WriterFailure, FileThatCannotBeCreated) {
  // The parent folder does not exist, so opening the file for writing fails.
  const std::string path = temppath() + "/missing/out.mid";
  MidiWriter w(path.c_str());
  EXPECT_EQ(w.file(), nullptr);
  // Everything is accepted and dropped.
  w.header(1, 0, 96);
  // The writer keeps its track state even without a file: both starts are counted, as the check of
  // tracks() below shows.
  w.trackstart();
  w.noteon(0, 60, 100);
  w.gmon();
  w.trackend();
  w.trackstart();
  EXPECT_EQ(w.tracks(), 2);
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

TEST(WriterFailure, NoFileName) {
  testing::internal::CaptureStderr();
  {
    MidiWriter w(nullptr);
    EXPECT_EQ(w.file(), nullptr);
    // With neither a name nor a file, init() returns 0 and the writer stays without a file.
    EXPECT_EQ(w.init(nullptr, nullptr, 0), 0);
    w.header(1, 0, 96);
    w.trackstart();
    w.noteon(0, 60, 100);
    w.metaevent(1, 3, reinterpret_cast<const uint8_t*>("abc"));
    w.trackstart();
    // Position and length stay 0 after all these operations: dropped bytes do not count.
    EXPECT_EQ(w.tell(), 0);
    EXPECT_EQ(w.midilength(), 0);
  }
  // Having no file is no write error, so neither the operations nor the destructor may print
  // anything.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WriterFailure, WriteErrorIsReported) {
  // Opening this Linux device works and writing to it fails as on a full disk; a system without it
  // cannot run the test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testing::internal::CaptureStderr();
  {
    MidiWriter w("/dev/full");
    ASSERT_NE(w.file(), nullptr);
    w.header(0, 1, 96);
    w.trackstart();
    static uint8_t text[10000] = {};
    w.textevent(1, sizeof text, text);  // more than one window: a block write
    w.noteon(0, 60, 100);
  }
  // Fetched after the block, so that what the destructor prints is included. The check looks for
  // the message within the output and does not require it to stand alone.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: write error (maybe disk full)\n"), std::string::npos) << err;
}

TEST(WriterFailure, InitWithAHandedInFile) {
  const std::string path = temppath();
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    MidiWriter w(nullptr);
    // The writer was made without a file and gets one here; from then on it writes as if it had
    // opened the file itself.
    EXPECT_EQ(w.init(nullptr, file, 0), 1);
    w.header(0, 1, 96);
    w.trackstart();
    w.noteon(0, 60, 100);
  }
  // Closing comes before reading back, so whatever the stream still buffers is in the file by
  // then.
  EXPECT_EQ(std::fclose(file), 0);  // still open, and not ours to close
  EXPECT_EQ(tohex(readfile(path)),
            tohex(cat({mthd(0, 1, 96), mtrk(hex("00 90 3C 64 00 FF 2F 00"))})));
}

// Finishing the file.

// A writer that collects its reports instead of printing them.
class CollectingWriter : public MidiWriter {
 public:
  using MidiWriter::MidiWriter;
  // Takes effect while the CollectingWriter exists. During the base class's constructor and
  // destructor a virtual call reaches MidiWriter's own version, so a test that wants a report here
  // must provoke it before the writer goes.
  void error(const char* message) override { reports.push_back(std::string("error: ") + message); }
  void warning(const char* message) override {
    reports.push_back(std::string("warning: ") + message);
  }
  // Messages in the order they came, each with its kind in front, as the printed ones have it.
  std::vector<std::string> reports;
};

// Header, one started track with a note and no trackend().
void song(MidiWriter& w) {
  // The count is given as 0 and the track is left open, so finishing has to do two things: add the
  // End of Track and patch the count to 1.
  w.header(1, 0, 96);
  w.trackstart();
  w.noteon(0, 60, 100);
}
// The track data that song() leaves once finished; the final 00 FF 2F 00 comes from the finishing,
// not from song().
const char* const SONG = "00 90 3C 64  00 FF 2F 00";

TEST(WriterFinish, CompletesTheFileBeforeTheWriterGoes) {
  // Finished by finish(), by close() and by a second init(): the whole file is
  // on disk while the writer still exists, and nothing changes afterwards.
  struct Way {
    const char* name;
    // Called while the track of song() is still open. It must complete the file without help from
    // the destructor.
    void (*finish)(MidiWriter&);
    bool finished;  // the writer holds no other file afterwards
  };
  const Way ways[] = {
      {"finish()", [](MidiWriter& w) { EXPECT_EQ(w.finish(), 1); }, true},
      {"close()", [](MidiWriter& w) { w.close(); }, true},
      {"init() of another file",
       [](MidiWriter& w) {
         // Starting on another file has to complete the first one. The first file is then checked
         // while the writer already holds this new one.
         const std::string other = temppath();
         EXPECT_EQ(w.init(other.c_str(), nullptr, 0), 1);
       },
       false},
  };
  const Bytes expected = cat({mthd(1, 1, 96), mtrk(hex(SONG))});
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string path = temppath();
    {
      CollectingWriter w(path.c_str());
      song(w);
      way.finish(w);
      // Read while the writer still exists, so bytes left in a buffer would show up as a
      // difference.
      EXPECT_EQ(tohex(readfile(path)), tohex(expected));
      EXPECT_TRUE(w.reports.empty());
      // After the second init() the writer has another file open, and these operations would go
      // there, so that way is left out.
      if (way.finished) {
        // Writes after finishing are dropped; finishing again gives the same.
        w.noteon(0, 62, 100);
        // Starting a track on a finished file must not reopen it: finish() still returns 1, and
        // the comparison after the block shows the file unchanged, with no further chunk and no
        // new count.
        w.trackstart();
        EXPECT_EQ(w.finish(), 1);
      }
    }
    // Compared again after destruction, since the destructor must not finish a second time and add
    // another End of Track.
    EXPECT_EQ(tohex(readfile(path)), tohex(expected));
  }
}

TEST(WriterFinish, HandedInFileIsFlushedAndStaysOpen) {
  const std::string path = temppath();
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    MidiWriter w(nullptr);
    ASSERT_EQ(w.init(nullptr, file, 0), 1);
    song(w);
    EXPECT_EQ(w.finish(), 1);
    // The caller has not closed the stream yet, so the bytes can be seen here only because
    // finish() flushed it.
    EXPECT_EQ(tohex(readfile(path)), tohex(cat({mthd(1, 1, 96), mtrk(hex(SONG))})));
  }
  EXPECT_EQ(std::fclose(file), 0);
}

TEST(WriterFinish, WriteErrorReachesTheClassAndFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testing::internal::CaptureStderr();
  {
    // Small enough to stay in the window until finish() writes it out.
    CollectingWriter w("/dev/full");
    // Opening succeeds; the device fails on writing, so the error has to come from the output and
    // not from the constructor.
    ASSERT_NE(w.file(), nullptr);
    song(w);
    // The whole file is 30 bytes: 14 of header, 8 of chunk header, 4 for the note and 4 for the
    // End of Track. The first real write thus happens in finish(), which returns 0.
    EXPECT_EQ(w.finish(), 0);
    EXPECT_EQ(w.reports, std::vector<std::string>{"error: write error (maybe disk full)"});
    // The failure is remembered: finishing again fails again, without a second report.
    EXPECT_EQ(w.finish(), 0);
    EXPECT_EQ(w.reports.size(), 1u);
  }
  {
    // A failure while writing, long before the end, fails the finish too;
    // the windows written after it fail as well, and it is reported once.
    CollectingWriter w("/dev/full");
    song(w);
    static uint8_t text[10000] = {};
    // Seven events of 10000 bytes make 70000, enough to fill several windows, so output is tried
    // and fails well before finish().
    for (int n = 0; n < 7; ++n) w.textevent(1, sizeof text, text);
    EXPECT_EQ(w.reports, std::vector<std::string>{"error: write error (maybe disk full)"});
    EXPECT_EQ(w.finish(), 0);
    EXPECT_EQ(w.reports.size(), 1u);
  }
  // The captured text covers the destructors too. They run after the class's error() is out of
  // reach and would print to stderr, so an empty text shows that they do not report the failure
  // again.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WriterFinish, NoFileIsNoCompleteFile) {
  const std::string path = temppath() + "/missing/out.mid";
  // The cast gives both list elements the same type, without which the loop's list type could not
  // be deduced.
  for (const char* name : {static_cast<const char*>(nullptr), path.c_str()}) {
    CollectingWriter w(name);
    song(w);
    // Returns 0 since no file was completed, yet without a report, because no write was tried and
    // failed.
    EXPECT_EQ(w.finish(), 0);
    EXPECT_TRUE(w.reports.empty());
  }
}

// Event encoding.

TEST(WriterEncoding, RunningStatusAndNoteOff) {
  // A channel message with the same status as the one before may leave its status byte out. These
  // cases fix when the writer does so for notes and when it must not.
  checktracks({
      {"repeated note-on leaves out its status",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         w.deltatime(96);
         // The status is again 90, so the event is delta 60 and the data bytes 40 64.
         w.noteon(0, 64, 100);
       },
       "00 90 3C 64  60 40 64  00 FF 2F 00"},
      {"note-off of velocity 0 after a note-on becomes a shortened note-on",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         w.deltatime(96);
         w.noteon(0, 64, 100);
         w.deltatime(96);
         // A note-on of velocity 0 means note-off, so the status 90 can carry on and the event is
         // 3C 00. The next note-off has velocity 64, which that form cannot hold, so 80 is written
         // out; the third then shares that 80.
         w.noteoff(0, 60, 0);
         w.noteoff(0, 64, 64);
         w.noteoff(0, 65, 64);
       },
       "00 90 3C 64  60 40 64  60 3C 00  00 80 40 40  00 41 40  00 FF 2F 00"},
      {"note-off of velocity 0 on another channel carries its status",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         // The conversion depends on a note-on coming before, not on its channel. The status
         // changes from 90 to 91, however, so it has to be written.
         w.noteoff(1, 60, 0);
       },
       "00 90 3C 64  00 91 3C 00  00 FF 2F 00"},
      {"a note whose first data byte has bit 7 set keeps its status",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         // Note 128 is the byte 80. Right after a delta a reader would take it for a status byte,
         // so the 90 must stand before it. The note after it has a plain data byte and is
         // shortened again; rawevent() follows the same rule.
         w.noteon(0, 128, 64);
         w.noteon(0, 62, 64);
         const uint8_t raw[] = {0x80, 0x40};
         w.rawevent(0x90, 2, raw);
       },
       "00 90 3C 64  00 90 80 40  00 3E 40  00 90 80 40  00 FF 2F 00"},
      {"note-off of velocity 0 with no note-on before stays a note-off",
       [](MidiWriter& w) { w.noteoff(2, 60, 0); }, "00 82 3C 00  00 FF 2F 00"},
      {"control changes always carry their status",
       [](MidiWriter& w) {
         w.controlchange(0, 7, 100);
         // Even an exact repeat keeps its B0; shortening is not applied to control changes.
         w.controlchange(0, 7, 100);
       },
       "00 B0 07 64  00 B0 07 64  00 FF 2F 00"},
      {"a system message in between forces the note status again",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         // Successive deltas add up: 100 + 28 is 128, written as 81 00 before the F8.
         w.deltatime(100);
         w.deltatime(28);
         w.timingclock();
         w.noteon(0, 60, 100);
       },
       "00 90 3C 64  81 00 F8  00 90 3C 64  00 FF 2F 00"},
      {"a meta event in between forces the note status again",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         // The tempo 500000 is 07 A1 20 in three bytes. As the meta event interrupts running
         // status, the following note has to carry 90 again.
         w.tempo(500000);
         w.noteon(0, 62, 100);
       },
       "00 90 3C 64  00 FF 51 03 07 A1 20  00 90 3E 64  00 FF 2F 00"},
      {"cleardelta drops pending ticks",
       [](MidiWriter& w) {
         w.deltatime(50);
         w.cleardelta();
         w.deltatime(3);
         w.tunerequest();
       },
       "03 F6  00 FF 2F 00"},
  });
}

TEST(WriterEncoding, RunningStatusSwitchedOff) {
  tonvia::userunningstatus = 0;
  const Bytes file = onetrack([](MidiWriter& w) {
    w.noteon(0, 60, 100);
    w.deltatime(96);
    w.noteon(0, 64, 100);
    // The note-off still turns into a note-on of velocity 0. The setting governs whether the
    // status byte is left out, not this conversion.
    w.noteoff(0, 64, 0);
  });
  // Restored before the check, because the variable is shared by later tests and the writer that
  // needed it is gone.
  tonvia::userunningstatus = 1;
  EXPECT_EQ(tohex(file),
            tohex(cat({mthd(0, 1, 96),
                       mtrk(hex("00 90 3C 64  60 90 40 64  00 90 40 00  00 FF 2F 00"))})));
}

TEST(WriterEncoding, EachWriterKeepsTheRunningStatusItWasMadeWith) {
  const std::string with = temppath();
  const std::string without = temppath();
  {
    MidiWriter a(with.c_str());
    tonvia::userunningstatus = 0;
    // Made while the default is 0, so this writer starts without running status, whereas a took
    // the default of 1.
    MidiWriter b(without.c_str());
    tonvia::userunningstatus = 1;
    EXPECT_EQ(a.usesrunningstatus(), 1);
    EXPECT_EQ(b.usesrunningstatus(), 0);
    // Changing the default later changes neither.
    tonvia::userunningstatus = 0;
    for (MidiWriter* w : {&a, &b}) {
      w->header(0, 1, 96);
      w->trackstart();
      w->noteon(0, 60, 100);
      w->noteon(0, 64, 100);
    }
    tonvia::userunningstatus = 1;
    // A writer's own setting can be changed at any time.
    a.setrunningstatus(0);
    // Writer b remembers its last status even while writing it in full, so its next note is
    // shortened at once to 43 64. Writer a, switched off, writes 90 43 64 after a shortened note.
    b.setrunningstatus(1);
    for (MidiWriter* w : {&a, &b}) w->noteon(0, 67, 100);
  }
  EXPECT_EQ(tohex(readfile(with)),
            tohex(onetrackfile("00 90 3C 64  00 40 64  00 90 43 64  00 FF 2F 00")));
  EXPECT_EQ(tohex(readfile(without)),
            tohex(onetrackfile("00 90 3C 64  00 90 40 64  00 43 64  00 FF 2F 00")));
}

TEST(WriterEncoding, ChannelMessages) {
  // A bend is 14 bits, split as value & 7F and then value >> 7. The centre 8192 is 64 * 128 + 0,
  // which gives 00 40.
  checktracks({
      {"pitch bend centre, least significant 7 bits first",
       [](MidiWriter& w) { w.pitchbend(2, 8192); }, "00 E2 00 40  00 FF 2F 00"},
      {"pitch bend extremes",
       [](MidiWriter& w) {
         w.pitchbend(0, 16383);
         // Bends carry their status E0 each time, as control changes do.
         w.pitchbend(0, 0);
         w.pitchbend(0, -1);  // masked to 7 bits a byte
       },
       "00 E0 7F 7F  00 E0 00 00  00 E0 7F 7F  00 FF 2F 00"},
      {"key pressure, program, channel pressure",
       [](MidiWriter& w) {
         w.keypressure(1, 60, 50);
         // Program change and channel pressure have a single data byte, key pressure two. Channel
         // 15 is the highest and makes the status CF.
         w.programchange(15, 5);
         w.channelpressure(4, 99);
       },
       "00 A1 3C 32  00 CF 05  00 D4 63  00 FF 2F 00"},
      {"pitch bend range as three control changes",
       [](MidiWriter& w) {
         w.deltatime(5);
         // Controllers 101 and 100 (65 and 64 in hex) select parameter 0, then controller 6 sets
         // 12 semitones. The selection must come first, or the value would go to another
         // parameter. The pending 5 ticks go to the first message alone.
         w.pitchbendrange(0, 12);
       },
       "05 B0 65 00  00 B0 64 00  00 B0 06 0C  00 FF 2F 00"},
  });
}

TEST(WriterEncoding, NamedControllers) {
  using Controller = void (MidiWriter::*)(int16_t, int16_t);
  // Pairs a method with the controller number it must send. The numbers are written out here so
  // that the table does not depend on constants of the library.
  struct ControllerCase {
    const char* name;
    Controller op;
    int number;
  };
  static const ControllerCase cases[] = {
      {"bankselect", &MidiWriter::bankselect, 0},
      {"modulation", &MidiWriter::modulation, 1},
      {"breath", &MidiWriter::breath, 2},
      {"foot", &MidiWriter::foot, 4},
      {"portamentotime", &MidiWriter::portamentotime, 5},
      {"dataentry", &MidiWriter::dataentry, 6},
      {"volume", &MidiWriter::volume, 7},
      {"balance", &MidiWriter::balance, 10},
      {"expression", &MidiWriter::expression, 11},
      {"bankselectlsb", &MidiWriter::bankselectlsb, 32},
      {"sustain", &MidiWriter::sustain, 64},
      {"reverb", &MidiWriter::reverb, 91},
      {"chorus", &MidiWriter::chorus, 93},
      {"dataincrement", &MidiWriter::dataincrement, 96},
      {"datadecrement", &MidiWriter::datadecrement, 97},
      {"rpnlsb", &MidiWriter::rpnlsb, 100},
      {"rpnmsb", &MidiWriter::rpnmsb, 101},
  };
  for (const ControllerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Static so that the capture-free lambda can use it; reassigned for each case.
    static Controller op;
    op = c.op;
    // Channel 3 gives the status B3 and the value 0x55 comes last, so the byte between them is the
    // controller number under test.
    const Bytes file = onetrack([](MidiWriter& w) { (w.*op)(3, 0x55); });
    EXPECT_EQ(
        tohex(file),
        tohex(cat({mthd(0, 1, 96), mtrk(cat({hex("00 B3"), Bytes{static_cast<uint8_t>(c.number)},
                                             hex("55  00 FF 2F 00")}))})));
  }
}

TEST(WriterEncoding, SystemMessages) {
  // A song position is split like a pitch bend: 200 is 1 * 128 + 72, so the low part 48 comes
  // before 01.
  checktracks({
      {"song position, least significant 7 bits first", [](MidiWriter& w) { w.songposition(200); },
       "00 F2 48 01  00 FF 2F 00"},
      {"song select and the single-byte messages",
       [](MidiWriter& w) {
         w.songselect(3);
         w.tunerequest();
         w.timingclock();
         w.startsong();
         w.continuesong();
         w.stopsong();
         w.activesensing();
       },
       "00 F3 03  00 F6  00 F8  00 FA  00 FB  00 FC  00 FE  00 FF 2F 00"},
  });
}

TEST(WriterEncoding, LargePauseWarning) {
  testing::internal::CaptureStderr();
  const Bytes file = onetrack([](MidiWriter& w) {
    w.deltatime(16777215);  // just below: no warning
    // Without this the next delta would be added to the 16777215 ticks still pending.
    w.cleardelta();
    // This is 2 to the 24th, or 8 * 128 * 128 * 128, hence the delta 88 80 80 00. One warning in
    // all is expected.
    w.deltatime(16777216);
    w.tunerequest();
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: generating unrealistic large pause\n");
  EXPECT_EQ(tohex(file), tohex(cat({mthd(0, 1, 96), mtrk(hex("88 80 80 00 F6  00 FF 2F 00"))})));
}

// Pending deltas beyond one variable-length quantity go out as empty text
// events, so the time of every event stays exact.
TEST(WriterEncoding, DeltaTooLargeForOneQuantity) {
  const Bytes filler = hex("FF FF FF 7F  FF 01 00");  // 0x0FFFFFFF ticks, empty text event
  // These pauses are large enough to print warnings; they are captured to keep them out of the
  // test output and dropped at the end.
  testing::internal::CaptureStderr();
  checktracks({
      {"exactly the largest quantity",
       [](MidiWriter& w) {
         // The limit itself still fits into four bytes, so no filler event appears.
         w.deltatime(0x0FFFFFFF);
         w.noteon(0, 60, 100);
       },
       "FF FF FF 7F 90 3C 64  00 FF 2F 00"},
  });
  Bytes file = onetrack([](MidiWriter& w) {
    w.noteon(0, 60, 100);
    // One tick more than a quantity can hold: the filler takes 0x0FFFFFFF and the note-off gets
    // the remaining 01. As the filler is a meta event, no note-on comes directly before, and the
    // note-off stays 80 3C 00.
    w.deltatime(0x10000000);
    w.noteoff(0, 60, 0);  // after the filler: a full note-off
  });
  EXPECT_EQ(tohex(file),
            tohex(cat({mthd(0, 1, 96),
                       mtrk(cat({hex("00 90 3C 64"), filler, hex("01 80 3C 00  00 FF 2F 00")}))})));
  file = onetrack([](MidiWriter& w) {
    w.deltatime(0x0FFFFFFF);
    w.deltatime(0x0FFFFFFF);
    // The sum is 0x20000000, that is two fillers of 0x0FFFFFFF and a remainder of 2 for the End of
    // Track.
    w.deltatime(0x00000002);
    w.endoftrack();
  });
  EXPECT_EQ(tohex(file),
            tohex(cat({mthd(0, 1, 96), mtrk(cat({filler, filler, hex("02 FF 2F 00")}))})));
  // A sum past 32 bits: the pending ticks are written out before the add.
  file = onetrack([](MidiWriter& w) {
    w.deltatime(0xFFFFFFFF);
    // Added in 32 bits the sum would wrap round to 0x1F and nearly all the time would be lost.
    w.deltatime(0x20);
    w.tunerequest();
  });
  Bytes expected;
  // Sixteen fillers cover 0xFFFFFFF0 ticks. The 15 left of 0xFFFFFFFF go out with an empty text
  // event of their own, so the 0x20 ticks start afresh before F6.
  for (int i = 0; i < 16; ++i) expected = cat({expected, filler});     // 16 * 0x0FFFFFFF
  expected = cat({expected, hex("0F FF 01 00  20 F6  00 FF 2F 00")});  // + 15, then 0x20
  EXPECT_EQ(tohex(file), tohex(cat({mthd(0, 1, 96), mtrk(expected)})));
  testing::internal::GetCapturedStderr();
}

// Meta events and system exclusive.

TEST(WriterMeta, MetaEvents) {
  // A 2F written by metaevent() does not mark the track as ended, so the writer's own follows.
  // Signed values are stored in two's complement: -3 flats is FD. The SMPTE hours share a byte
  // with the rate: 1 * 32 + 10 is 2A, and hours of 0x3F are cut to five bits, giving 7F with rate
  // 3.
  checktracks({
      {"End of Track through metaevent does not count",
       [](MidiWriter& w) { w.metaevent(0x2F, 0, nullptr); }, "00 FF 2F 00  00 FF 2F 00"},
      {"text event",
       [](MidiWriter& w) { w.textevent(3, 5, reinterpret_cast<const uint8_t*>("Piano")); },
       "00 FF 03 05 'Piano'  00 FF 2F 00"},
      {"tempo", [](MidiWriter& w) { w.tempo(500000); }, "00 FF 51 03 07 A1 20  00 FF 2F 00"},
      {"tempo keeps the low 24 bits", [](MidiWriter& w) { w.tempo(0x7F123456); },
       "00 FF 51 03 12 34 56  00 FF 2F 00"},
      {"time signature", [](MidiWriter& w) { w.timesignature(6, 8, 24, 8); },
       "00 FF 58 04 06 03 18 08  00 FF 2F 00"},
      {"time signature extremes",
       [](MidiWriter& w) {
         w.timesignature(1, 1, 96, 8);
         // The denominator is stored as its power of two: 256 is 2 to the 8th, so 08, and the 1 in
         // the call before gives 00.
         w.timesignature(3, 256, 6, 8);
       },
       "00 FF 58 04 01 00 60 08  00 FF 58 04 03 08 06 08  00 FF 2F 00"},
      {"key signature with flats", [](MidiWriter& w) { w.keysignature(-3, 1); },
       "00 FF 59 02 FD 01  00 FF 2F 00"},
      {"SMPTE offset", [](MidiWriter& w) { w.smpteoffset(1, 10, 0, 0, 0, 0); },
       "00 FF 54 05 2A 00 00 00 00  00 FF 2F 00"},
      {"SMPTE offset masks the hours",
       [](MidiWriter& w) { w.smpteoffset(3, 0x3F, 59, 58, 29, 99); },
       "00 FF 54 05 7F 3B 3A 1D 63  00 FF 2F 00"},
      {"channel and port prefix, sequence number",
       [](MidiWriter& w) {
         w.channelprefix(9);
         w.portprefix(2);
         // Two bytes, high one first: 258 is 1 * 256 + 2, so 01 02.
         w.sequencenumber(258);
       },
       "00 FF 20 01 09  00 FF 21 01 02  00 FF 00 02 01 02  00 FF 2F 00"},
  });
  // The two-byte length, spelled out.
  const Bytes file = onetrack([](MidiWriter& w) {
    // From 128 bytes on the length takes two bytes: 130 is 1 * 128 + 2, written as 81 02.
    static const Bytes data(130, 0x2A);
    w.metaevent(0x7F, 130, data.data());
  });
  EXPECT_EQ(file, cat({mthd(0, 1, 96),
                       mtrk(cat({hex("00 FF 7F 81 02"), Bytes(130, 0x2A), hex("00 FF 2F 00")}))}));
}

TEST(WriterMeta, TimeSignatureDenominators) {
  for (int exponent = 0; exponent <= 8; ++exponent) {
    SCOPED_TRACE(exponent);
    static int16_t denom;
    denom = static_cast<int16_t>(1 << exponent);
    const Bytes file = onetrack([](MidiWriter& w) { w.timesignature(4, denom, 24, 8); });
    // Skips 14 bytes of file header, 8 of chunk header and the five bytes 00 FF 58 04 and
    // numerator, which leaves the denominator's exponent.
    EXPECT_EQ(file[14 + 8 + 5], exponent);
  }
}

TEST(WriterMeta, SystemExclusive) {
  // The stored length counts what follows the F0, with the closing F7 included: 7E 7F 09 01 F7
  // makes 05, and an empty message still has length 1 for its F7.
  checktracks({
      {"leading F0 stepped over",
       [](MidiWriter& w) { w.sysex(6, hex("F0 7E 7F 09 01 F7").data()); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"length 0 runs to the F7",
       [](MidiWriter& w) { w.sysex(0, hex("7E 7F 09 01 F7 55 55").data()); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"length 0 with a leading F0",
       [](MidiWriter& w) { w.sysex(0, hex("F0 7E 7F 09 01 F7").data()); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"missing F7 added", [](MidiWriter& w) { w.sysex(3, hex("41 10 42").data()); },
       "00 F0 04 41 10 42 F7  00 FF 2F 00"},
      {"bytes behind the F7 dropped",
       [](MidiWriter& w) { w.sysex(8, hex("7E 7F 09 01 F7 00 00 00").data()); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"a lone F0 of length 1 is an empty message",
       [](MidiWriter& w) { w.sysex(1, hex("F0 7E 7F 09 01 F7").data()); },
       "00 F0 01 F7  00 FF 2F 00"},
      {"null data or negative length: nothing, the delta stays pending",
       [](MidiWriter& w) {
         w.deltatime(9);
         w.sysex(3, nullptr);
         // The temporary from hex() lives until the end of this statement, so its pointer is valid
         // for the call. The negative length is refused, and the 9 ticks go to the tune request.
         w.sysex(-1, hex("7E F7").data());
         w.tunerequest();
       },
       "09 F6  00 FF 2F 00"},
      {"sysex after a note-on forces the next note status",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         w.sysex(2, hex("01 F7").data());
         // The last note-on had the same status 90, but the message in between ended running
         // status, so it is written again.
         w.noteon(0, 60, 0);
       },
       "00 90 3C 64  00 F0 02 01 F7  00 90 3C 00  00 FF 2F 00"},
      {"the stored messages",
       [](MidiWriter& w) {
         w.gmon();
         w.gsreset();
         w.gsexit();
         w.xgon();
       },
       "00 F0 05 7E 7F 09 01 F7"
       "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"
       "00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7"
       "00 F0 08 43 10 4C 00 00 7E 00 F7"
       "00 FF 2F 00"},
  });
}

// With length 0 the search for F7 is bounded: data without one are closed
// after 32767 bytes.
TEST(WriterMeta, SystemExclusiveSearchIsBounded) {
  static Bytes data;
  // Longer than the 32767 bytes searched, so the search ends inside the data. The length written
  // is 32768, the 32767 bytes and the added F7.
  data.assign(40000, 0x11);
  const Bytes file = onetrack([](MidiWriter& w) { w.sysex(0, data.data()); });
  EXPECT_EQ(file, cat({mthd(0, 1, 96), mtrk(cat({hex("00 F0"), var(32768), Bytes(32767, 0x11),
                                                 hex("F7  00 FF 2F 00")}))}));
}

TEST(WriterMeta, FromAFile) {
  Source src(SOURCEBYTES);
  ASSERT_NE(src.file, nullptr);
  source = src.file;
  // A position none of the cases starts from, to show at the end that the copying operations
  // restore it.
  std::fseek(src.file, 3, SEEK_SET);
  checktracks({
      {"longsysex with its F0", [](MidiWriter& w) { w.longsysex(source, 8, 6); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"longsysex without F0", [](MidiWriter& w) { w.longsysex(source, 9, 5); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"longsysex cut behind the F7", [](MidiWriter& w) { w.longsysex(source, 9, 8); },
       "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00"},
      {"longsysex with F7 added", [](MidiWriter& w) { w.longsysex(source, 19, 3); },
       "00 F0 04 41 10 42 F7  00 FF 2F 00"},
      {"longsysex of a lone F0", [](MidiWriter& w) { w.longsysex(source, 8, 1); },
       "00 F0 01 F7  00 FF 2F 00"},
      {"longsysex with no file or no byte: nothing, delta pending",
       [](MidiWriter& w) {
         w.deltatime(7);
         w.longsysex(nullptr, 0, 5);
         // The source ends at 21, so there is no byte at 22; the next call has a negative
         // position. Neither may use up the 7 ticks, which go to the note.
         w.longsysex(source, 22, 5);
         w.longsysex(source, -1, 5);
         w.noteon(0, 60, 100);
       },
       "07 90 3C 64  00 FF 2F 00"},
      {"longmetaevent",
       [](MidiWriter& w) {
         w.longmetaevent(1, source, 1, 3);
         // A null source drops the event altogether, delta, type and length included.
         w.longmetaevent(1, nullptr, 1, 3);
       },
       "00 FF 01 03 11 22 33  00 FF 2F 00"},
      {"rawlongevent",
       [](MidiWriter& w) {
         // Position 8 is the F0 itself, which is not repeated: the result equals that of
         // longsysex(). For FF in the next call, the bytes from 14 on already hold type and length
         // and are copied as they stand.
         w.rawlongevent(0xF0, source, 8, 6);
         w.rawlongevent(0xFF, source, 14, 5);
         w.rawlongevent(0xFF, nullptr, 0, 3);
       },
       "00 F0 05 7E 7F 09 01 F7  00 FF 01 03 'abc'  00 FF 2F 00"},
  });
  EXPECT_EQ(std::ftell(src.file), 3);
}

TEST(WriterMeta, RawEvents) {
  checktracks({
      {"raw End of Track: nothing, not even the delta",
       [](MidiWriter& w) {
         w.deltatime(5);
         // The track's end is left to the writer, so the raw event vanishes and its 5 ticks go to
         // the End of Track that the destructor writes.
         w.rawevent(0xFF, 2, hex("2F 00").data());
       },
       "05 FF 2F 00"},
      {"raw note after a note-on uses running status",
       [](MidiWriter& w) {
         w.noteon(0, 60, 100);
         // Raw channel messages take part in running status like noteon(): the 90 is left out
         // here, and the 80 of the next call is written as a change.
         w.rawevent(0x90, 2, hex("3C 64").data());
         w.rawevent(0x80, 2, hex("3C 40").data());
       },
       "00 90 3C 64  00 3C 64  00 80 3C 40  00 FF 2F 00"},
      {"raw meta event and system message",
       [](MidiWriter& w) {
         w.rawevent(0xFF, 5, hex("01 03 'abc'").data());
         w.rawevent(0xF6, 0, nullptr);
       },
       "00 FF 01 03 'abc'  00 F6  00 FF 2F 00"},
      {"raw system exclusive",
       [](MidiWriter& w) {
         w.rawevent(0xF0, 5, hex("7E 7F 09 01 F7").data());
         // A leading F0 is stepped over as in sysex(), so both calls give the same bytes.
         w.rawevent(0xF0, 6, hex("F0 7E 7F 09 01 F7").data());
         // Here 0 means no data, whereas sysex() with length 0 would search for the F7. The result
         // is the lone F7 with length 1; the null call after it writes nothing.
         w.rawevent(0xF0, 0, hex("7E F7").data());  // length 0: empty, no search
         w.rawevent(0xF0, 0, nullptr);
       },
       "00 F0 05 7E 7F 09 01 F7  00 F0 05 7E 7F 09 01 F7  00 F0 01 F7  00 FF 2F 00"},
  });
}

// Broken preconditions.

TEST(WriterDeathTest, Preconditions) {
  const std::string path = temppath();
  const char* name = path.c_str();
  // EXPECT_DEATH runs each statement in a child process and matches this as a regular expression
  // against its stderr. The text stops before the line number, so moving the assertion does not
  // break the test.
  const char* channel = "Assertion failed: channel >= 0 && channel < 16, file TONVIA, line";
  EXPECT_DEATH(MidiWriter(name).noteon(16, 60, 100), channel);
  EXPECT_DEATH(MidiWriter(name).noteoff(-1, 60, 0), channel);
  EXPECT_DEATH(MidiWriter(name).keypressure(16, 60, 1), channel);
  EXPECT_DEATH(MidiWriter(name).controlchange(-1, 7, 1), channel);
  EXPECT_DEATH(MidiWriter(name).programchange(16, 1), channel);
  EXPECT_DEATH(MidiWriter(name).channelpressure(16, 1), channel);
  EXPECT_DEATH(MidiWriter(name).pitchbend(16, 8192), channel);
  // Named controllers and the bend range check the channel as well, with the same message as the
  // plain channel messages.
  EXPECT_DEATH(MidiWriter(name).volume(16, 100), channel);
  EXPECT_DEATH(MidiWriter(name).pitchbendrange(16, 2), channel);

  const char* code = "Assertion failed: code >= 0x80, file TONVIA, line";
  // The largest byte without bit 7, just below the range of status bytes.
  EXPECT_DEATH(MidiWriter(name).writestatus(0x7F), code);
  EXPECT_DEATH(MidiWriter(name).rawevent(0x40, 1, hex("00").data()), code);

  // The parentheses are escaped because the text is a regular expression, where they would
  // otherwise form a group.
  const char* pos = "Assertion failed: pos >= 0 && pos <= midilength\\(\\), file TONVIA, line";
  EXPECT_DEATH(MidiWriter(name).seek(-1), pos);
  // The new file is empty, so 0 is the one valid position and 1 is already past the end.
  EXPECT_DEATH(MidiWriter(name).seek(1), pos);

  const char* denom = "Assertion failed: \\(1 << log2denom\\) == denom, file TONVIA, line";
  // 3 and 6 are no powers of two, 0 and -4 are not positive, and 512 is the first power beyond
  // 256, the largest denominator accepted.
  for (int16_t bad : {3, 0, -4, 512, 6}) {
    SCOPED_TRACE(bad);
    EXPECT_DEATH(MidiWriter(name).timesignature(4, bad, 24, 8), denom);
  }
}
