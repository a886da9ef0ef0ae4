#include "copyequal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bytes.h"
#include "copycheck.h"
#include "recorder.h"
#include "tonvia/copier.h"
#include "tonvia/reader.h"
#include "tonvia/sysex.h"
#include "tonvia/writer.h"

namespace testing_tonvia {
namespace {

class QuietWriter : public tonvia::MidiWriter {
 public:
  explicit QuietWriter(const char* filename) : MidiWriter(filename) {}
  void error(const char*) override {}
  void warning(const char*) override {}
};

// The words of a log line.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    if (end > start) out.emplace_back(line, start, end - start);
    start = end + 1;
  }
  return out;
}

// Bytes from the hex words of a log line, starting at word first.
Bytes hexwords(const std::vector<std::string>& w, size_t first) {
  Bytes out;
  for (size_t k = first; k < w.size(); ++k) {
    out.push_back(static_cast<uint8_t>(std::strtoul(w[k].c_str(), nullptr, 16)));
  }
  return out;
}

// Bytes of the input file at position, at most length of them.
Bytes filebytes(const Bytes& file, long position, long length) {
  Bytes out;
  for (long k = 0; k < length && position + k < static_cast<long>(file.size()); ++k) {
    if (position + k >= 0) out.push_back(file[static_cast<size_t>(position + k)]);
  }
  return out;
}

// A system exclusive message as the copy holds it: a leading F0 stepped
// over, cut after the first F7 (one added when there is none), and a message
// equal to a stored reset message named by it.
std::string sysexline(Bytes data) {
  if (!data.empty() && data[0] == 0xF0) data.erase(data.begin());
  const auto f7 = std::find(data.begin(), data.end(), 0xF7);
  if (f7 == data.end()) {
    data.push_back(0xF7);
  } else {
    data.erase(f7 + 1, data.end());
  }
  const uint16_t count = static_cast<uint16_t>(data.size());
  if (tonvia::sysexmatch(tonvia::GMON, data.data(), count)) return "gmon";
  if (tonvia::sysexmatch(tonvia::GSRESET, data.data(), count)) return "gsreset";
  if (tonvia::sysexmatch(tonvia::GSEXIT, data.data(), count)) return "gsexit";
  if (tonvia::sysexmatch(tonvia::XGON, data.data(), count)) return "xgon";
  return "sysex" + hexdata(data.data(), data.size());
}

// Meta data too large for the window, in the form of the in-memory callbacks.
std::string longmetaline(int type, const Bytes& data) {
  static const char* const KINDS[] = {"text",  "copyright", "trackname", "instrument",
                                      "lyric", "marker",    "cuepoint"};
  if (type >= 1 && type <= 15) {
    return "textevent " + std::to_string(type) + " " + std::to_string(data.size()) + " " +
           (type <= 7 ? KINDS[type - 1] : "-") + " " + textdata(data.data(), data.size());
  }
  return "metaevent " + hexbyte(type) + " " + std::to_string(data.size()) +
         hexdata(data.data(), data.size());
}

// The events of a reading, each as "<absolute tick> <callback line>", with
// what the copy normalises brought to one form. The header's track count is
// replaced by the number of tracks read when countread is set.
std::vector<std::string> events(const Reading& reading, const Bytes& file, bool countread) {
  std::vector<std::string> out;
  long tick = 0;
  long tracks = 0;
  size_t header = SIZE_MAX;
  out.reserve(reading.log.size());
  for (const std::string& line : reading.log) {
    const std::string name = line.substr(0, line.find(' '));
    if (name == "deltatime") {
      tick += std::atol(line.c_str() + name.size());
      continue;
    }
    // Plain events need only their name; the others are taken apart.
    static const char* const PLAIN[] = {"noteon",        "noteoff",   "controlchange",
                                        "programchange", "textevent", "tempo"};
    if (std::find(std::begin(PLAIN), std::end(PLAIN), name) != std::end(PLAIN)) {
      out.push_back(std::to_string(tick) + " " + line);
      continue;
    }
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    // Reports, progress (file sizes differ) and large pauses are not events;
    // End of Track events are not copied, the writer adds its own.
    if (name == "error:" || name == "warning:" || name == "progress" || name == "largepause" ||
        name == "endoftrack" || (name == "longmetaevent" && w[1] == "2F")) {
      continue;
    }
    if (name == "trackstart") {
      // Length and pre-scanned channel depend on the bytes, not the events.
      tick = 0;
      ++tracks;
      out.push_back("trackstart " + w[1]);
      continue;
    }
    if (name == "header") {
      // The count as the header declares it, unsigned (the callback carries
      // 32768 and more negative).
      header = out.size();
      const long count = std::atol(w[2].c_str()) & 0xFFFF;
      out.push_back(w[0] + " " + w[1] + " " + std::to_string(count) + " " + w[3]);
      continue;
    }
    std::string event = line;
    if (name == "sysex") {
      event = sysexline(hexwords(w, 2));
    } else if (name == "longsysex") {
      event = sysexline(filebytes(file, std::atol(w[1].c_str()), std::atol(w[2].c_str())));
    } else if (name == "pitchbend" || name == "songposition") {
      // The writer keeps 7 bits of each data byte: a value from data bytes
      // of 128 or more (not valid MIDI, passed on by the reader unmasked)
      // comes back as its low 14 bits.
      const long value = std::atol(w.back().c_str()) & 0x3FFF;
      event = w.size() == 3 ? name + " " + w[1] + " " + std::to_string(value)
                            : name + " " + std::to_string(value);
    } else if (name == "longmetaevent") {
      const int type = static_cast<int>(std::strtol(w[1].c_str(), nullptr, 16));
      event = longmetaline(type, filebytes(file, std::atol(w[2].c_str()), std::atol(w[3].c_str())));
    }
    out.push_back(std::to_string(tick) + " " + event);
  }
  if (header != SIZE_MAX && countread) {
    const std::vector<std::string> w = words(out[header]);
    out[header] = w[0] + " " + w[1] + " " + std::to_string(tracks) + " " + w[3];
  }
  return out;
}

std::string context(const std::vector<std::string>& lines, size_t at) {
  std::string out;
  const size_t from = at > 3 ? at - 3 : 0;
  for (size_t k = from; k < lines.size() && k < at + 3; ++k) {
    out += (k == at ? "  > " : "    ") + lines[k] + "\n";
  }
  return out;
}

}  // namespace

// Copies one file with the identity map and compares the readings.
void checkidentitycopy(const std::string& path, const std::string& out) {
  SCOPED_TRACE(path);
  // Controllers as plain control changes: a pitch-bend-range sequence held
  // together by running status in the input is written with its status
  // bytes, so only this grain is the same for both.
  const uint16_t options = tonvia::ALLCONTROLLERS;
  const Bytes input = readfile(path);
  const Reading original = readpath(path, options, tonvia::READWINDOW, false);

  int16_t copyresult = 0;
  {
    QuietWriter writer(out.c_str());
    QuietCopier copier(path.c_str());
    copier.setwriter(&writer);
    copyresult = copier.read();
  }
  // The copier is a reader: it ends as the reader does.
  EXPECT_EQ(copyresult, original.result);

  const Bytes output = readfile(out);
  const Reading copy = readpath(out, options, tonvia::READWINDOW, false);
  const std::vector<std::string> want = events(original, input, true);
  const std::vector<std::string> got = events(copy, output, false);

  if (original.result == 1) {
    EXPECT_EQ(copy.result, 1);
    const auto diff = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    if (diff.first != want.end() || diff.second != got.end()) {
      const size_t at = static_cast<size_t>(diff.first - want.begin());
      ADD_FAILURE() << "first difference at event " << at << "\noriginal:\n"
                    << context(want, at) << "copy:\n"
                    << context(got, at);
    }
    return;
  }
  // What the original delivered before it stopped, then at most the end of
  // the track the writer completes and the end of the copy's file.
  const size_t common = std::min(want.size(), got.size());
  const auto diff = std::mismatch(want.begin(), want.begin() + common, got.begin());
  const size_t at = static_cast<size_t>(diff.first - want.begin());
  if (at < common || want.size() > got.size()) {
    ADD_FAILURE() << "copy of a failed read differs at event " << at << "\noriginal:\n"
                  << context(want, at) << "copy:\n"
                  << context(got, at);
    return;
  }
  for (size_t k = want.size(); k < got.size(); ++k) {
    const std::vector<std::string> w = words(got[k]);
    const bool closing = w.size() >= 2 && (w[1] == "trackend" || w[1] == "endoffile");
    EXPECT_TRUE(closing) << "the copy goes on after the failure: " << got[k];
  }
}

}  // namespace testing_tonvia
