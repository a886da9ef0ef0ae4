// The built tool on file names and files that are no usable Standard MIDI
// File: each case ends with a clear message and the exit status of the
// command line, and where the output is determined it is compared byte for
// byte (standard output, standard error, status).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "run.h"

using namespace testing_tonvia;

namespace {

// Replaces every "@" in text by the file name.
std::string withname(std::string text, const std::string& name) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + name.size()))
    text.replace(at, 1, name);
  return text;
}

// Deterministic bytes that hold no "MThd" or "MTrk" tag and no F7.
Bytes garbage(size_t size) {
  Bytes out(size);
  uint32_t x = 12345;
  for (size_t k = 0; k < size; ++k) {
    x = x * 1103515245u + 12345u;
    uint8_t b = static_cast<uint8_t>(x >> 16);
    if (b == 'M' || b == 0xF7) b = 0x3C;
    out[k] = b;
  }
  return out;
}

// A valid format-0 file of about a megabyte: tempo, time signature, a track
// name, program, volume, a system-exclusive message and a text event each
// larger than the 8192-byte window, and notes under running status.
Bytes bigfile() {
  Bytes events =
      hex("00 FF 51 03 09 27 C0"     // tempo 600000
          "00 FF 58 04 03 02 18 08"  // 3/4
          "00 FF 03 03 'Big'"        // track name
          "00 C0 00"                 // program 0 on the first channel
          "00 B0 07 64");            // volume 100
  Bytes sysex(10000, 0x11);
  sysex.back() = 0xF7;
  events = cat({events, hex("00 F0"), var(static_cast<uint32_t>(sysex.size())), sysex});
  Bytes text(10000, 'a');
  events = cat({events, hex("00 FF 01"), var(static_cast<uint32_t>(text.size())), text});
  events = cat({events, hex("00 90 3C 40")});
  while (events.size() < 1000000) {
    Bytes more = hex("10 3C 00  10 3C 40");  // off and on again, running status
    events.insert(events.end(), more.begin(), more.end());
  }
  events = cat({events, hex("10 3C 00  00 FF 2F 00")});
  return cat({mthd(0, 1, 96), mtrk(events)});
}

struct Case {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the file's name
  std::string out;                // "@" stands for the file's name
  std::string err;
  int status;
};

void check(const Case& c, const std::string& file) {
  SCOPED_TRACE(c.name);
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(withname(a, file));
  RunResult r = runquavlist(args);
  EXPECT_EQ(r.out, withname(c.out, file));
  EXPECT_EQ(r.err, withname(c.err, file));
  EXPECT_EQ(r.status, c.status);
}

TEST(ToolBadInput, FileNamesThatCannotBeRead) {
  std::string folder = temppath(".dir");
  ASSERT_EQ(std::system(("mkdir " + folder).c_str()), 0);
  const Case missing = {"missing file", {"@"}, "", "@: No such file or directory\n", 1};
  check(missing, temppath(".missing"));
  const Case verbosemissing = {
      "missing file, full form", {"-verbose", "@"}, "", "@: No such file or directory\n", 1};
  check(verbosemissing, temppath(".missing"));
  // The stream treats a directory as a file it cannot open.
  const Case directory = {"directory", {"@"}, "", "@: Is a directory\n", 1};
  check(directory, folder);
  const Case verbosedirectory = {
      "directory, full form", {"-verbose", "@"}, "", "@: Is a directory\n", 1};
  check(verbosedirectory, folder);
}

TEST(ToolBadInput, NamesThatAreNoPlainText) {
  // Printf directives in a name are printed as they stand, in the heading
  // and in the system's message alike.
  Bytes song = cat({mthd(0, 1, 96), mtrk(hex("00 FF 03 05 'Scale'  00 C0 00  00 FF 2F 00"))});
  std::string formats = temppath("%s%n%x%d.mid");
  std::string written = tempfile(song);
  ASSERT_EQ(std::rename(written.c_str(), formats.c_str()), 0);
  check({"directives in the name", {"@"}, "File @:\nTrack 1 [1]: \"Scale\" (GrandPno)\n", "", 0},
        formats);
  check({"directives in a missing name", {"@"}, "", "@: No such file or directory\n", 1},
        temppath("%s%n.mid"));
  // perror() leaves out the name and its colon when the name is empty.
  check({"empty name", {""}, "", "No such file or directory\n", 1}, "");
  check({"name too long", {"@"}, "", "@: File name too long\n", 1}, std::string(5000, 'a'));
}

TEST(ToolBadInput, EmptyInputs) {
  const std::string nothing = "error: missing midi header MThd\nFile @:\n";
  const Case cases[] = {
      {"empty file", {"@"}, nothing, "", 0},
      {"empty file, full form", {"-verbose", "@"}, nothing, "", 0},
  };
  for (const Case& c : cases) check(c, tempfile({}));
  // A device is read whole, like a pipe: /dev/null delivers nothing. (An
  // endless one such as /dev/zero is read up to the 2 GiB that positions
  // reach and then refused as too large; too heavy for a test.)
  for (const char* device : {"/dev/null"}) {
    const Case cases[] = {
        {device, {"@"}, nothing, "", 0},
        {device, {"-verbose", "@"}, nothing, "", 0},
    };
    for (const Case& c : cases) check(c, device);
  }
}

TEST(ToolBadInput, DeclaredLengthsBeyondTheData) {
  const std::string fileslines =
      "Midi format 1 (tempo track and channel separated tracks)\n"
      "Tempo: 120.00 beats/min\n"
      "Tact: 4/4\n"
      "Resolution: 1/384\n";
  // The header chunk claims 0xFFFFFFFF bytes: the track expected after it
  // lies beyond the data.
  Bytes longheader =
      hex("'MThd' FF FF FF FF"
          "00 01  00 01  00 60"  // format 1, 1 track, 96 ticks per quarter note
          "'MTrk' 00 00 00 04  00 FF 2F 00");
  const std::string afterheader =
      "error: unexpected end of file\nerror: missing midi track MTrk\nFile @:\n";
  // The track chunk claims 0xFFFFFFFF bytes: its events are read until the
  // data end inside the next delta time.
  Bytes longtrack =
      hex("'MThd' 00 00 00 06  00 00  00 01  00 60"
          "'MTrk' FF FF FF FF"
          "00 FF 03 04 'Lead'"  // track name
          "00 C0 00"            // program 0
          "00 90 3C 40");       // a note, then the data end
  const std::string intrack =
      "error: unexpected end of file\nerror: unexpected end of file\n"
      "File @:\n";
  Bytes both = longheader;
  both[18] = both[19] = both[20] = both[21] = 0xFF;  // the track's length as well
  // clang-format off
  struct Lengths {
    const char* name;
    Bytes file;
    Case shortform;
    Case fullform;
  } cases[] = {
      {"header length", longheader,
       {"header length", {"@"}, afterheader, "", 0},
       {"header length, full form", {"-verbose", "@"}, afterheader + fileslines, "", 0}},
      {"header and track length", both,
       {"header and track length", {"@"}, afterheader, "", 0},
       {"header and track length, full form", {"-verbose", "@"}, afterheader + fileslines, "",
        0}},
      {"track length", longtrack,
       {"track length", {"@"}, intrack + "Track 1 [1]: \"Lead\" (GrandPno)\n", "", 0},
       {"track length, full form",
        {"-verbose", "@"},
        intrack +
            "Midi format 0 (single multichannel track)\n"
            "Tempo: 120.00 beats/min\n"
            "Tact: 4/4\n"
            "Resolution: 1/384\n"
            "Track 1:\n"
            "  channel: 1\n"
            "  name: \"Lead\"\n"
            "  program: GrandPno\n",
        "", 0}},
  };
  // clang-format on
  for (const Lengths& c : cases) {
    std::string file = tempfile(c.file);
    check(c.shortform, file);
    check(c.fullform, file);
  }
}

TEST(ToolBadInput, TrackCountAboveSignedSixteenBits) {
  // 65535 tracks declared, one held: the count is unsigned, so the held track
  // is read and listed and the missing second one is an error, as for any
  // file that holds fewer tracks than it declares.
  std::string file =
      tempfile(hex("'MThd' 00 00 00 06  00 01  FF FF  00 60"
                   "'MTrk' 00 00 00 04  00 FF 2F 00"));
  const std::string errors = "error: unexpected end of file\nerror: missing midi track MTrk\n";
  check({"65535 tracks", {"@"}, errors + "File @:\nTrack 1 [NOCHANNEL]: tempo track \n", "", 0},
        file);
  // clang-format off
  check({"65535 tracks, full form",
         {"-verbose", "@"},
         errors +
         "File @:\n"
         "Midi format 1 (tempo track and channel separated tracks)\n"
         "Tempo: 120.00 beats/min\n"
         "Tact: 4/4\n"
         "Resolution: 1/384\n"
         "Track 1:\n"
         "  channel: NOCHANNEL\n"
         "  tempo track\n",
         "", 0},
        file);
  // clang-format on
}

TEST(ToolBadInput, FilesFarLargerThanTheWindow) {
  Bytes big = bigfile();
  ASSERT_GT(big.size(), 1000000u);
  std::string file = tempfile(big);
  auto start = std::chrono::steady_clock::now();
  check({"valid 1 MB file", {"@"}, "File @:\nTrack 1 [1]: \"Big\" (GrandPno)\n", "", 0}, file);
  // clang-format off
  check({"valid 1 MB file, full form",
         {"-verbose", "@"},
         "File @:\n"
         "Midi format 0 (single multichannel track)\n"
         "Tempo: 100.00 beats/min\n"
         "Tact: 3/4\n"
         "Resolution: 1/384\n"
         "Track 1:\n"
         "  channel: 1\n"
         "  name: \"Big\"\n"
         "  program: GrandPno\n"
         "  volume: 100  (0=mute,127=full)\n",
         "", 0},
        file);
  // clang-format on

  // A megabyte of garbage where the first track chunk should be.
  std::string junk = tempfile(cat({mthd(1, 1, 96), garbage(1 << 20)}));
  check({"garbage after the header", {"@"}, "error: missing midi track MTrk\nFile @:\n", "", 0},
        junk);

  // A megabyte of garbage inside a track chunk of that length: whatever the
  // reader makes of it, it says what is wrong and the tool ends normally.
  Bytes inside = garbage(1 << 20);
  std::string damaged = tempfile(
      cat({mthd(0, 1, 96), hex("'MTrk'"), be32(static_cast<uint32_t>(inside.size())), inside}));
  RunResult r = runquavlist({"-verbose", damaged});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(looksliketrouble(r.err)) << r.err.substr(0, 2000);
  EXPECT_EQ(r.out.rfind("error: ", 0), 0u) << r.out.substr(0, 500);
  EXPECT_NE(r.out.find("File " + damaged + ":\n"), std::string::npos);

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0) << "four runs of the tool on megabyte files";
}

}  // namespace
