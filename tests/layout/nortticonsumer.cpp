// A program built without run-time type information and without
// exceptions, against the library built with both: every public class has
// the layout the library gives it, files are written and read as usual, and
// a class of the program's own takes the exact path, also when it declares
// what it keeps. Under AddressSanitizer a class laid out differently here
// overflows its storage in the library's constructor.
//
//   nortticonsumer scratch.mid
//
// Exit status 0 when every check holds.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "classsizes.h"
#include "tonvia/tonvia.h"

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
  if (ok) return;
  std::printf("FAILED: %s\n", what);
  ++failures;
}

template <class Base>
class Notes : public Base {
 public:
  using Base::Base;
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    ++noteons;
    Base::noteon(channel, note, velocity);
  }
  int noteons = 0;
};

class Declaring : public Notes<tonvia::MidiReader> {
 public:
  Declaring(const uint8_t* data, int32_t length) : Notes(data, length) { keepsreader<Declaring>(); }
};

bool writefile(const char* path) {
  tonvia::MidiWriter writer(path);
  writer.header(1, 2, 96);
  writer.trackstart();
  writer.tempo(500000);
  writer.trackstart();
  for (int16_t note = 60; note < 63; ++note) {
    writer.noteon(0, note, 100);
    writer.deltatime(48);
    writer.noteoff(0, note, 0);
  }
  return writer.finish() == 1;
}

std::vector<uint8_t> readall(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    uint8_t piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
      bytes.insert(bytes.end(), piece, piece + got);
    }
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "nortticonsumer.mid";
  const ClassSizes library = librarysizes();
  expect(sizeof(tonvia::MidiStream) == library.stream, "MidiStream has the library's size");
  expect(sizeof(tonvia::MidiReader) == library.reader, "MidiReader has the library's size");
  expect(sizeof(tonvia::MidiWriter) == library.writer, "MidiWriter has the library's size");
  expect(sizeof(tonvia::MidiCopier) == library.copier, "MidiCopier has the library's size");
  expect(sizeof(tonvia::MidiMergeReader) == library.mergereader,
         "MidiMergeReader has the library's size");

  expect(writefile(path), "the file is written");
  const std::vector<uint8_t> bytes = readall(path);
  expect(bytes.size() > 14, "the file is there");

  // The library's own class keeps its direct path.
  tonvia::MidiReader plain(path);
  expect(plain.read() == 1, "MidiReader reads the file");
  expect(plain.lastkept() != 0, "MidiReader takes its direct path");

  Notes<tonvia::MidiReader> reader(path);
  expect(reader.read() == 1 && reader.noteons == 3, "a reader of its own reads every note");
  expect(reader.lastkept() == 0, "a reader of its own takes the exact path");

  Declaring declaring(bytes.data(), static_cast<int32_t>(bytes.size()));
  expect(declaring.read() == 1 && declaring.noteons == 3, "a declaring reader reads every note");
  expect(declaring.lastkept() == 0, "a declaring reader takes the exact path");

  tonvia::MidiWriter nowhere(nullptr);
  Notes<tonvia::MidiCopier> copier(path);
  copier.setwriter(&nowhere);
  expect(copier.read() == 1 && copier.noteons == 3, "a copier of its own copies every note");
  expect(copier.lastkept() == 0, "a copier of its own takes the exact path");

  Notes<tonvia::MidiMergeReader> merged(path);
  expect(merged.read() == 1 && merged.noteons == 3, "a merged reader of its own reads every note");
  expect(merged.lastkept() == 0, "a merged reader of its own takes the exact path");

  std::printf("%s\n", failures ? "nortticonsumer: FAILED" : "nortticonsumer: ok");
  return failures ? 1 : 0;
}
