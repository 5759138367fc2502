/*
 * Collects what a renderer sends to the browser process and lets a test thread wait for it.
 * "report" and "post" process messages go into two queues, and a post with a non-negative id gets
 * a "reply" that is sent either at once or later through ReleaseHeldPost. Console messages,
 * browser creation and closing, and renderer terminations are recorded as well. All of this state
 * is kept under lock_, and every handler calls changed_.notify_all after changing it. The waiting
 * methods wrap WaitUntil around a predicate that runs under that lock, and the Take methods remove
 * their entry inside the predicate, so each entry is handed out once.
 */
#include "probe_client.h"

#include <chrono>

namespace cefimpl {
namespace testing {
namespace {

// A copy of list[first...] as a list of its own.
CefRefPtr<CefListValue> Tail(CefRefPtr<CefListValue> list, size_t first) {
  // Indices shift down by `first`: for [key, a, b] and first 1, the result is [a, b]. When first
  // is at or past the end, the result is an empty list.
  CefRefPtr<CefListValue> tail = CefListValue::Create();
  for (size_t i = first; i < list->GetSize(); ++i) tail->SetValue(i - first, list->GetValue(i));
  return tail;
}

}  // namespace

// The predicate runs with lock_ held, so it must not lock lock_ itself, because std::mutex is not
// recursive.
template <typename Predicate>
bool ProbeClient::WaitUntil(int timeout_ms, Predicate done) {
  std::unique_lock<std::mutex> hold(lock_);
  // wait_for checks `done` before blocking and after each wake-up, and returns its last result. A
  // timeout of 0 checks once without blocking.
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), done);
}

// The caller must hold lock_. Entries are searched in arrival order. An empty key matches any
// entry, which TakePost relies on.
std::optional<ProbeClient::Report> ProbeClient::TakeFrom(std::deque<Report>& queue, const std::string& key) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (key.empty() || it->key == key) {
      // The entry is copied before erase, because erase invalidates `it`.
      Report report = *it;
      queue.erase(it);
      return report;
    }
  }
  return std::nullopt;
}

CefRefPtr<CefBrowser> ProbeClient::WaitForBrowser(int timeout_ms) {
  // The wait's result is ignored. The browser is read again under the lock, so this returns null
  // on a timeout or after OnBeforeClose has cleared it.
  WaitUntil(timeout_ms, [this] { return browser_ != nullptr; });
  std::lock_guard<std::mutex> hold(lock_);
  return browser_;
}

std::optional<ProbeClient::Report> ProbeClient::TakeReport(const std::string& key, int timeout_ms) {
  std::optional<Report> report;
  // The assignment inside the predicate removes the entry while the lock is held. `report` stays
  // empty unless some run of the predicate took an entry.
  WaitUntil(timeout_ms, [&] { return (report = TakeFrom(reports_, key)).has_value(); });
  return report;
}

// This neither waits nor removes anything. It needs an exact key match, so an empty key only finds
// reports whose key is empty, unlike TakeFrom.
bool ProbeClient::HasReport(const std::string& key) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Report& report : reports_)
    if (report.key == key) return true;
  return false;
}

std::optional<ProbeClient::Report> ProbeClient::TakePost(int timeout_ms) {
  std::optional<Report> post;
  // An empty key takes the oldest post, whatever its id.
  WaitUntil(timeout_ms, [&] { return (post = TakeFrom(posts_, "")).has_value(); });
  return post;
}

bool ProbeClient::ReleaseHeldPost() {
  HeldPost post;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Held posts are released in arrival order. This returns false when none is held.
    if (held_.empty()) return false;
    post = held_.front();
    held_.pop_front();
  }
  // The reply is sent after lock_ is released.
  post.frame->SendProcessMessage(PID_RENDERER, post.reply);
  return true;
}

bool ProbeClient::WaitForTermination(int timeout_ms) {
  // terminations_ is never reset, so after one termination every later call returns true at once.
  return WaitUntil(timeout_ms, [this] { return terminations_ > 0; });
}

bool ProbeClient::WaitForClose(int timeout_ms) {
  // closed_ is never reset either.
  return WaitUntil(timeout_ms, [this] { return closed_; });
}

std::vector<ProbeClient::Console> ProbeClient::ConsoleMessages() {
  std::lock_guard<std::mutex> hold(lock_);
  // A copy is returned, so the caller reads it without holding the lock.
  return console_;
}

void ProbeClient::SendToRenderer(const std::string& name, CefRefPtr<CefListValue> values) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  // Values are copied from index 0, unlike Tail.
  for (size_t i = 0; i < values->GetSize(); ++i) list->SetValue(i, values->GetValue(i));
  // A timeout of 0 makes this a plain locked read. If the browser does not exist yet or has
  // closed, the message is dropped.
  CefRefPtr<CefBrowser> browser = WaitForBrowser(0);
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (frame) frame->SendProcessMessage(PID_RENDERER, message);
}

bool ProbeClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                           CefProcessId source_process, CefRefPtr<CefProcessMessage> message) {
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  if (name == "report") {
    std::lock_guard<std::mutex> hold(lock_);
    // Argument 0 is the key and the rest become the report's values.
    reports_.push_back({list->GetString(0).ToString(), Tail(list, 1), frame->GetName().ToWString(), frame->IsMain()});
    changed_.notify_all();
    return true;
  }
  // Any other name returns false, so the message counts as not handled here.
  if (name != "post") return false;
  const int id = list->GetInt(0);
  CefRefPtr<CefProcessMessage> reply;
  // A negative id gets no reply, but the post is still queued below.
  if (id >= 0) {
    // The answer gives the posted values back, so that they cross the pipe in both directions.
    reply = CefProcessMessage::Create("reply");
    reply->GetArgumentList()->SetInt(0, id);
    // The reply's arguments mirror the post's: post [7, "x", 3] gives reply [7, "x", 3].
    for (size_t i = 1; i < list->GetSize(); ++i) reply->GetArgumentList()->SetValue(i, list->GetValue(i));
  }
  // The type is checked first, so only a string at index 1, the first value after the id, can ask
  // for a hold.
  const bool hold_reply = list->GetType(1) == VTYPE_STRING && list->GetString(1) == kHold;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The key is the id as decimal text: 7 gives "7" and -1 gives "-1".
    posts_.push_back({std::to_string(id), Tail(list, 1), frame->GetName().ToWString(), frame->IsMain()});
    // A post with a negative id has no reply, so nothing is held for it.
    if (reply && hold_reply) held_.push_back({frame, reply});
    changed_.notify_all();
  }
  // An immediate reply is sent outside the lock.
  if (reply && !hold_reply) frame->SendProcessMessage(PID_RENDERER, reply);
  return true;
}

bool ProbeClient::OnConsoleMessage(CefRefPtr<CefBrowser> browser, cef_log_severity_t level, const CefString& message,
                                   const CefString& source, int line) {
  std::lock_guard<std::mutex> hold(lock_);
  console_.push_back({level, message.ToWString(), source.ToWString(), line});
  changed_.notify_all();
  // Returning false lets CEF still output the message as usual.
  return false;
}

void ProbeClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  std::lock_guard<std::mutex> hold(lock_);
  // Only the latest browser is kept. A second browser created on this client replaces the first.
  browser_ = browser;
  changed_.notify_all();
}

void ProbeClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
  // Clearing browser_ makes later SendToRenderer calls drop their messages.
  browser_ = nullptr;
  changed_.notify_all();
}

void ProbeClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) {
  std::lock_guard<std::mutex> hold(lock_);
  ++terminations_;
  changed_.notify_all();
}

}  // namespace testing
}  // namespace cefimpl
