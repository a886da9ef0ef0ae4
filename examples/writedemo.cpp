// Writes examples/demo.mid, the small song that the quavlist README shows a
// report of. Everything in the file is made here, so the demo can be rebuilt
// from source at any time:
//
//   writedemo [output.mid]      (default: demo.mid in the current folder)
//
// The song: format 1, 192 ticks per quarter note, two bars of 3/4 at
// 96 beats per minute, in four tracks:
//   1. the tempo track: a text, the tempo, the time signature, a GS reset;
//   2. "Keys" on channel 1: bank 8 / program 4 (a GS variation voice),
//      volume, pan, reverb and chorus;
//   3. "Bass" on channel 2: program 33, volume and pan;
//   4. "Drums" on channel 10: program 16 (a GS drum kit) and volume.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tonvia/writer.h"

namespace {

constexpr uint32_t QUARTER = 192;  // [ticks]

void text(tonvia::MidiWriter& w, int16_t type, const char* s) {
  w.textevent(type, static_cast<uint16_t>(std::strlen(s)), reinterpret_cast<const uint8_t*>(s));
}

// One note held for length ticks, then released.
void note(tonvia::MidiWriter& w, int16_t channel, int16_t key, int16_t velocity, uint32_t length) {
  w.noteon(channel, key, velocity);
  w.deltatime(length);
  w.noteoff(channel, key, 0);
}

void tempotrack(tonvia::MidiWriter& w) {
  w.trackstart();
  text(w, 1, "quavlist demo");
  w.tempo(625000);               // microseconds per quarter note: 96 beats/min
  w.timesignature(3, 4, 24, 8);  // 3/4, metronome every quarter note
  w.gsreset();
  w.deltatime(6 * QUARTER);  // the End of Track after the two bars
  w.trackend();
}

void keys(tonvia::MidiWriter& w) {
  const int16_t ch = 0;
  w.trackstart();
  text(w, 3, "Keys");
  w.bankselect(ch, 8);
  w.bankselectlsb(ch, 0);
  w.programchange(ch, 4);
  w.volume(ch, 100);
  w.balance(ch, 40);
  w.reverb(ch, 64);
  w.chorus(ch, 32);
  const int16_t melody[6] = {64, 67, 72, 71, 67, 62};  // E G C / B G D
  for (int16_t key : melody) note(w, ch, key, 90, QUARTER);
  w.trackend();
}

void bass(tonvia::MidiWriter& w) {
  const int16_t ch = 1;
  w.trackstart();
  text(w, 3, "Bass");
  w.programchange(ch, 33);
  w.volume(ch, 110);
  w.balance(ch, 64);
  note(w, ch, 36, 100, 3 * QUARTER);  // C for the first bar
  note(w, ch, 43, 100, 3 * QUARTER);  // G for the second
  w.trackend();
}

void drums(tonvia::MidiWriter& w) {
  const int16_t ch = 9;
  w.trackstart();
  text(w, 3, "Drums");
  w.programchange(ch, 16);
  w.volume(ch, 120);
  // Bass drum on the first beat, closed hi-hat on the others.
  for (int bar = 0; bar < 2; ++bar) {
    note(w, ch, 36, 110, QUARTER);
    note(w, ch, 42, 80, QUARTER);
    note(w, ch, 42, 80, QUARTER);
  }
  w.trackend();
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "demo.mid";
  tonvia::MidiWriter w(path);
  if (!w.file()) {
    std::perror(path);
    return 1;
  }
  w.header(1, 4, static_cast<int16_t>(QUARTER));
  tempotrack(w);
  keys(w);
  bass(w);
  drums(w);
  // Track count, last track length, flush and close; a failure has been
  // reported ("error: write error (maybe disk full)").
  return w.finish() ? 0 : 1;
}
