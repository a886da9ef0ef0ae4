/*
 * Copies a file through a QuietCopier and a MidiWriter, then reads the output with a second reader
 * that collects errors and drops warnings. The result tells whether a copy exists and how its
 * reading went.
 */
#include "copycheck.h"

#include "bytes.h"
#include "tonvia/reader.h"
#include "tonvia/writer.h"

namespace testing_tonvia {

namespace {

class ErrorLog : public tonvia::MidiReader {
 public:
  explicit ErrorLog(const char* filename) : MidiReader(filename) {}
  std::vector<std::string> errors;
  void error(const char* message) override { errors.push_back(message); }
  void warning(const char*) override {}
};

}  // namespace

CopyCheck copyandreadback(const std::string& input, const std::string& output, uint16_t options) {
  CopyCheck check{false, 0, {}};
  {
    tonvia::MidiWriter writer(output.c_str());
    QuietCopier copier(input.c_str());
    copier.setoptions(options);
    copier.setwriter(&writer);
    if (copier.file()) copier.read();
  }  // the copier first, then the writer, which completes the copy
  // A missing output looks the same as an empty one here: copied stays false and readback 0.
  if (readfile(output).empty()) return check;
  check.copied = true;
  ErrorLog reader(output.c_str());
  check.readback = reader.read();
  check.errors = reader.errors;
  return check;
}

}  // namespace testing_tonvia
