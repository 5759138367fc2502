/*
 * Turns a JSON control request into one main-window message. Build looks up the "message" member
 * by name or number in a fixed table, keeps the kind's number and whether it is sent or posted,
 * and runs that kind's builder. The builder reads the other members, fills wParam and lParam, and
 * may give the object a heap record with a function that frees it. Deliver then sends or posts to
 * the window. The destructor frees the record unless a post succeeded, in which case the window
 * owns it.
 */
#include "WindowMessage.h"

#include <cstring>
#include <optional>

#include "JsonFields.h"
#include "QV_DispatchMessages.h"

namespace dispatch {
namespace {

using Builder = void (*)(JsonFields& fields, WindowMessage& message, std::string& error);

// An absent or JSON-null text gives a null pointer for the window to see. Otherwise the bytes are
// copied with their terminating zero, so "abc" takes 4 bytes; the copy is freed with delete[].
char* CopyText(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  char* copy = new char[text->size() + 1];
  std::memcpy(copy, text->c_str(), text->size() + 1);
  return copy;
}

void NoRecord(JsonFields&, WindowMessage&, std::string&) {}

void ShowMainWindow(JsonFields& fields, WindowMessage& message, std::string& error) {
  int32_t then = 0;  // 1: navigate to tmp\navigate.tmp, 2: bring to the foreground
  fields.OptionalInt32("wparam", then);
  // Out-of-range values still fill the message, but the error text makes Build return false.
  if (then < 0 || then > 2) error = "\"wparam\" must be 0, 1 or 2";
  message.Set(static_cast<WPARAM>(then), 0);
}

void SsGameRun(JsonFields& fields, WindowMessage& message, std::string&) {
  std::optional<std::string> command, channel;
  fields.NullableText("command", command);
  fields.NullableText("channel", channel);
  char* commandCopy = CopyText(command);
  char* channelCopy = CopyText(channel);
  message.Set(reinterpret_cast<WPARAM>(commandCopy), reinterpret_cast<LPARAM>(channelCopy));
  // Both copies are freed together; a null one is harmless, since delete[] of null does nothing.
  message.Own([commandCopy, channelCopy] {
    delete[] commandCopy;
    delete[] channelCopy;
  });
}

// The game events carry a GameEvent and, for some, a flag in lParam under the given member name.
void GameEventWithFlag(JsonFields& fields, WindowMessage& message, const char* flagName) {
  auto* event = new GameEvent;
  // Ownership is registered before any member is read, so the event is freed even if Build later
  // returns false.
  message.Own([event] { delete event; });
  fields.OptionalText("name", event->name);
  fields.OptionalText("param", event->param);
  fields.OptionalText("from", event->from);
  fields.OptionalText("showid", event->showid);
  fields.OptionalText("guid", event->guid);
  fields.OptionalText("task_id", event->task_id);
  bool flag = false;
  // Without a flag name lParam stays 0; with one, a true flag gives 1.
  if (flagName) fields.OptionalFlag(flagName, flag);
  message.Set(reinterpret_cast<WPARAM>(event), flag ? 1 : 0);
}

void GameEventOnly(JsonFields& fields, WindowMessage& message, std::string&) {
  GameEventWithFlag(fields, message, nullptr);
}

void GameEventError(JsonFields& fields, WindowMessage& message, std::string&) {
  GameEventWithFlag(fields, message, "error");
}

void GameEventType(JsonFields& fields, WindowMessage& message, std::string&) {
  GameEventWithFlag(fields, message, "type");
}

void QueryInterface(JsonFields& fields, WindowMessage& message, std::string&) {
  auto* reply = new QueryInterfaceReply;
  message.Own([reply] { delete reply; });
  fields.RequiredInt32("browser_id", reply->browserId);
  fields.OptionalFlag("is_support", reply->isSupport);
  fields.OptionalText("task_id", reply->task_id);
  fields.OptionalText("interface", reply->interface);
  message.Set(reinterpret_cast<WPARAM>(reply), 0);
}

// The main window keeps the low 32 bits of lParam as they are, so any 32-bit value may be asked for.
void CheckBrowserReady(JsonFields& fields, WindowMessage& message, std::string&) {
  std::optional<std::string> game;
  int64_t shortcut = 0;
  fields.NullableText("game", game);
  fields.OptionalFlagOr32Bits("shortcut", shortcut);
  char* gameCopy = CopyText(game);
  message.Own([gameCopy] { delete[] gameCopy; });
  // The value, 0 when the member is absent, goes into lParam as is, so -1 and 4294967295 arrive as
  // distinct values on a 64-bit LPARAM.
  message.Set(reinterpret_cast<WPARAM>(gameCopy), static_cast<LPARAM>(shortcut));
}

// sent chooses SendMessageW over PostMessageW in Deliver; build fills the parameters and any
// record.
struct MessageKind {
  const char* name;
  UINT number;
  bool sent;
  Builder build;
};

// Only WM_GET_BROWSER_ID and WM_CHECK_BROWSER_READY are sent; every other kind is posted, and its
// record passes to the window.
const MessageKind kMessages[] = {
    {"WM_SSGAMERUN_REQUEST", WM_SSGAMERUN_REQUEST, false, SsGameRun},
    {"WM_SHOWMAINWINDOW", WM_SHOWMAINWINDOW, false, ShowMainWindow},
    {"WM_FORCE_RESTART", WM_FORCE_RESTART, false, NoRecord},
    {"WM_UPDATE_GAME", WM_UPDATE_GAME, false, GameEventOnly},
    {"WM_UPDATE_GAME_ERROR", WM_UPDATE_GAME_ERROR, false, GameEventOnly},
    {"WM_RUN_BKGAME", WM_RUN_BKGAME, false, GameEventError},
    {"WM_GAME_ERROR", WM_GAME_ERROR, false, GameEventType},
    {"WM_GET_BROWSER_ID", WM_GET_BROWSER_ID, true, NoRecord},
    {"WM_MINIWIN_SHOW", WM_MINIWIN_SHOW, false, NoRecord},
    {"WM_MINIWIN_HIDE", WM_MINIWIN_HIDE, false, NoRecord},
    {"WM_QUERY_INTERFACE_CALLBACK", WM_QUERY_INTERFACE_CALLBACK, false, QueryInterface},
    {"WM_PIPE_NOT_EXIST", WM_PIPE_NOT_EXIST, false, NoRecord},
    {"WM_PIPE_READY", WM_PIPE_READY, false, NoRecord},
    {"WM_CHECK_BROWSER_READY", WM_CHECK_BROWSER_READY, true, CheckBrowserReady},
};

// A string must equal a name exactly and a non-negative integer must equal a number. For example,
// 6058 finds WM_PIPE_READY, while 6042 or a value of any other type finds nothing.
const MessageKind* FindKind(const Json::Value& id) {
  for (const MessageKind& kind : kMessages) {
    if ((id.isString() && id.asString() == kind.name) || (id.isUInt() && id.asUInt() == kind.number)) return &kind;
  }
  return nullptr;
}

}  // namespace

// Frees a record still held: after a send, after a failed post, or after Build failed.
WindowMessage::~WindowMessage() {
  if (freeRecord_) freeRecord_();
}

void WindowMessage::Own(std::function<void()> freeRecord) { freeRecord_ = std::move(freeRecord); }

bool WindowMessage::Build(const Json::Value& request, std::string& error) {
  JsonFields fields(request);
  const Json::Value* id = fields.Required("message");
  const MessageKind* kind = id ? FindKind(*id) : nullptr;
  if (id && !kind) {
    // toStyledString ends a number with a newline, which the next line strips, giving for example:
    // unknown message 6042.
    error = "unknown message " + (id->isString() ? "\"" + id->asString() + "\"" : id->toStyledString());
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  }
  if (kind) {
    name_ = kind->name;
    number_ = kind->number;
    sent_ = kind->sent;
    // Name, number and kind are stored before building, so they describe the request even when
    // building fails.
    kind->build(fields, *this, error);
  }
  // A fault reported by the field reader replaces any builder text; success means the error text
  // stayed empty.
  if (!fields.Done()) error = fields.Error();
  return error.empty();
}

bool WindowMessage::Deliver(HWND window, LRESULT& result, std::string& error) {
  // result stays 0 on every path except a successful send.
  result = 0;
  if (!IsWindow(window)) {
    error = "the window given to SetUIThreadWnd does not exist";
    return false;
  }
  if (sent_) {
    // SendMessageW returns only after the window has handled the message, so the lent record stays
    // valid throughout; the destructor frees it afterwards.
    result = SendMessageW(window, number_, wParam_, lParam_);
    return true;
  }
  if (!PostMessageW(window, number_, wParam_, lParam_)) {
    error = "PostMessage failed: error " + std::to_string(GetLastError());
    return false;
  }
  // A failed post returned above with the free function still set, so the destructor frees that
  // record.
  freeRecord_ = nullptr;  // the window owns the record now
  return true;
}

}  // namespace dispatch
