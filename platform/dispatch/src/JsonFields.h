// Typed reading of the members of one JSON request object; the first fault found is kept as a clear text.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace dispatch {

// Lives on the stack of the thread that checks one request.
class JsonFields {
 public:
  explicit JsonFields(const Json::Value& object);

  // Texts arrive as UTF-8 and leave in the ANSI code page.
  void RequiredText(const char* key, std::string& out);
  void OptionalText(const char* key, std::string& out);
  void NullableText(const char* key, std::optional<std::string>& out);  // missing or null: no text
  void OptionalFlag(const char* key, bool& out);                        // true, false, 1 or 0
  void OptionalFlagOr32Bits(const char* key, int64_t& out);  // true (1), false (0), -2147483648 to 4294967295
  void OptionalInt32(const char* key, int32_t& out);
  void RequiredInt32(const char* key, int32_t& out);
  const Json::Value* Required(const char* key);  // any value but null
  const Json::Value* Optional(const char* key);  // null when missing

  // True when no fault was found and the object holds no member that was not read.
  bool Done();
  const std::string& Error() const { return error_; }

 private:
  const Json::Value* Member(const char* key);
  void Fault(const std::string& text);
  void ReadText(const char* key, const Json::Value& member, std::string& out);

  const Json::Value& object_;
  std::set<std::string> known_;
  std::string error_;
};

}  // namespace dispatch
