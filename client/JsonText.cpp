/*
 * A fresh reader is built on each call. Strict mode turns comments off and the reader's strictRoot
 * on, and the root must then also be an object; non-strict mode accepts any root value.
 */
#include "JsonText.h"

#include <memory>

bool ParseJsonText(const std::string& text, Json::Value& value, bool strict) {
  Json::CharReaderBuilder builder;
  if (strict) {
    builder["allowComments"] = false;
    builder["strictRoot"] = true;
  }
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) return false;
  } catch (const std::exception&) {
    return false;
  }
  return !strict || value.isObject();
}
