// The merged reader's order against a plain merge that looks at every track
// for every time: random files of many tracks, with ties at one tick across
// tracks, long pauses and ticks that wrap past 2^32, must give the same
// events in the same order at the same ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "tonvia/mergereader.h"
#include "xorshift.h"

namespace testing_tonvia {
namespace {

struct Delivered {
  int32_t track;
  uint32_t tick;
  int32_t id;  // the event's number in its track
  bool operator==(const Delivered& o) const {
    return track == o.track && tick == o.tick && id == o.id;
  }
};

// Note-ons, each naming its place in its track by its key and velocity.
class OrderReader : public tonvia::MidiMergeReader {
 public:
  OrderReader(const uint8_t* data, int32_t length) : MidiMergeReader(data, length) {}
  // Long pauses are reported; not looked at here.
  void warning(const char*) override {}
  void noteon(int16_t channel, int16_t note, int16_t velocity) override {
    (void)channel;
    got.push_back({tracknumber(), static_cast<uint32_t>(ticks_), note * 127 + velocity - 1});
  }
  std::vector<Delivered> got;
};

// Each time the least next time of the tracks with events left, and at it
// every such track in the order of their numbers, each with all its events
// at that time; the ticks of a track wrap as 32-bit values.
std::vector<Delivered> plainmerge(const std::vector<std::vector<uint32_t>>& deltas) {
  const size_t count = deltas.size();
  std::vector<size_t> next(count, 0);
  std::vector<uint32_t> time(count, 0);
  std::vector<bool> done(count, false);
  for (size_t t = 0; t < count; ++t) {
    done[t] = deltas[t].empty();
    if (!done[t]) time[t] = deltas[t][0];
  }
  std::vector<Delivered> out;
  for (;;) {
    bool any = false;
    uint32_t best = 0;
    for (size_t t = 0; t < count; ++t) {
      if (!done[t] && (!any || time[t] < best)) best = time[t], any = true;
    }
    if (!any) break;
    std::vector<size_t> round;
    for (size_t t = 0; t < count; ++t) {
      if (!done[t] && time[t] == best) round.push_back(t);
    }
    for (size_t t : round) {
      while (!done[t] && time[t] == best) {
        out.push_back({static_cast<int32_t>(t + 1), best, static_cast<int32_t>(next[t])});
        if (++next[t] == deltas[t].size()) {
          done[t] = true;
        } else {
          time[t] += deltas[t][next[t]];
        }
      }
    }
  }
  return out;
}

TEST(MergeReaderOrder, RandomFilesAsAPlainMerge) {
  XorShift next(0xD1B54A32D192ED03ULL);
  int wrapped = 0;  // files with a track whose ticks wrap
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    const uint16_t count = static_cast<uint16_t>(1 + next(n % 10 == 0 ? 300 : 12));
    // Some files wrap: long deltas, 2^28 - 1 at most, in tracks of many
    // events.
    const bool wrapping = n % 4 == 0;
    std::vector<std::vector<uint32_t>> deltas(count);
    Bytes file = mthd(1, count, 96);
    for (uint16_t t = 0; t < count; ++t) {
      const uint32_t events = next(wrapping ? 150 : 25);
      Bytes body;
      uint64_t total = 0;
      for (uint32_t e = 0; e < events; ++e) {
        const uint32_t kind = next(8);
        // Long deltas end on round numbers, so that wrapped ticks meet
        // other tracks' ticks.
        const uint32_t delta = kind < 3   ? 0
                               : kind < 5 ? next(5)
                               : wrapping ? (next(0x10000000) & ~UINT32_C(0xFFFFF))
                                          : next(300);
        total += delta;
        deltas[t].push_back(delta);
        body = cat({body, var(delta),
                    Bytes{0x90, static_cast<uint8_t>(e / 127), static_cast<uint8_t>(e % 127 + 1)}});
      }
      file = cat({file, mtrk(cat({body, hex("00 FF 2F 00")}))});
      if (total >> 32 && t == 0) ++wrapped;
    }
    OrderReader reader(file.data(), static_cast<int32_t>(file.size()));
    ASSERT_EQ(reader.read(), 1);
    const std::vector<Delivered> want = plainmerge(deltas);
    ASSERT_EQ(reader.got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      ASSERT_TRUE(reader.got[k] == want[k])
          << "event " << k << ": track " << reader.got[k].track << " tick " << reader.got[k].tick
          << " #" << reader.got[k].id << ", expected track " << want[k].track << " tick "
          << want[k].tick << " #" << want[k].id;
    }
  }
  EXPECT_GT(wrapped, 20);
}

}  // namespace
}  // namespace testing_tonvia
