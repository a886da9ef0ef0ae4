// Micro-benchmarks of the per-event paths: the reader with a class that
// overrides nothing, the tool's analyser, and the writer. The input is the
// 4 MiB version of the big workload, written once to a temporary file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/trackinforeader.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"
#include "workload.h"

namespace {

std::string temppath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/tonvia-micro-" +
         std::to_string(static_cast<long>(getpid())) + "-" + name;
}

// The workload files, made on first use and removed at exit.
struct Inputs {
  std::string big;
  int64_t bigevents = 0;
  int64_t bigbytes = 0;
  std::vector<std::string> small;
  int64_t smallevents = 0;
  int64_t smallbytes = 0;

  Inputs() {
    big = temppath("big.mid");
    tonviabench::writebigfile(big.c_str(), 4);
    bigevents = tonviabench::checkfile(big.c_str()).events;
    bigbytes = filesize(big);
    for (uint32_t n = 0; n < 200; ++n) {
      small.push_back(temppath(("small" + std::to_string(n) + ".mid").c_str()));
      tonviabench::writesmallfile(small.back().c_str(), n);
      smallevents += tonviabench::checkfile(small.back().c_str()).events;
      smallbytes += filesize(small.back());
    }
  }
  ~Inputs() {
    std::remove(big.c_str());
    for (const std::string& path : small) std::remove(path.c_str());
  }
  static int64_t filesize(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
  }
};

Inputs& inputs() {
  static Inputs made;
  return made;
}

// Every callback and peek() as the library has them, declared so: the
// reader's direct path.
class PlainReader : public tonvia::MidiReader {
 public:
  explicit PlainReader(const char* path) : tonvia::MidiReader(path) { keepsreader<PlainReader>(); }
};

void BM_ReaderNoOverrides(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    PlainReader reader(in.big.c_str());
    benchmark::DoNotOptimize(reader.read());
  }
  state.SetItemsProcessed(state.iterations() * in.bigevents);
  state.SetBytesProcessed(state.iterations() * in.bigbytes);
}
BENCHMARK(BM_ReaderNoOverrides)->Unit(benchmark::kMillisecond);

void BM_TrackInfoReader(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    TrackInfoReader info(in.big.c_str());
    benchmark::DoNotOptimize(info.trackinfo(2));
  }
  state.SetItemsProcessed(state.iterations() * in.bigevents);
  state.SetBytesProcessed(state.iterations() * in.bigbytes);
}
BENCHMARK(BM_TrackInfoReader)->Unit(benchmark::kMillisecond);

// 200 small files through the analyser in one process: the per-file cost
// without process start-up.
void BM_TrackInfoSmallFiles(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    for (const std::string& path : in.small) {
      TrackInfoReader info(path.c_str());
      benchmark::DoNotOptimize(info.trackinfo(1));
    }
  }
  state.SetItemsProcessed(state.iterations() * in.smallevents);
  state.SetBytesProcessed(state.iterations() * in.smallbytes);
}
BENCHMARK(BM_TrackInfoSmallFiles)->Unit(benchmark::kMillisecond);

// One track of notes with running status, a controller every 16 events.
void BM_Writer(benchmark::State& state) {
  const std::string path = temppath("written.mid");
  const int32_t events = 1000000;
  for (auto _ : state) {
    tonvia::MidiWriter w(path.c_str());
    w.header(0, 1, 480);
    w.trackstart();
    for (int32_t n = 0; n < events; n += 16) {
      w.deltatime(10);
      w.volume(n & 0x0F, 100);
      for (int16_t k = 0; k < 15; k += 3) {
        w.deltatime(60);
        w.noteon(0, 60 + k, 100);
        w.deltatime(60);
        w.noteoff(0, 60 + k, 0);
        w.noteon(0, 67 + k, 90);
      }
    }
    w.trackend();
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_Writer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
