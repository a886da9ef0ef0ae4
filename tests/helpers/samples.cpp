/*
 * Puts together two MIDI files in memory from hex text and small helpers for the events they
 * share. Each track is joined from pieces and closed by ENDOFTRACK before mtrk wraps it, and mthd
 * goes in front with the format, the track count and 96 ticks per beat.
 */
#include "samples.h"

#include <cstdint>

namespace testing_tonvia {

namespace {

// A meta event at delta time 0 with its length in front of the text.
Bytes meta(uint8_t type, const std::string& text) {
  // "la " with type 05 gives 00 FF 05 03 6C 61 20.
  return cat({hex("00 FF"), Bytes{type}, var(static_cast<uint32_t>(text.size())),
              Bytes(text.begin(), text.end())});
}

// Tempo 500000 us per beat and 3/4 time.
Bytes timing() {
  return hex(R"(00 FF 51 03 07 A1 20
                00 FF 58 04 03 02 18 08)");
}

// General MIDI on, then the GS reset that the names follow.
Bytes resets() {
  // The byte before the last F7 is a checksum: 40 + 00 + 7F + 00 + 41 is 100 hex, a multiple of
  // 128. Changing the message means changing it too.
  return hex(R"(00 F0 05 7E 7F 09 01 F7
                00 F0 0A 41 10 42 12 40 00 7F 00 41 F7)");
}

const char* const ENDOFTRACK = "00 FF 2F 00";

}  // namespace

Bytes sampleformat0() {
  const Bytes head = cat({meta(0x03, "Sample zero"), meta(0x02, "(c) nobody"), timing(), resets()});
  const Bytes setup = hex(R"(
    // channel 1: bank 8, program 4, controllers in running status
    00 B0 00 08   00 20 00   00 07 64   00 0A 28   00 5B 40   00 5D 20
    00 C0 04
    // channel 2, channel 10
    00 B1 07 6E   00 0A 40   00 C1 21
    00 B9 07 78   00 C9 10
    // a GS part message: channel 11 plays drums
    00 F0 0A 41 10 42 12 40 1A 15 02 0F F7
  )");
  // Delta times add up across channels: the two deltas of 30 hex reach tick 96, and the last pitch
  // bend stands at 112.
  const Bytes notes = hex(R"(
    // notes in running status, each channel its own run
    00 90 3C 64   00 40 64   00 43 64
    00 91 24 50
    00 99 24 64   00 2A 50
    30 89 24 40   00 2A 40
    30 80 3C 40   00 40 40   00 43 40
    00 81 24 00
    // pressure and pitch bend
    00 A0 3C 20   00 D1 30   00 E0 00 40   10 E0 7F 7F
  )");
  const Bytes words = cat({meta(0x05, "la "), meta(0x01, "verse one")});
  // The status 90 is written again because meta events end running status. Velocity 0 ends a note,
  // here after 60 hex, or 96 ticks, one beat.
  const Bytes coda = hex("00 90 3E 64   60 3E 00   00 3C 64   60 3C 00");
  return cat({mthd(0, 1, 96), mtrk(cat({head, setup, notes, words, coda, hex(ENDOFTRACK)}))});
}

Bytes sampleformat1() {
  const Bytes tempotrack = cat({meta(0x03, "Tempo"), timing(), resets(), hex(ENDOFTRACK)});
  const Bytes keys = cat({meta(0x03, "Keys"), hex(R"(
    00 B0 00 08   00 20 00   00 07 64   00 0A 28   00 5B 40   00 5D 20
    00 C0 04
    00 90 3C 64   00 40 64   60 3C 00   00 40 00
    00 B0 40 7F   60 40 00
    )"),
                          meta(0x05, "hey"), hex("00 90 43 64   60 43 00"), hex(ENDOFTRACK)});
  const Bytes bass = cat({meta(0x03, "Bass"), hex(R"(
    00 B1 07 6E   00 0A 40   00 C1 21
    00 91 24 50   60 24 00   00 28 50   60 28 00
    00 E1 00 40   00 D1 20
    )"),
                          hex(ENDOFTRACK)});
  const Bytes drums = cat({meta(0x03, "Drums"), hex(R"(
    00 F0 0A 41 10 42 12 40 10 15 01 1A F7
    00 B9 07 78   00 C9 10
    00 99 24 64   00 2A 50   30 24 00   00 2A 00
    00 26 64      30 26 00
    // system exclusive in the F7 form
    00 F7 05 43 10 20 30 F7
    )"),
                           hex(ENDOFTRACK)});
  // The count of 4 has to match the chunks that follow.
  return cat({mthd(1, 4, 96), mtrk(tempotrack), mtrk(keys), mtrk(bass), mtrk(drums)});
}

std::vector<Sample> samples() {
  return {{"format0", sampleformat0()}, {"format1", sampleformat1()}};
}

}  // namespace testing_tonvia
