// A damage sweep: our own two sample files and a few small real files, cut
// at every length and with single bytes changed at every position, through
// the tool's analyser and its report in both forms. Every damaged input must
// end, without a crash, well under a second.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "bytes.h"
#include "corpus.h"
#include "report/trackinforeader.h"
#include "samples.h"

using namespace testing_tonvia;

// In a sanitizer build, where a report goes.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

// Small real files of different kinds: lyrics and text, a multi-channel
// track, system exclusive of several forms, a GS message, and a real song.
// clang-format off
const char* const CORPUSFILES[] = {
    "jazzsoft/test-karaoke-kar.mid",
    "jazzsoft/test-multichannel-chords-0.mid",
    "midly/SysExTest.mid",
    "jazzsoft/test-sysex-gs-40-1x-15-drum-part-change.mid",
    "nfroidure/Avgvst/Lullaby.mid",
};
// clang-format on

// Values each byte is xor-ed with: the low bit, the status bit, all bits.
const uint8_t FLIPS[] = {0x01, 0x80, 0xFF};
// At most this many changed-byte inputs per file; positions are spread
// evenly when the file is longer.
constexpr size_t MAXFLIPS = 3000;
// The bound for one input: generous for sanitizer builds on a slow machine.
constexpr double LIMITSECONDS = 1.0;
// A hang ends the test program after this many seconds.
constexpr unsigned WATCHDOGSECONDS = 20;

char current[256];  // the input being read, for the watchdog
int realstderr = 2;

void onalarm(int) {
  static const char text[] = "damage sweep: no end within the watchdog's time: ";
  ssize_t ignored = write(realstderr, text, sizeof text - 1);
  ignored = write(realstderr, current, std::strlen(current));
  ignored = write(realstderr, "\n", 1);
  (void)ignored;
  _exit(1);
}

// While alive: standard output goes to /dev/null and standard error (the
// analyser's warnings) to a log file; sanitizer reports still reach the real
// standard error.
class Quiet {
 public:
  explicit Quiet(const std::string& log) {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    realstderr = err_;
    if (__sanitizer_set_report_fd)
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(err_)));
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    close(devnull);
    int logfd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(logfd, 2);
    close(logfd);
  }
  ~Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
    realstderr = 2;
    if (__sanitizer_set_report_fd)
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int out_;
  int err_;
};

struct Sweep {
  int inputs = 0;
  int unopened = 0;
  double slowest = 0;  // seconds
  std::string slowestcase;
};

// Reads one damaged input the way the tool does.
void readdamaged(const std::string& path, const Bytes& bytes, const std::string& what,
                 FILE* devnull, Sweep& sweep) {
  std::snprintf(current, sizeof current, "%s", what.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  alarm(WATCHDOGSECONDS);
  auto start = std::chrono::steady_clock::now();
  {
    TrackInfoReader info(path.c_str());
    if (!info.file()) ++sweep.unopened;
    info.printinfo(devnull, 0);
    info.printinfo(devnull, 1);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  alarm(0);
  ++sweep.inputs;
  if (seconds > sweep.slowest) {
    sweep.slowest = seconds;
    sweep.slowestcase = what;
  }
}

// Cuts and flips every byte of original, reading each damaged input.
void sweepdamage(const std::string& name, const Bytes& original) {
  ASSERT_GT(original.size(), 100u) << name;
  FILE* devnull = std::fopen("/dev/null", "w");
  ASSERT_NE(devnull, nullptr);
  const std::string path = temppath();
  const std::string log = temppath(".log");
  std::printf("reports of the damaged inputs: %s\n", log.c_str());
  signal(SIGALRM, onalarm);

  Sweep sweep;
  {
    Quiet quiet(log);
    for (size_t cut = 0; cut < original.size(); ++cut) {
      Bytes bytes(original.begin(), original.begin() + static_cast<long>(cut));
      readdamaged(path, bytes, name + " cut to " + std::to_string(cut) + " bytes", devnull, sweep);
    }
    const size_t positions = std::min(original.size(), MAXFLIPS / std::size(FLIPS));
    for (size_t k = 0; k < positions; ++k) {
      const size_t at = k * original.size() / positions;
      for (uint8_t flip : FLIPS) {
        Bytes bytes = original;
        bytes[at] = static_cast<uint8_t>(bytes[at] ^ flip);
        readdamaged(path, bytes,
                    name + " byte " + std::to_string(at) + " xor " + std::to_string(flip), devnull,
                    sweep);
      }
    }
  }
  signal(SIGALRM, SIG_DFL);
  std::fclose(devnull);

  std::printf("%d damaged inputs, slowest %.1f ms (%s)\n", sweep.inputs, sweep.slowest * 1000,
              sweep.slowestcase.c_str());
  EXPECT_EQ(sweep.unopened, 0);
  EXPECT_LT(sweep.slowest, LIMITSECONDS) << sweep.slowestcase;
  EXPECT_GE(sweep.inputs, static_cast<int>(original.size()) * 2);
}

class DamageSweep : public ::testing::TestWithParam<Sample> {};

TEST_P(DamageSweep, EveryDamagedInputEndsQuickly) {
  sweepdamage(GetParam().name, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Samples, DamageSweep, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           return info.param.name;
                         });

class DamageSweepCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(DamageSweepCorpus, EveryDamagedInputEndsQuickly) {
  TONVIA_NEED_CORPUS();
  const std::string name = GetParam();
  sweepdamage(name, readfile(corpusdir() + "/" + name));
}

INSTANTIATE_TEST_SUITE_P(Files, DamageSweepCorpus, ::testing::ValuesIn(CORPUSFILES),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string id;
                           for (const char* p = info.param; *p; ++p)
                             id += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return id;
                         });

}  // namespace
