// Track chunks: the channel pre-scan, the event loop up to the declared end,
// and how a track fails.
#include <gtest/gtest.h>

#include "bytes.h"
#include "reader_cases.h"
#include "recorder.h"

namespace testing_tonvia {
namespace {

// Feeds small hand-built MIDI files to the reader and compares the callbacks it makes, logged as
// text lines, with the exact lines expected. Chunks are written as hex bytes, so that a wrong
// length, a cut or a foreign chunk sits at a known byte. The tests rest on one order of steps: the
// reader scans ahead in the track for its channel, calls trackstart with what it found, decodes
// the events and then calls trackend. Two tests derive from the reader to look at its position,
// ticks and track number from inside those callbacks.
const Bytes ENDTRACK = mtrk(hex("00 FF 2F 00"));

// The channel reported for a track holding the events.
int16_t trackchannel(const Bytes& events, uint8_t mode = tonvia::READWINDOW) {
  auto reader = openbytes(onetrack(events), mode);
  reader->logprogress = false;
  // The result is not looked at: some inputs, such as a data byte without status, make the read
  // fail in the event loop, but trackstart is logged before that and already carries the channel.
  reader->read();
  for (const std::string& line : reader->log) {
    // The test is for a prefix, and the blank after the 1 keeps track 10 and up from matching. The
    // channel is the line's last word: "trackstart 1 7 0" gives 0.
    if (line.rfind("trackstart 1 ", 0) == 0)
      return static_cast<int16_t>(std::stoi(line.substr(line.rfind(' '))));
  }
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // here and 99, which is neither a channel nor -1 or -2, makes the caller's comparison fail too.
  ADD_FAILURE() << "no trackstart";
  return 99;
}

// A channel from 0 to 15 means the scan met just that one, -1 that it met none, -2 that it met
// more than one. Where the scan ends early, what it found so far stands: in the F1 case C2 comes
// before the F1 and C4 after it, so the result is 2 and not -2.
TEST(ReaderTrack, ChannelPreScan) {
  struct Case {
    const char* name;
    // Delta times are part of the bytes. An F0 or F7 is followed by its length: F7 7F announces
    // 127 bytes where 5 are left, so that packet cannot be passed over and the C4 behind it is not
    // reached.
    const char* events;
    int16_t channel;
  };
  const Case cases[] = {
      {"channel 9 only", "00 99 24 40  00 24 00  00 B9 07 64", 9},
      {"channels 0 and 9", "00 90 3C 40  00 99 24 40", -2},
      {"meta events only", "00 FF 03 01 41  00 FF 2F 00", -1},
      {"running status after meta", "00 C3 05  00 FF 01 00  00 33 05 64", 3},
      {"sysex and system messages skipped",
       "00 F0 03 01 02 F7  00 F8  00 F2 01 02  00 F3 01  00 C4 01", 4},
      {"sysex without F7 ends the scan", "00 F0 05 01 02  00 C4 01", -1},
      {"data byte without status ends the scan", "00 3C 40  00 C4 01", -1},
      {"an F7 packet is passed over", "00 F7 01 F7  00 C4 01", 4},
      {"a divided message is passed over packet by packet",
       "00 F0 02 01 02  00 F7 02 03 F7  00 C4 01", 4},
      {"an escape of any bytes is passed over", "00 F7 03 90 3C 40  00 C4 01", 4},
      {"an F7 packet whose length does not fit ends the scan", "00 F7 7F 01 F7  00 C4 01", -1},
      {"F1 ends the scan", "00 C2 01  00 F1 00  00 C4 01", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trackchannel(hex(c.events)), c.channel) << c.name;
  }
}

// The scan does not refill the window, so a channel that first appears behind it goes unnoticed.
// The same file is small enough to be held whole, and then the scan sees both channels.
TEST(ReaderTrack, PreScanSeesOneWindow) {
  // 8192 bytes from the first event on channel 2, then channel 3.
  Bytes events;
  // Notes are 4 bytes long, so 2048 of them would fill the window exactly. The bound of 8193
  // forces one more, 8196 bytes in all, and puts the status byte 93 at offset 8197.
  while (events.size() < 8193) {
    Bytes note = hex("00 92 3C 40");
    events.insert(events.end(), note.begin(), note.end());
  }
  Bytes later = hex("00 93 3C 40  00 FF 2F 00");
  events.insert(events.end(), later.begin(), later.end());
  EXPECT_EQ(trackchannel(events, tonvia::READWINDOW), 2);
  EXPECT_EQ(trackchannel(events, tonvia::READWHOLE), -2);
}

// The declared length decides when the loop stops, not the end of track event. An event that
// begins before the end is still read whole: with length 6 the one at byte 4 runs to byte 8.
TEST(ReaderTrack, EventLoopUpToTheDeclaredEnd) {
  struct Case {
    const char* name;
    Bytes file;
    // With SKIPEVENTS the expected channel is -1 even for a track that holds a note, and a track
    // with broken events still counts as read.
    uint16_t options;
    int16_t result;
    // The whole log in order, so an extra line fails as well. For length FFFFFFFF the garbage
    // count is the largest position less the place after end of track: 2147483647 - (14 + 8 + 3 +
    // 4) = 2147483618.
    Lines log;
  };
  const Case cases[] = {
      {"bytes after end of track are decoded",
       onetrack(hex("00 FF 2F 00  00 C0 05")),
       0,
       1,
       {"header 0 1 96", "trackstart 1 7 0", "deltatime 0",
        "warning: 3 bytes garbage at end of track 1", "endoftrack", "deltatime 0",
        "programchange 0 5", "trackend 1", "endoffile"}},
      {"chunk length 2 short: last event read whole, next tag missed",
       cat({mthd(1, 2, 96), hex("'MTrk' 00 00 00 06  00 90 3C 40  00 FF 2F 00"), ENDTRACK}),
       0,
       0,
       {"header 1 2 96", "trackstart 1 6 0", "deltatime 0", "noteon 0 60 64", "deltatime 0",
        "endoftrack", "trackend 1", "error: missing midi track MTrk"}},
      {"chunks of other types are passed over and count as no track",
       cat({mthd(1, 2, 96), hex("'XFIH' 00 00 00 03  01 02 03"), ENDTRACK,
            hex("'MThd' 00 00 00 00  '~ !}' 00 00 00 01  00"), ENDTRACK,
            hex("'XFKM' 00 00 00 00")}),
       0,
       1,
       {"header 1 2 96", "trackstart 1 4 -1", "deltatime 0", "endoftrack", "trackend 1",
        "trackstart 2 4 -1", "deltatime 0", "endoftrack", "trackend 2", "endoffile"}},
      {"chunks of other types are passed over when events are skipped",
       cat({mthd(1, 2, 96), ENDTRACK, hex("'XFIH' 00 00 00 00"), ENDTRACK}),
       tonvia::SKIPEVENTS,
       1,
       {"header 1 2 96", "trackstart 1 4 -1", "trackend 1", "trackstart 2 4 -1", "trackend 2",
        "endoffile"}},
      {"a tag that is not text is no chunk",
       cat({mthd(1, 2, 96), ENDTRACK, hex("'XFI' 7F 00 00 00 00"), ENDTRACK}),
       0,
       0,
       {"header 1 2 96", "trackstart 1 4 -1", "deltatime 0", "endoftrack", "trackend 1",
        "error: missing midi track MTrk"}},
      {"a chunk whose length runs past the file is no chunk",
       cat({mthd(1, 2, 96), ENDTRACK, hex("'XFIH' 00 00 00 0D"), ENDTRACK}),
       0,
       0,
       {"header 1 2 96", "trackstart 1 4 -1", "deltatime 0", "endoftrack", "trackend 1",
        "error: missing midi track MTrk"}},
      {"delta of 2^24 ticks: reported, and the track goes on after it",
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 40  88 80 80 00 80 3C 40  00 FF 2F 00")),
            mtrk(hex("00 C1 07"))}),
       0,
       1,
       {"header 1 2 96", "trackstart 1 15 0", "deltatime 0", "noteon 0 60 64", "deltatime 16777216",
        "largepause 16777216", "noteoff 0 60 64", "deltatime 0", "endoftrack", "trackend 1",
        "trackstart 2 3 1", "deltatime 0", "programchange 1 7", "trackend 2", "endoffile"}},
      {"skipped events",
       cat({mthd(1, 2, 96), mtrk(hex("00 90 3C 40  00 FF 2F 00")), mtrk(hex("00 3C"))}),
       tonvia::SKIPEVENTS,
       1,
       {"header 1 2 96", "trackstart 1 8 -1", "trackend 1", "trackstart 2 2 -1", "trackend 2",
        "endoffile"}},
      // The end is clamped to the largest position.
      {"chunk length FFFFFFFF: events up to the end of the data",
       cat({mthd(0, 1, 96), hex("'MTrk' FF FF FF FF  00 C0 05  00 FF 2F 00")}),
       0,
       0,
       {"header 0 1 96", "trackstart 1 -1 0", "deltatime 0", "programchange 0 5", "deltatime 0",
        "warning: 2147483618 bytes garbage at end of track 1", "endoftrack",
        "error: unexpected end of file", "error: unexpected end of file", "deltatime 0"}},
      {"decoder failure: no trackend",
       onetrack(hex("00 3C 40")),
       0,
       0,
       {"header 0 1 96", "trackstart 1 3 -1", "deltatime 0", "error: illegal midi command 3C"}},
  };
  for (const Case& c : cases) {
    Reading reading = readbytes(c.file, c.options, tonvia::READWINDOW, false);
    EXPECT_EQ(reading.result, c.result) << c.name;
    EXPECT_EQ(reading.log, c.log) << c.name;
  }
}

TEST(ReaderTrack, EndOfDataMetByThePreScanFailsTheTrack) {
  // The scan reports the end of the data once, the track is announced with
  // the channel found so far, no event is decoded, and the read fails: no
  // trackend, no 100 percent, no endoffile.
  struct Case {
    const char* name;
    // The chunks that have a full length declare 8 bytes and hold 6 or 4. In the delta time case
    // the last byte, 81, has its top bit set and so calls for another byte that is not there.
    Bytes file;
    Lines log;
  };
  const Case cases[] = {
      {"cut inside an event of the last track",
       cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 08  00 91 3C 40  00 91")}),
       {"header 0 1 96", "error: unexpected end of file", "trackstart 1 8 1"}},
      {"cut inside an event of the first of two tracks",
       cat({mthd(1, 2, 96), hex("'MTrk' 00 00 00 08  00 C2 01  00 92 3C")}),
       {"header 1 2 96", "error: unexpected end of file", "trackstart 1 8 2"}},
      {"cut inside a delta time",
       cat({mthd(0, 1, 96), hex("'MTrk' 00 00 00 08  00 C2 01  81")}),
       {"header 0 1 96", "error: unexpected end of file", "error: unexpected end of file",
        "trackstart 1 8 2"}},
      {"cut inside the chunk length",
       cat({mthd(0, 1, 96), hex("'MTrk' 00 00")}),
       {"header 0 1 96", "error: unexpected end of file", "trackstart 1 0 -1"}},
  };
  for (const Case& c : cases) {
    // Running out of data must look the same whether the bytes come through the window or from
    // memory.
    for (uint8_t mode : {tonvia::READWINDOW, tonvia::READWHOLE}) {
      // Progress stays in the log here, so the expected lines also prove that none was reported.
      Reading reading = readbytes(c.file, 0, mode, true);
      EXPECT_EQ(reading.result, 0) << c.name;
      EXPECT_EQ(reading.log, c.log) << c.name << " mode " << int(mode);
    }
  }
}

// The scan must leave no trace: at trackstart the position is back on the first event, 14 + 8 =
// 22, and the running status is -1 although the scan has passed a 95. Ticks count from zero in the
// second track, 384 and not 96 + 384.
TEST(ReaderTrack, StateAtTrackStartAndEnd) {
  struct Probe : Recorder {
    using Recorder::Recorder;
    void trackstart(int16_t track, int32_t length, int16_t channel) override {
      // The base logs its own line first, so the state line stands right behind the callback it
      // belongs to.
      Recorder::trackstart(track, length, channel);
      log.push_back("at " + std::to_string(pos_) + " channel_ " + std::to_string(channel_) +
                    " running " + std::to_string(runningstatus_));
    }
    void trackend(int16_t track) override {
      Recorder::trackend(track);
      log.push_back("at " + std::to_string(pos_) + " ticks " + std::to_string(ticks_));
    }
  };
  // Kept in a variable that outlives the reader, because the stream holds on to the name's
  // pointer. The delta 83 00 is 3 * 128 = 384 ticks.
  std::string path = tempfile(
      cat({mthd(1, 2, 96), mtrk(hex("00 95 3C 40  60 3C 00")), mtrk(hex("83 00 FF 2F 00"))}));
  Probe reader(path.c_str());
  reader.logprogress = false;
  EXPECT_EQ(reader.read(), 1);
  EXPECT_EQ(reader.log,
            (Lines{"header 1 2 96", "trackstart 1 7 5", "at 22 channel_ 5 running -1",
                   "deltatime 0", "noteon 5 60 64", "deltatime 96", "noteoff 5 60 0", "trackend 1",
                   "at 29 ticks 96", "trackstart 2 5 -1", "at 37 channel_ -1 running -1",
                   "deltatime 384", "endoftrack", "trackend 2", "at 42 ticks 384", "endoffile"}));
}

TEST(ReaderTrack, EveryTrackOfACountAboveSignedSixteenBits) {
  // 40000 tracks, the count's 16 bits negative as int16_t: track 32768 plays
  // on channel 3, track 40000 on channel 5.
  struct Counter : tonvia::MidiReader {
    using MidiReader::MidiReader;
    // Wider than the int16_t argument, so that the count itself cannot wrap.
    uint32_t started = 0;
    uint32_t ended = 0;
    bool numbered = true;  // each track's argument and tracknumber() as counted
    Lines seen;
    void trackstart(int16_t track, int32_t, int16_t channel) override {
      ++started;
      // Track 40000 arrives as -25536, and the cast to uint16_t brings it back. With &= one
      // mismatch stays recorded to the end.
      numbered &= static_cast<uint16_t>(track) == started && tracknumber() == started;
      // The empty tracks report channel -1 and are left out, which keeps the list to the two
      // tracks with notes.
      if (channel >= 0) seen.push_back("track " + std::to_string(tracknumber()) + " channel " +
                                       std::to_string(channel));
    }
    void trackend(int16_t track) override {
      ++ended;
      // tracknumber() must still name the track that is ending, not the next one.
      numbered &= static_cast<uint16_t>(track) == ended && tracknumber() == ended;
    }
    void noteon(int16_t channel, int16_t note, int16_t) override {
      seen.push_back("track " + std::to_string(tracknumber()) + " note " + std::to_string(note) +
                     " on " + std::to_string(channel));
    }
  };
  const Bytes file = manytracks(40000, {{32768, hex("00 93 3C 40  60 83 3C 40  00 FF 2F 00")},
                                        {40000, hex("00 95 3E 40  60 85 3E 40  00 FF 2F 00")}});
  const std::string path = tempfile(file);
  // The file has 480030 bytes, more than the 32767 a stream loads whole at open, so this reader
  // works through the window while the other one has the data in memory.
  Counter fromfile(path.c_str());
  Counter inmemory(file.data(), static_cast<int32_t>(file.size()));
  for (Counter* reader : {&fromfile, &inmemory}) {
    EXPECT_EQ(reader->read(), 1);
    EXPECT_EQ(reader->trackcount(), 40000);
    EXPECT_EQ(reader->started, 40000u);
    EXPECT_EQ(reader->ended, 40000u);
    EXPECT_TRUE(reader->numbered);
    EXPECT_EQ(reader->seen, (Lines{"track 32768 channel 3", "track 32768 note 60 on 3",
                                   "track 40000 channel 5", "track 40000 note 62 on 5"}));
  }
  // Positioning takes the number's 16 bits as well: the last track's tag
  // stands behind 14 header bytes, 39998 empty chunks of 12 bytes and the
  // 20 of track 32768.
  EXPECT_EQ(fromfile.seektrack(static_cast<int16_t>(static_cast<uint16_t>(40000))),
            14 + 39998 * 12 + 20);
  // Seeking also makes the track found the current one.
  EXPECT_EQ(fromfile.tracknumber(), 40000);
  // One past the count is refused with -1.
  EXPECT_EQ(fromfile.seektrack(static_cast<int16_t>(static_cast<uint16_t>(40001))), -1);
}

}  // namespace
}  // namespace testing_tonvia
