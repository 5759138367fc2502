/*
 * Reads typed members from one JSON object and keeps only the first fault. Every lookup goes
 * through Member, which records the key as read and treats null like missing. Once a fault exists
 * Member returns nothing, so later reads leave their outputs untouched. Done then refuses any
 * member that no read asked for.
 */
#include "JsonFields.h"

#include "AnsiText.h"

namespace dispatch {

JsonFields::JsonFields(const Json::Value& object) : object_(object) {
  // A non-object faults at once, so every read finds nothing and Done skips the member scan.
  if (!object_.isObject()) Fault("the request body must be a JSON object");
}

const Json::Value* JsonFields::Member(const char* key) {
  known_.insert(key);
  if (!error_.empty()) return nullptr;
  const Json::Value* member = object_.find(key, key + std::char_traits<char>::length(key));
  return member && !member->isNull() ? member : nullptr;
}

void JsonFields::Fault(const std::string& text) {
  // Only the first fault is kept; later ones are dropped.
  if (error_.empty()) error_ = text;
}

void JsonFields::ReadText(const char* key, const Json::Value& member, std::string& out) {
  if (!member.isString()) return Fault(std::string("\"") + key + "\" must be a text");
  if (!Utf8ToAnsi(member.asString(), out)) {
    Fault(std::string("\"") + key + "\" is not valid UTF-8 or does not fit the ANSI code page");
  }
}

void JsonFields::RequiredText(const char* key, std::string& out) {
  const Json::Value* member = Member(key);
  if (member) return ReadText(key, *member, out);
  Fault(std::string("\"") + key + "\" is missing");
}

void JsonFields::OptionalText(const char* key, std::string& out) {
  if (const Json::Value* member = Member(key)) ReadText(key, *member, out);
}

void JsonFields::NullableText(const char* key, std::optional<std::string>& out) {
  // Reset first, so a missing or null member leaves no text.
  out.reset();
  if (const Json::Value* member = Member(key)) {
    std::string text;
    ReadText(key, *member, text);
    out = std::move(text);
  }
}

void JsonFields::OptionalFlag(const char* key, bool& out) {
  const Json::Value* member = Member(key);
  if (!member) return;
  if (member->isBool()) {
    out = member->asBool();
  } else if (member->isInt() && (member->asInt() == 0 || member->asInt() == 1)) {
    out = member->asInt() == 1;
  } else {
    Fault(std::string("\"") + key + "\" must be true, false, 1 or 0");
  }
}

void JsonFields::OptionalFlagOr32Bits(const char* key, int64_t& out) {
  const Json::Value* member = Member(key);
  if (!member) return;
  if (member->isBool()) {
    out = member->asBool() ? 1 : 0;
  } else if (member->isInt() || member->isUInt()) {
    out = member->isInt() ? member->asInt() : static_cast<int64_t>(member->asUInt());
  } else {
    Fault(std::string("\"") + key + "\" must be true, false or an integer from -2147483648 to 4294967295");
  }
}

void JsonFields::OptionalInt32(const char* key, int32_t& out) {
  const Json::Value* member = Member(key);
  if (!member) return;
  if (!member->isInt()) return Fault(std::string("\"") + key + "\" must be a 32-bit integer");
  out = member->asInt();
}

void JsonFields::RequiredInt32(const char* key, int32_t& out) {
  // Required faults on a missing or null member; OptionalInt32 then looks the member up again for
  // its type check.
  if (Required(key)) OptionalInt32(key, out);
}

const Json::Value* JsonFields::Required(const char* key) {
  const Json::Value* member = Member(key);
  if (!member) Fault(std::string("\"") + key + "\" is missing");
  return member;
}

const Json::Value* JsonFields::Optional(const char* key) { return Member(key); }

bool JsonFields::Done() {
  if (error_.empty()) {
    // Only the first member that was not read is named in the fault.
    for (const std::string& name : object_.getMemberNames()) {
      if (!known_.count(name)) {
        Fault("unknown member \"" + name + "\"");
        break;
      }
    }
  }
  return error_.empty();
}

}  // namespace dispatch
