/*
 * Builds MIDI bytes in memory, stores them in temporary files and turns bytes back into text. The
 * chunk builders get their fixed parts from hex(), their numbers from be16() and be32(), and join
 * them with cat(). tempfile() takes its path from temppath(), whose first call creates the shared
 * folder. Malformed hex or a failed write aborts the program, while a file that cannot be opened
 * reads as empty.
 */
#include "bytes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_tonvia {

namespace {

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does not return, so callers go on without an error path; file and folder failures end here too.
[[noreturn]] void bad(const std::string& text) {
  std::fprintf(stderr, "malformed hex in test: %s\n", text.c_str());
  std::abort();
}

// The folder for temporary files, created on first use and removed at exit.
std::string& tempdir() {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/tonviatest.XXXXXX";
    if (!mkdtemp(pattern)) bad("cannot create temporary folder");
    dir = pattern;
    // Registered once, as dir is set from now on. The static string was constructed before this
    // registration, so it is destroyed only after the handler has used it.
    std::atexit([] {
      std::string command = "rm -rf '" + tempdir() + "'";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cannot remove %s\n", tempdir().c_str());
      }
    });
  }
  return dir;
}

}  // namespace

Bytes hex(const std::string& text) {
  Bytes out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) bad(text);
      for (size_t k = i + 1; k < end; ++k) out.push_back(static_cast<uint8_t>(text[k]));
      i = end + 1;
    } else {
      if (i + 1 >= text.size()) bad(text);
      int hi = hexdigit(text[i]);
      int lo = hexdigit(text[i + 1]);
      if (hi < 0 || lo < 0) bad(text);
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
      i += 2;
    }
  }
  return out;
}

Bytes cat(std::initializer_list<Bytes> pieces) {
  Bytes out;
  for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// Takes seven bits at a time from the low end: 288 is 2 * 128 + 32 and gives 82 20. The do loop
// makes 0 one byte, 00.
Bytes var(uint32_t value) {
  Bytes groups;
  do {
    groups.insert(groups.begin(), static_cast<uint8_t>(value & 0x7F));
    value >>= 7;
  } while (value != 0);
  // The high bit marks that another byte follows, so the last one stays without it.
  for (size_t k = 0; k + 1 < groups.size(); ++k) groups[k] |= 0x80;
  return groups;
}

Bytes be16(uint16_t value) {
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes be32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes mthd(uint16_t format, uint16_t ntracks, uint16_t division) {
  return cat({hex("'MThd' 00 00 00 06"), be16(format), be16(ntracks), be16(division)});
}

Bytes mtrk(const Bytes& events) {
  return cat({hex("'MTrk'"), be32(static_cast<uint32_t>(events.size())), events});
}

Bytes manytracks(uint16_t count, const std::vector<std::pair<uint16_t, Bytes>>& tracks) {
  const Bytes empty = mtrk(hex("00 FF 2F 00"));
  Bytes out = mthd(1, count, 96);
  out.reserve(out.size() + count * empty.size());
  // Wider than count: a 16-bit n would wrap at 65535 and never end the loop.
  for (uint32_t n = 1; n <= count; ++n) {
    const Bytes* events = nullptr;
    for (const auto& track : tracks) {
      // With a number given twice the last entry wins; numbers outside 1 to count are ignored.
      if (track.first == n) events = &track.second;
    }
    const Bytes chunk = events ? mtrk(*events) : empty;
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

std::string temppath(const std::string& suffix) {
  static int counter = 0;
  return tempdir() + "/f" + std::to_string(++counter) + suffix;
}

std::string tempfile(const Bytes& contents, const std::string& suffix) {
  std::string path = temppath(suffix);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) bad("cannot create " + path);
  if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), f) != contents.size()) {
    bad("cannot write " + path);
  }
  std::fclose(f);
  return path;
}

Bytes readfile(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  // An int keeps the byte FF apart from EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return out;
}

std::string tohex(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (k) out += ' ';
    out += digits[bytes[k] >> 4];
    out += digits[bytes[k] & 15];
  }
  return out;
}

}  // namespace testing_tonvia
