// JSON texts from pages, servers and files, parsed without letting the reader's exceptions out.
#pragma once

#include <json/json.h>

#include <string>

// A JSON text (UTF-8) parsed into value; false when it is no JSON text, also for one nested deeper than the
// reader takes (which the reader throws for). Strict: no comments, and the root must be an object.
bool ParseJsonText(const std::string& text, Json::Value& value, bool strict = false);
