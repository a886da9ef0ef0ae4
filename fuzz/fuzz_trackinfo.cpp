// The tool's analyser over arbitrary bytes, as the tool runs it (a file by
// name, the 8192-byte window), then its report in both forms; and the same
// records from a class whose note callbacks are its own, so that no message
// passes its call by the analyser's routes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzzinput.h"
#include "report/trackinforeader.h"

using namespace fuzzing;

namespace {

struct Called : TrackInfoReader {
  explicit Called(const char* path) : TrackInfoReader(path, Deferred()) { collect(); }
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    TrackInfoReader::noteon(channel, note, velocity);
  }
  void noteoff(int16_t channel, int16_t note, int16_t velocity) override {
    TrackInfoReader::noteoff(channel, note, velocity);
  }
};

bool samevalues(const ChannelValues& a, const ChannelValues& b) {
  for (int16_t k = 0; k < 16; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

bool samerecord(const TrackInfo& a, const TrackInfo& b) {
  return a.channel_ == b.channel_ && samevalues(a.program(), b.program()) &&
         samevalues(a.volume(), b.volume()) && samevalues(a.balance(), b.balance()) &&
         samevalues(a.chorus(), b.chorus()) && samevalues(a.reverb(), b.reverb()) &&
         samevalues(a.bankmsb(), b.bankmsb()) && samevalues(a.banklsb(), b.banklsb()) &&
         a.used_.bits() == b.used_.bits() && std::strcmp(a.name(), b.name()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* devnull = std::fopen("/dev/null", "w");
  FUZZ_CHECK(devnull != nullptr);
  const char* path = writescratch(0, data, size);
  TrackInfoReader info(path);
  FUZZ_CHECK(info.file() != nullptr);
  info.printinfo(devnull, 0);
  info.printinfo(devnull, 1);

  Called called(path);
  FUZZ_CHECK(called.firsttempo_ == info.firsttempo_ && called.tactnum_ == info.tactnum_ &&
             called.tactdenom_ == info.tactdenom_ && called.mode_ == info.mode_);
  FUZZ_CHECK(called.trackcount() == info.trackcount());
  for (uint32_t n = 1; n <= info.trackcount(); ++n) {
    const int16_t track = static_cast<int16_t>(static_cast<uint16_t>(n));
    const TrackInfo* a = info.trackinfo(track);
    const TrackInfo* b = called.trackinfo(track);
    FUZZ_CHECK((a == nullptr) == (b == nullptr));
    if (a) FUZZ_CHECK(samerecord(*a, *b));
  }
  return 0;
}
