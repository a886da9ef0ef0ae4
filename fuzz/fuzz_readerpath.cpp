// The reader's direct path against its exact path over arbitrary bytes: the
// same result, and every callback with the same arguments and the same
// reader state, once plainly and once with callbacks that move the window
// and change the state. The input's first byte selects the options and open
// mode, the input as a file or in memory, and the class: the track-by-track
// or the merged reader, with deltatime() and rawevent() logged or kept, and
// progress() logged or kept.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzzinput.h"
#include "pathtrace.h"
#include "tonvia/mergereader.h"
#include "tonvia/reader.h"

using namespace fuzzing;

namespace {

template <class Direct, class T>
void check(Direct& direct, tracing::Exact<T>& exact, const Setup& setup, bool meddle,
           bool timeless) {
  direct.setoptions(setup.options);
  exact.setoptions(setup.options);
  direct.meddle = meddle;
  exact.meddle = meddle;
  direct.timeless = timeless;
  exact.timeless = timeless;
  FUZZ_CHECK(direct.read() == exact.read());
  FUZZ_CHECK((direct.lastkept() & tonvia::KEEPSPEEK) != 0);
  FUZZ_CHECK(exact.lastkept() == 0);
  FUZZ_CHECK(direct.log.size() == exact.log.size());
  for (size_t k = 0; k < direct.log.size(); ++k) {
    if (direct.log[k] != exact.log[k]) {
      std::fprintf(stderr, "line %zu:\n  direct %s\n  exact  %s\n", k, direct.log[k].c_str(),
                   exact.log[k].c_str());
      FUZZ_CHECK(direct.log[k] == exact.log[k]);
    }
  }
}

// Direct is tracing::Direct<T> or, with timeless, tracing::DirectNoTimes<T>.
template <class T, template <class> class Direct = tracing::Direct>
void compare(const uint8_t* data, size_t size, const Setup& setup, bool meddle,
             bool timeless = false) {
  if (setup.extra & 4) {
    // Over the input in memory: the whole file is the window.
    Direct<T> direct(data, static_cast<int32_t>(size));
    tracing::Exact<T> exact(data, static_cast<int32_t>(size));
    check(direct, exact, setup, meddle, timeless);
    return;
  }
  MemoryFile directinput(data, size);
  MemoryFile exactinput(data, size);
  Direct<T> direct("fuzz.mid", directinput.file(), setup.mode);
  tracing::Exact<T> exact("fuzz.mid", exactinput.file(), setup.mode);
  check(direct, exact, setup, meddle, timeless);
}

template <class T>
void compareboth(const uint8_t* data, size_t size, const Setup& setup) {
  if (setup.extra & 8) {
    // A class that reads no time, whose callbacks leave the times, the
    // tempo and the position alone: the same calls, the large pauses among
    // them, as a class that reads the times.
    compare<T, tracing::DirectNoTimes>(data, size, setup, false, true);
    return;
  }
  compare<T>(data, size, setup, false);
  compare<T>(data, size, setup, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Setup setup = choose(data, size);
  switch (setup.extra & 3) {
    case 0: compareboth<tracing::TracedAll<tonvia::MidiReader>>(data, size, setup); break;
    case 1:
      if (setup.extra & 16) {
        compareboth<tracing::TracedQuiet<tonvia::MidiReader>>(data, size, setup);
      } else {
        compareboth<tracing::Traced<tonvia::MidiReader>>(data, size, setup);
      }
      break;
    case 2:
      if (setup.extra & 16) {
        compareboth<tracing::TracedQuiet<tonvia::MidiMergeReader>>(data, size, setup);
      } else {
        compareboth<tracing::Traced<tonvia::MidiMergeReader>>(data, size, setup);
      }
      break;
    default: compareboth<tracing::TracedAll<tonvia::MidiMergeReader>>(data, size, setup); break;
  }
  return 0;
}
