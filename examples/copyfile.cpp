// copyfile: copies a Standard MIDI File through MidiCopier, moving channels
// to other channels or dropping them on the way.
//
//   copyfile in.mid out.mid [from=to | from=drop]...
//
// Channels are counted 1 to 16 on the command line, as on an instrument:
// "copyfile in.mid out.mid 1=10 3=drop" moves the messages of channel 1 to
// channel 10 and leaves out channel 3. Everything that is not a channel
// message (tempo, names, system exclusive) is copied unchanged.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tonvia/copier.h"
#include "tonvia/writer.h"

namespace {

// A channel 1..16 as text, returned as 0..15; -1 for anything else.
int16_t parsechannel(const char* text) {
  if (*text < '0' || *text > '9') return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 16) return -1;
  return static_cast<int16_t>(value - 1);
}

// Applies one "from=to" or "from=drop" argument; false when it is malformed.
bool applymapping(tonvia::MidiCopier& copier, const char* argument) {
  const char* equals = std::strchr(argument, '=');
  if (!equals || equals == argument || equals - argument > 2) return false;
  char from[3] = {};
  std::memcpy(from, argument, static_cast<size_t>(equals - argument));
  const int16_t channel = parsechannel(from);
  if (channel < 0) return false;
  if (std::strcmp(equals + 1, "drop") == 0) {
    copier.dropchannel(channel);
    return true;
  }
  const int16_t newchannel = parsechannel(equals + 1);
  if (newchannel < 0) return false;
  copier.mapchannel(channel, newchannel);
  return true;
}

// The writer truncates its file before the copier has read the input, so
// a file must never be copied onto itself.
bool samefile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: copyfile in.mid out.mid [from=to | from=drop]...\n");
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];

  tonvia::MidiCopier copier(input);
  if (!copier.file()) {
    std::perror(input);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    if (!applymapping(copier, argv[i])) {
      std::fprintf(stderr, "copyfile: bad channel mapping %s (from=to or from=drop, 1 to 16)\n",
                   argv[i]);
      return 2;
    }
  }
  if (samefile(input, output)) {
    std::fprintf(stderr, "copyfile: %s and %s are the same file\n", input, output);
    return 2;
  }

  tonvia::MidiWriter writer(output);
  if (!writer.file()) {
    std::perror(output);
    return 1;
  }
  copier.setwriter(&writer);
  // Reading the input is the copy: every callback passes its event on.
  const int16_t ok = copier.read();
  copier.clearwriter();
  // The track count and the last track's length, then flush and close: the
  // copy is complete on disk only when this succeeds.
  const int16_t finished = writer.finish();
  return ok && finished ? 0 : 1;
}
