// Uses the installed tonvia library from outside its source tree: writes a
// small two-track file with MidiWriter, reads it back with a MidiReader of
// its own and checks what comes back.
//
//   consumer out.mid
//
// Exit status 0 when everything read back as written, 1 otherwise.
#include <cstdint>
#include <cstdio>

#include <tonvia/tonvia.h>

namespace {

// Remembers the few things the file below holds.
class Checker : public tonvia::MidiReader {
 public:
  explicit Checker(const char* filename) : MidiReader(filename) {}

  void header(int16_t format, int16_t ntracks, int16_t unitsperbeat) override {
    format_seen = format;
    ntracks_seen = ntracks;
    division_seen = unitsperbeat;
  }
  void tempo(int32_t microseconds) override { tempo_seen = microseconds; }
  void programchange(int16_t channel, int16_t program) override {
    if (channel == 0) program_seen = program;
  }
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    if (channel == 0 && note == 60 && velocity == 100) ++noteons;
  }
  void noteoff(int16_t channel, int16_t note, int16_t /*velocity*/) override {
    // The tempo of track 1 holds in track 2: 96 ticks at 96 ticks per
    // quarter note and 500000 microseconds per quarter note are 500 ms.
    if (channel == 0 && note == 60) noteoff_ms = timems_;
  }
  void endoffile() override { complete = true; }

  int16_t format_seen = -1;
  int16_t ntracks_seen = -1;
  int16_t division_seen = -1;
  int32_t tempo_seen = -1;
  int16_t program_seen = -1;
  int noteons = 0;
  int32_t noteoff_ms = -1;
  bool complete = false;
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
  writer.trackstart();      // track 2: one note on the first channel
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
  if (!writefile(path)) return 1;

  Checker checker(path);
  if (!checker.file()) {
    std::perror(path);
    return 1;
  }
  const int16_t read = checker.read();
  std::printf("read %d: format %d, %d tracks, division %d, tempo %ld, program %d, "
              "%d note on, note off at %ld ms, %s\n",
              read, checker.format_seen, checker.ntracks_seen, checker.division_seen,
              static_cast<long>(checker.tempo_seen), checker.program_seen, checker.noteons,
              static_cast<long>(checker.noteoff_ms), checker.complete ? "complete" : "incomplete");
  const bool ok = read == 1 && checker.format_seen == 1 && checker.ntracks_seen == 2 &&
                  checker.division_seen == 96 && checker.tempo_seen == 500000 &&
                  checker.program_seen == 33 && checker.noteons == 1 &&
                  checker.noteoff_ms == 500 && checker.complete;
  std::printf("%s\n", ok ? "consumer: ok" : "consumer: FAILED");
  return ok ? 0 : 1;
}
