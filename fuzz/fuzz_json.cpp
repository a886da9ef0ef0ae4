// The tool's --json object over arbitrary bytes, as --json builds it (the
// whole file in memory, read track by track and merged in time order): the
// line must be valid UTF-8 and parse back as one JSON object.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "durationreader.h"
#include "factsreader.h"
#include "fuzzinput.h"
#include "jsonreport.h"
#include "utf8text.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const int32_t length = static_cast<int32_t>(size);
  FactsReader facts(data, length);
  DurationReader duration(data, length);
  const std::string line = jsonline(fileobject("fuzz.mid", facts, duration));
  FUZZ_CHECK(isutf8(line));
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  FUZZ_CHECK(parsed.is_object());
  return 0;
}
