/*
 * Wraps jsoncpp: a strict reader that reports its faults as one text, and writers for compact and
 * indented output.
 */
#include "JsonText.h"

#include <memory>

namespace dispatch {

bool ParseJson(const std::string& text, Json::Value& value, std::string& error) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string faults;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &value, &faults);
  } catch (const Json::Exception& nestedTooDeep) {  // the reader throws past its stack limit
    faults = nestedTooDeep.what();
  }
  if (!parsed) {
    while (!faults.empty() && (faults.back() == '\n' || faults.back() == ' ')) faults.pop_back();
    error = "malformed JSON: " + faults;
    return false;
  }
  return true;
}

std::string WriteAsciiJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // An empty indentation writes everything on one line.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

std::string WriteReadableJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  // A final newline ends the readable text.
  return Json::writeString(builder, value) + "\n";
}

}  // namespace dispatch
