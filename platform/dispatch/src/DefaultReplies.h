// The replies the module starts with: built-in ones, overridden by the reply file beside the module.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "ReplyTable.h"

namespace dispatch {

// {"channel": text, "command": text, "data": text (optional), "reply": text, or any other JSON value, which
// is answered as its one-line JSON text, "answer_post": flag (optional; not with "data")}. Shared by the reply
// file and the control server.
bool ParseReplyEntry(const Json::Value& object, ReplyEntry& entry, std::string& error);

std::vector<ReplyEntry> BuiltInReplies();

// The built-in replies with the file's entries over them. The file is {"replies": [entry, ...]}; a missing
// file is no fault. On a fault the result is the built-in replies alone and `error` says what is wrong.
std::vector<ReplyEntry> LoadDefaultReplies(const std::wstring& path, std::string& error);

}  // namespace dispatch
