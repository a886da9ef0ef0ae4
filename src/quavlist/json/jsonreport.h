// The JSON object of one file, as one line of the tool's --json output.
#ifndef QUAVLIST_JSONREPORT_H
#define QUAVLIST_JSONREPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json/factsreader.h"
#include "json/filelength.h"
#include "json/jsonwriter.h"

// Writes the value of key as text made valid UTF-8; when text is not UTF-8,
// its bytes in hexadecimal follow under key + "_hex".
void writetext(JsonWriter& out, const char* key, size_t keylength, std::string_view text);
// The same for a key whose length is known where this is inlined (a
// literal).
inline void writetext(JsonWriter& out, const char* key, std::string_view text) {
  writetext(out, key, std::strlen(key), text);
}

// A file that could not be opened, with the system's text for errorcode.
void unopenedfile(JsonWriter& out, const std::string& name, int errorcode);
// The same with the reason as a text.
void unopenedfile(JsonWriter& out, const std::string& name, const std::string& reason);

// A file that opened: what the analyser found, and its length in time.
void fileobject(JsonWriter& out, const std::string& name, const FactsReader& facts,
                const FileLength& length);

// One input turned into its line, without the line end: line is cleared and
// holds the object after the call. For a file held in memory the result is
// true when its read found no error; filebytes is the file's size, which
// is length unless data are only the start of it (see FileBytes).
void unopenedline(std::string& line, const std::string& name, int errorcode);
void unopenedline(std::string& line, const std::string& name, const std::string& reason);
bool fileline(std::string& line, const std::string& name, const uint8_t* data, int32_t length,
              int64_t filebytes);

#endif
