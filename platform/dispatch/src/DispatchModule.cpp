/*
 * Holds the module's state and implements the exports. SendMsg and PostMsg verify a request's
 * CheckData against the configured key, journal it, and answer from the reply table; PostMsg
 * answers by queueing a JsHandleCallback task for the listener. Settings and the reply file are
 * read at construction and again on each fresh server start, with settingsMutex_ guarding the
 * settings against those reloads. The HTTP server passes each request to ControlApi, which reaches
 * the same journal, replies, listener and window.
 */
#include "DispatchModule.h"

#include <ctime>

#include "CheckDataSigner.h"
#include "DefaultReplies.h"

namespace dispatch {
namespace {

constexpr size_t kJournalCapacity = 10000;

}  // namespace

// Members initialize in declaration order, so journal_, replies_, listener_ and window_ exist
// before api_ binds to them, and api_ exists before the server's lambda can call it. Loading here
// means SendMsg verifies with the configured key even before InitHttpServer runs.
DispatchModule::DispatchModule(std::wstring replyFile)
    : replyFile_(std::move(replyFile)),
      journal_(kJournalCapacity),
      api_(journal_, replies_, listener_, window_, replyFile_),
      server_([this](const HttpRequest& request) { return api_.Handle(request); }) {
  LoadSettings();
}

void DispatchModule::LoadSettings() {
  // The registry is read outside the lock; only the copy into settings_ holds it.
  DispatchSettings settings = ReadDispatchSettings();
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    settings_ = settings;
  }
  std::string fault;
  std::vector<ReplyEntry> defaults = LoadDefaultReplies(replyFile_, fault);
  replies_.Reset(defaults, fault);
  if (!fault.empty()) OutputDebugStringA(("QV_DispatchModule: reply file not used: " + fault + "\n").c_str());
}

void DispatchModule::InitHttpServer() {
  // A running server is left untouched, so settings and the reply file are read again only when
  // the server starts anew.
  if (server_.Running()) return;
  LoadSettings();
  uint16_t port = 0;
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    port = settings_.port;
  }
  std::string error;
  if (!server_.Start(port, error)) OutputDebugStringA(("QV_DispatchModule: no HTTP server: " + error + "\n").c_str());
}

void DispatchModule::UnInitHttpServer() { server_.Stop(); }

bool DispatchModule::RegisterModule(ILogicTaskListener* listener) {
  listener_.SetListener(listener);
  return listener != nullptr;
}

void DispatchModule::UnRegisterModule() { listener_.SetListener(nullptr); }

void DispatchModule::SetUIThreadWnd(HWND window) { window_.store(window); }

bool DispatchModule::Verify(const CheckData& check) {
  std::string key;
  {
    // The key is copied under the lock and hashed outside it.
    std::lock_guard<std::mutex> lock(settingsMutex_);
    key = settings_.checkDataKey;
  }
  return IsCheckDataValid(check, key);
}

void DispatchModule::Journal(const char* call, const std::string& channel, const std::string& command,
                             const CheckData& check, bool verified, const std::string& data, const std::string* reply) {
  JournalEntry entry;
  entry.call = call;
  entry.channel = channel;
  entry.command = command;
  entry.data = data;
  if (reply) entry.reply = *reply;
  entry.time = static_cast<int64_t>(std::time(nullptr));
  entry.checkTime = check.time;
  entry.verified = verified;
  entry.threadId = GetCurrentThreadId();
  journal_.Append(std::move(entry));
}

std::string DispatchModule::SendMsg(const std::string& channel, const std::string& command, const CheckData& check,
                                    const std::string& data) {
  // A request that does not verify is journaled and answered with nothing.
  bool verified = Verify(check);
  // An unverified SendMsg is journaled with an empty reply and answered with one.
  std::string reply = verified ? replies_.Find(channel, command, data) : std::string();
  Journal("SendMsg", channel, command, check, verified, data, &reply);
  return reply;
}

bool DispatchModule::PostMsg(const std::string& channel, const std::string& command, const CheckData& check,
                             const std::string& data) {
  // Only a verified request gets an answer: later, on the listener's thread.
  bool verified = Verify(check);
  // The post is journaled before any answer is queued, and with no reply text.
  Journal("PostMsg", channel, command, check, verified, data, nullptr);
  std::optional<std::string> answer = verified ? replies_.FindPostAnswer(channel, command) : std::nullopt;
  // The found answer becomes the argument of JsHandleCallback, with the post's data as the browser
  // id text. A failed queue only writes a debug note; the return value still reports just the
  // verification.
  if (answer && listener_.Queue({"JsHandleCallback", *answer, data}) != QueueResult::kQueued) {
    const std::string note = "QV_DispatchModule: the post " + channel + " " + command +
                             " gets no answer: no listener, or its queue is full\n";
    OutputDebugStringA(note.c_str());
  }
  return verified;
}

}  // namespace dispatch
