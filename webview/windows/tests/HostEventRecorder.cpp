/*
 * Records each call of a host's browser sink as a HostEvent under a lock, then tells onRecord of
 * it on the calling thread, and for the deciding calls hands the recorded event to the answer the
 * test chose. Queries copy the list under the lock and filter the copy, so tests can count and
 * wait from their own thread while calls still come in on others. OpenBrowsers replays the list in
 * order, and CloseWhatOpened uses it to close a sink's remaining browsers and wait for each, so
 * the sink can outlive them.
 */
#include "HostEventRecorder.h"

#include <gtest/gtest.h>

#include "ScreenCapture.h"

// A null text gives "(null)", so a missing URL reads differently from an empty one. With length -1
// the size counts the terminating null: L"ab" gives 3, so the string holds 2 characters. A failed
// conversion gives 0 and an empty string.
std::string Utf8(const wchar_t* text) {
  if (!text) return "(null)";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

namespace {

// The separator goes between parts, so {"1","0","1"} becomes "1|0|1".
std::string Join(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '|';
    joined += part;
  }
  return joined;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// onRecord is called after the lock is released, so a callback may itself call Events or Count
// without blocking on the same mutex. threadId is the thread that made the call.
HostEvent HostEventRecorder::Record(const char* name, HWND hwnd, int browserId, const std::string& detail) {
  HostEvent event{name, hwnd, browserId, detail, GetCurrentThreadId()};
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.push_back(event);
  }
  if (onRecord) onRecord(event);
  return event;
}

// An unset answer declines: no popup handled, no navigation cancelled, no key consumed, no caption
// point.
bool HostEventRecorder::Answer(const std::function<bool(const HostEvent&)>& answer, const HostEvent& event) {
  return answer ? answer(event) : false;
}

void HostEventRecorder::OnReserved() { Record("OnReserved", nullptr, 0, ""); }

void HostEventRecorder::OnBroserCreated(HWND hwnd, int browserId) { Record("OnBroserCreated", hwnd, browserId, ""); }

void HostEventRecorder::OnBrowserClosing(HWND hwnd, int browserId) { Record("OnBrowserClosing", hwnd, browserId, ""); }

void HostEventRecorder::OnBrowserClosed(HWND hwnd, int browserId) { Record("OnBrowserClosed", hwnd, browserId, ""); }

void HostEventRecorder::OnLoadingStateChange(HWND hwnd, int browserId, bool isLoading, bool canGoBack,
                                             bool canGoForward) {
  Record("OnLoadingStateChange", hwnd, browserId, Join({Flag(isLoading), Flag(canGoBack), Flag(canGoForward)}));
}

void HostEventRecorder::OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) {
  Record("OnLoadStart", hwnd, browserId, Utf8(frameUrl));
}

void HostEventRecorder::OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) {
  Record("OnLoadEnd", hwnd, browserId, Join({Utf8(frameUrl), std::to_string(httpStatusCode)}));
}

void HostEventRecorder::OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                                    const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) {
  Record("OnLoadError", hwnd, browserId,
         Join({Utf8(mainFrameUrl), Utf8(frameUrl), Utf8(failedUrl), std::to_string(errorCode), Utf8(errorText)}));
}

void HostEventRecorder::OnAddressChange(HWND hwnd, int browserId, const wchar_t* url) {
  Record("OnAddressChange", hwnd, browserId, Utf8(url));
}

void HostEventRecorder::OnTitleChange(HWND hwnd, int browserId, const wchar_t* title) {
  Record("OnTitleChange", hwnd, browserId, Utf8(title));
}

void HostEventRecorder::OnLoadingProgressChange(HWND hwnd, int browserId, double progress) {
  Record("OnLoadingProgressChange", hwnd, browserId, std::to_string(progress));
}

// The detail holds the message and wParam as decimal numbers, e.g. "256|65" for WM_KEYDOWN of 'A'.
bool HostEventRecorder::OnPreKeyEvent(HWND hwnd, int browserId, HWND msgWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      DWORD time, POINT pt) {
  HostEvent event = Record("OnPreKeyEvent", hwnd, browserId,
                           Join({std::to_string(message), std::to_string(static_cast<unsigned>(wParam))}));
  return Answer(consumeKey, event);
}

void HostEventRecorder::OnOsrWindowCreated(HWND hostWnd) { Record("OnOsrWindowCreated", hostWnd, 0, ""); }

void HostEventRecorder::OnAfterCreated(HWND hwnd, int browserId) { Record("OnAfterCreated", hwnd, browserId, ""); }

bool HostEventRecorder::OnBeforePopup(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                                      const wchar_t* frameUrl, const wchar_t* frameName) {
  HostEvent event = Record("OnBeforePopup", hwnd, browserId,
                           Join({Utf8(mainFrameUrl), Utf8(targetUrl), Utf8(frameUrl), Utf8(frameName)}));
  return Answer(handlePopup, event);
}

bool HostEventRecorder::OnBeforeBrowse(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                                       const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName,
                                       bool isRedirect) {
  HostEvent event = Record("OnBeforeBrowse", hwnd, browserId,
                           Join({Utf8(mainFrameUrl), Utf8(requestUrl), Utf8(referrerUrl), Utf8(frameUrl),
                                 Utf8(frameName), Flag(isRedirect)}));
  return Answer(cancelNavigation, event);
}

bool HostEventRecorder::IsCaptionPoint(HWND hwnd, POINT clientPoint) {
  HostEvent event =
      Record("IsCaptionPoint", hwnd, 0, Join({std::to_string(clientPoint.x), std::to_string(clientPoint.y)}));
  return Answer(captionPoint, event);
}

// Only the request URL is kept, and the load is never blocked, since there is no answer for this
// call.
bool HostEventRecorder::OnBeforeResourceLoad(int browserId, bool isMainFrame, const wchar_t* frameName,
                                             const wchar_t* frameUrl, const wchar_t* method, int resourceType,
                                             const wchar_t* requestUrl) {
  Record("OnBeforeResourceLoad", nullptr, browserId, Utf8(requestUrl));
  return false;
}

void HostEventRecorder::OnResourceLoadComplete(int browserId, bool isMainFrame, const wchar_t* frameName,
                                               const wchar_t* frameUrl, const wchar_t* requestUrl, int requestStatus,
                                               int httpStatusCode) {
  Record("OnResourceLoadComplete", nullptr, browserId, Utf8(requestUrl));
}

// The copy lets callers walk the events without holding the lock while other threads keep
// recording.
std::vector<HostEvent> HostEventRecorder::Events() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_events;
}

std::vector<HostEvent> HostEventRecorder::EventsNamed(const std::string& name) {
  std::vector<HostEvent> named;
  for (const HostEvent& event : Events())
    if (event.name == name) named.push_back(event);
  return named;
}

// Each call copies and filters the whole list, and WaitFor calls it again on every check.
int HostEventRecorder::Count(const std::string& name) { return static_cast<int>(EventsNamed(name).size()); }

bool HostEventRecorder::WaitFor(const std::string& name, int count, DWORD timeoutMs) {
  return PumpUntil([&] { return Count(name) >= count; }, timeoutMs);
}

// An empty event has an empty name, a null hwnd and browser id 0.
HostEvent HostEventRecorder::Last(const std::string& name) {
  std::vector<HostEvent> named = EventsNamed(name);
  return named.empty() ? HostEvent() : named.back();
}

// Either creation event adds the id, a later one overwrites its window, and OnBrowserClosed
// removes it. OnBroserCreated(5,h1), OnAfterCreated(5,h2) gives {5:h2}, and a following
// OnBrowserClosed(5) leaves the map empty.
std::map<int, HWND> HostEventRecorder::OpenBrowsers() {
  std::map<int, HWND> open;
  for (const HostEvent& event : Events()) {
    if (event.name == "OnAfterCreated" || event.name == "OnBroserCreated")
      open[event.browserId] = event.hwnd;
    else if (event.name == "OnBrowserClosed")
      open.erase(event.browserId);
  }
  return open;
}

void CloseWhatOpened(HostEventRecorder& sink) {
  const std::map<int, HWND> open = sink.OpenBrowsers();
  // With nothing open it returns at once, without pumping.
  if (open.empty()) return;
  // A window already gone leaves a browser that is closing: it is waited for all the same.
  for (const auto& [id, window] : open)
    if (IsWindow(window)) EXPECT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0)) << "browser " << id;
  // Only the ids open at the start are counted, so a browser created meanwhile does not hold up
  // the wait.
  auto stillOpen = [&] {
    const std::map<int, HWND> now = sink.OpenBrowsers();
    size_t left = 0;
    for (const auto& entry : open) left += now.count(entry.first);
    return left;
  };
  // The calling thread is pumped for up to 10 s, so closes that need its messages can finish.
  EXPECT_TRUE(PumpUntil([&] { return stillOpen() == 0; }, 10000))
      << stillOpen() << " of the " << open.size() << " browsers asked to close are still open 10 s later";
}
