// The JSON object of one file, as one line of the tool's --json output.
#ifndef QUAVLIST_JSONREPORT_H
#define QUAVLIST_JSONREPORT_H

#include <nlohmann/json.hpp>
#include <string>

#include "factsreader.h"
#include "filelength.h"

// Keys keep the order in which they are set.
using Json = nlohmann::ordered_json;

// Sets object[key] to text made valid UTF-8; when text is not UTF-8, its
// bytes in hexadecimal go beside it under key + "_hex".
void settext(Json& object, const std::string& key, const std::string& text);

// A file that could not be opened, with the system's text for errorcode.
Json unopenedfile(const std::string& name, int errorcode);
// The same with the reason as a text.
Json unopenedfile(const std::string& name, const std::string& reason);

// A file that opened: what the analyser found, and its length in time.
Json fileobject(const std::string& name, const FactsReader& facts, const FileLength& length);

// The object as one line of text, without the line end.
std::string jsonline(const Json& object);

#endif
