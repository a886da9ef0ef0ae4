// Uses the installed tonvia library from outside its source tree: writes a
// small two-track file with MidiWriter, reads it back with a MidiReader of
// its own and checks what comes back, and that the library is the version
// its installed header names.
//
//   consumer out.mid
//
// Exit status 0 when everything read back as written, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <tonvia/tonvia.h>

namespace {

// Remembers the few things the file below holds.
class Checker : public tonvia::MidiReader {
 public:
  explicit Checker(const char* filename) : MidiReader(filename) {}

  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override {
    seenformat_ = format;
    seenntracks_ = ntracks;
    seendivision_ = unitsperbeat;
  }
  void tempo(int32_t microseconds) override { seentempo_ = microseconds; }
  void programchange(int16_t channel, int16_t program) override {
    if (channel == 0) seenprogram_ = program;
  }
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    if (channel == 0 && note == 60 && velocity == 100) ++noteons_;
  }
  void noteoff(int16_t channel, int16_t note, int16_t /*velocity*/) override {
    // The tempo of track 1 holds in track 2: 96 ticks at 96 ticks per
    // quarter note and 500000 microseconds per quarter note are 500 ms.
    if (channel == 0 && note == 60) noteoffms_ = timems_;
  }
  void endoffile() override { complete_ = true; }

  int16_t seenformat_ = -1;
  int16_t seenntracks_ = -1;
  int16_t seendivision_ = -1;
  int32_t seentempo_ = -1;
  int16_t seenprogram_ = -1;
  int noteons_ = 0;
  int32_t noteoffms_ = -1;
  bool complete_ = false;
};

bool writefile(const char* path) {
  tonvia::MidiWriter writer(path);
  if (!writer.file()) {
    std::perror(path);
    return false;
  }
  writer.header(1, 0, 96);  // the track count is patched when the writer is destroyed
  writer.trackstart();      // track 1: tempo
  writer.tempo(500000);
  writer.trackstart();  // track 2: one note on the first channel
  writer.programchange(0, 33);
  writer.noteon(0, 60, 100);
  writer.deltatime(96);
  writer.noteoff(0, 60, 0);
  return true;  // the destructor ends the last track and completes the file
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "consumer.mid";
  std::printf("%s\n", tonvia::MidiStream::version());
  const bool sameversion =
      std::strcmp(tonvia::MidiStream::version(),
                  "tonvia v" TONVIA_VERSION " Standard MIDI File library") == 0;
  if (!sameversion) std::printf("consumer: the header says version %s\n", TONVIA_VERSION);
  if (!writefile(path)) return 1;

  Checker checker(path);
  if (!checker.file()) {
    std::perror(path);
    return 1;
  }
  const int16_t read = checker.read();
  std::printf(
      "read %d: format %d, %d tracks, division %d, tempo %ld, program %d, "
      "%d note on, note off at %ld ms, %s\n",
      read, checker.seenformat_, checker.seenntracks_, checker.seendivision_,
      static_cast<long>(checker.seentempo_), checker.seenprogram_, checker.noteons_,
      static_cast<long>(checker.noteoffms_), checker.complete_ ? "complete" : "incomplete");
  const bool ok = sameversion && read == 1 && checker.seenformat_ == 1 &&
                  checker.seenntracks_ == 2 && checker.seendivision_ == 96 &&
                  checker.seentempo_ == 500000 && checker.seenprogram_ == 33 &&
                  checker.noteons_ == 1 && checker.noteoffms_ == 500 && checker.complete_;
  std::printf("%s\n", ok ? "consumer: ok" : "consumer: FAILED");
  return ok ? 0 : 1;
}
