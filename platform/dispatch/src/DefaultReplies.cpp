/*
 * Builds the reply table's starting entries: three built-in replies, with entries from a JSON
 * reply file merged over them. ParseReplyEntry checks one entry and also serves the control
 * server's SetReply. Loading is all or nothing: any fault leaves the built-in replies alone, and
 * the error text names the fault.
 */
#include "DefaultReplies.h"

#include <windows.h>

#include "JsonFields.h"
#include "JsonText.h"

namespace dispatch {
namespace {

// `missing` is set only for a file or path that is not found, so the caller can treat an absent
// file as no fault while still reporting other open failures. Files of 16 MiB (16 << 20 bytes) or
// more are refused. An empty file reads as empty content.
bool ReadWholeFile(const std::wstring& path, std::string& content, bool& missing) {
  missing = false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD fault = GetLastError();
    missing = fault == ERROR_FILE_NOT_FOUND || fault == ERROR_PATH_NOT_FOUND;
    return false;
  }
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (16 << 20);
  if (ok) {
    content.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = content.empty() ||
         (ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr) && read == content.size());
  }
  CloseHandle(file);
  return ok;
}

// Replaces the entry whose channel, command and data are all equal, where an absent data matches
// only an absent data; otherwise it appends. A later entry with the same key therefore wins.
void Override(std::vector<ReplyEntry>& replies, const ReplyEntry& entry) {
  for (ReplyEntry& existing : replies) {
    if (existing.channel == entry.channel && existing.command == entry.command && existing.data == entry.data) {
      existing = entry;
      return;
    }
  }
  replies.push_back(entry);
}

}  // namespace

bool ParseReplyEntry(const Json::Value& object, ReplyEntry& entry, std::string& error) {
  JsonFields fields(object);
  fields.RequiredText("channel", entry.channel);
  fields.RequiredText("command", entry.command);
  fields.NullableText("data", entry.data);
  const Json::Value* reply = fields.Required("reply");
  if (reply && reply->isString()) {
    fields.RequiredText("reply", entry.reply);
  } else if (reply) {
    // A non-text reply is stored as its JSON text: the object {"ok":1} becomes the reply text
    // {"ok":1}.
    entry.reply = WriteAsciiJson(*reply);
  }
  fields.OptionalFlag("answer_post", entry.answerPost);
  if (!fields.Done()) {
    error = fields.Error();
    return false;
  }
  if (entry.answerPost && entry.data) {
    // a post's data is the page's browser id, not something an entry picks
    error = "an entry with \"answer_post\" has no \"data\"";
    return false;
  }
  return true;
}

std::vector<ReplyEntry> BuiltInReplies() {
  return {
      {"SysInfo", "opt=getnetbarinfo", R"({"netbar_id":"0","netbar_name":"Local cafe","netbar_status":1})"},
      {"SysInfo", "opt=getclientversion", "1.0.0.1"},
      {"CpmInfo", "CheckLogInfoList", ""},
  };
}

std::vector<ReplyEntry> LoadDefaultReplies(const std::wstring& path, std::string& error) {
  std::vector<ReplyEntry> replies = BuiltInReplies();
  std::string content;
  bool missing = false;
  if (!ReadWholeFile(path, content, missing)) {
    if (!missing) error = "the reply file cannot be read";
    return replies;
  }
  Json::Value root;
  if (!ParseJson(content, root, error)) return replies;
  JsonFields fields(root);
  const Json::Value* list = fields.Required("replies");
  if (!fields.Done()) {
    error = fields.Error();
    return replies;
  }
  if (!list->isArray()) {
    error = "\"replies\" must be an array";
    return replies;
  }
  // Entries merge into a copy, so a bad entry at index 3 returns the untouched built-ins with an
  // error beginning "reply 3: ".
  std::vector<ReplyEntry> merged = replies;
  for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
    ReplyEntry entry;
    if (!ParseReplyEntry((*list)[i], entry, error)) {
      error = "reply " + std::to_string(i) + ": " + error;
      return replies;
    }
    Override(merged, entry);
  }
  return merged;
}

}  // namespace dispatch
