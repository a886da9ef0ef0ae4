// The tool's --json object over arbitrary bytes, as --json builds it (the
// whole file in memory, read track by track, its length in time from that
// read or merged in time order): the line must be valid UTF-8 and parse back
// as one JSON object, and where the length comes from the track-by-track
// read it must be the merged reader's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzinput.h"
#include "json.h"
#include "json/factsreader.h"
#include "json/filelength.h"
#include "json/jsonreport.h"
#include "json/utf8text.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const int32_t length = static_cast<int32_t>(size);
  FactsReader facts(data, length);
  const FileLength merged = mergedlength(data, length);
  FileLength tracked;
  if (trackedlength(facts, tracked)) {
    FUZZ_CHECK(tracked.timed == merged.timed);
    FUZZ_CHECK(tracked.ticks == merged.ticks);
    FUZZ_CHECK(tracked.ms == merged.ms);
  }
  std::string line;
  JsonWriter out(line);
  fileobject(out, "fuzz.mid", facts, merged);
  out.flush();
  FUZZ_CHECK(isutf8(line));
  const testing_tonvia::Json parsed = testing_tonvia::Json::parse(line);
  FUZZ_CHECK(parsed.is_object());
  // The keys of every object, in their order, whatever the bytes.
  static const char* const keys[] = {
      "schema", "file", "opened", "open_error", "bytes", "format", "tracks", "division", "mode",
      "resets", "complete", "duration_seconds", "ticks", "tempo", "time_signature",
      "key_signature", "tempo_map", "time_signatures", "key_signatures", "text_events", "notes",
      "texts", "lyrics", "markers", "track_list", "errors", "warnings"};
  FUZZ_CHECK(parsed.keys().size() == sizeof keys / sizeof keys[0]);
  for (size_t k = 0; k < parsed.keys().size(); ++k) FUZZ_CHECK(parsed.keys()[k] == keys[k]);
  return 0;
}
