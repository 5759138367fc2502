// Reading and writing the JSON texts of the control server and the reply file.
#pragma once

#include <json/json.h>

#include <string>

namespace dispatch {

// Strict: one object or array, no comments, no trailing text, no repeated keys, at most 1000 levels deep.
bool ParseJson(const std::string& text, Json::Value& value, std::string& error);

// One line, every character above 0x7F as a \u escape, so the text survives the ANSI code page.
std::string WriteAsciiJson(const Json::Value& value);

// Indented, UTF-8 as it stands: for people reading the server's answers.
std::string WriteReadableJson(const Json::Value& value);

}  // namespace dispatch
