// Crafted files for tests: bytes from commented hex, temporary files.
#ifndef TONVIA_TEST_BYTES_H
#define TONVIA_TEST_BYTES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_tonvia {

using Bytes = std::vector<uint8_t>;

// Parses hex byte pairs; blanks are ignored and "//" starts a comment that
// runs to the end of the line. Text in single quotes is taken as its ASCII
// bytes ('MThd'). Aborts the test program on a malformed string.
Bytes hex(const std::string& text);

// Concatenation of pieces.
Bytes cat(std::initializer_list<Bytes> pieces);

// A variable-length quantity as it stands in a file.
Bytes var(uint32_t value);
// Big-endian numbers.
Bytes be16(uint16_t value);
Bytes be32(uint32_t value);

// A header chunk of length 6 and a track chunk around its events.
Bytes mthd(uint16_t format, uint16_t ntracks, uint16_t division);
Bytes mtrk(const Bytes& events);
// A format 1 file at 96 ticks per quarter note of count track chunks, each
// holding only an End of Track, except the tracks given (numbers from 1)
// that hold the events given (End of Track included).
Bytes manytracks(uint16_t count, const std::vector<std::pair<uint16_t, Bytes>>& tracks);

// A file in a fresh temporary folder that is removed at program exit; the
// name is unique within the run.
std::string tempfile(const Bytes& contents, const std::string& suffix = ".mid");
// A path in the temporary folder for a file a test will create.
std::string temppath(const std::string& suffix = ".mid");
// The whole contents of a file (empty when it cannot be read).
Bytes readfile(const std::string& path);

// Hex text of bytes, "4D 54 68 64", for readable failure messages.
std::string tohex(const Bytes& bytes);

}  // namespace testing_tonvia

#endif
