/*
 * Turns each IQvBrowserEvent call into a SinkEvent in the inherited EventLog, named by a fixed
 * short word, with its arguments packed into one detail text. The three decision calls then answer
 * through the test's optional functions. Tests wait on these names with WaitFor and read the
 * details with Find or Events, so the words and the layouts of the details are what tests match
 * against.
 */
#include "RecordingSink.h"

void RecordingSink::Record(const char* name, HWND hwnd, int browserId, const std::string& detail) {
  // The thread id is taken here, on whichever thread the library called on, so a test can check
  // which thread an event came on.
  EventLog<SinkEvent>::Record(SinkEvent{name, hwnd, browserId, detail, GetCurrentThreadId()});
}

void RecordingSink::OnBroserCreated(HWND hwnd, int browserId) { Record("created", hwnd, browserId, ""); }
void RecordingSink::OnBrowserClosing(HWND hwnd, int browserId) { Record("closing", hwnd, browserId, ""); }
void RecordingSink::OnBrowserClosed(HWND hwnd, int browserId) { Record("closed", hwnd, browserId, ""); }

void RecordingSink::OnLoadingStateChange(HWND hwnd, int browserId, bool isLoading, bool canGoBack, bool canGoForward) {
  // The detail is three digits, one for each flag in this order: a load that starts with no
  // history gives "100".
  Record("loading", hwnd, browserId,
         std::to_string(isLoading) + std::to_string(canGoBack) + std::to_string(canGoForward));
}

void RecordingSink::OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) {
  Record("loadstart", hwnd, browserId, Utf8Of(frameUrl));
}

void RecordingSink::OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) {
  // Fields are joined with "|": a page that loaded with status 200 gives "<url>|200".
  Record("loadend", hwnd, browserId, Utf8Of(frameUrl) + "|" + std::to_string(httpStatusCode));
}

void RecordingSink::OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                                const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) {
  // The error text is left out; the detail holds the main frame, the frame, the failed URL and the
  // code, in that order.
  Record("loaderror", hwnd, browserId,
         Utf8Of(mainFrameUrl) + "|" + Utf8Of(frameUrl) + "|" + Utf8Of(failedUrl) + "|" + std::to_string(errorCode));
}

void RecordingSink::OnAddressChange(HWND hwnd, int browserId, const wchar_t* url) {
  Record("address", hwnd, browserId, Utf8Of(url));
}

void RecordingSink::OnTitleChange(HWND hwnd, int browserId, const wchar_t* title) {
  Record("title", hwnd, browserId, Utf8Of(title));
}

void RecordingSink::OnAfterCreated(HWND hwnd, int browserId) { Record("aftercreated", hwnd, browserId, ""); }
// A windowless host window comes with no browser id, so 0 is stored.
void RecordingSink::OnOsrWindowCreated(HWND hostWnd) { Record("osrcreated", hostWnd, 0, ""); }

bool RecordingSink::OnBeforeBrowse(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                                   const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName,
                                   bool isRedirect) {
  std::string detail = Utf8Of(requestUrl) + "|" + Utf8Of(frameName);
  Record("beforebrowse", hwnd, browserId, detail);
  // With no cancelNavigation set this answers false; otherwise that function's answer for
  // "<url>|<frame name>" is returned.
  return cancelNavigation && cancelNavigation(detail);
}

bool RecordingSink::OnBeforePopup(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                                  const wchar_t* frameUrl, const wchar_t* frameName) {
  std::string detail = Utf8Of(targetUrl) + "|" + Utf8Of(frameName);
  Record("beforepopup", hwnd, browserId, detail);
  // True only when handlePopup is set and accepts the detail.
  return handlePopup && handlePopup(detail);
}

bool RecordingSink::OnBeforeResourceLoad(int browserId, bool isMainFrame, const wchar_t* frameName,
                                         const wchar_t* frameUrl, const wchar_t* method, int resourceType,
                                         const wchar_t* requestUrl) {
  std::string detail = Utf8Of(requestUrl) + "|" + Utf8Of(method) + "|" + std::to_string(isMainFrame);
  // Resource events give no window, so hwnd is null; the last field of the detail is "1" for the
  // main frame and "0" otherwise.
  Record("beforeresource", nullptr, browserId, detail);
  return cancelResource && cancelResource(detail);
}

void RecordingSink::OnResourceLoadComplete(int browserId, bool isMainFrame, const wchar_t* frameName,
                                           const wchar_t* frameUrl, const wchar_t* requestUrl, int requestStatus,
                                           int httpStatusCode) {
  // The request status and the HTTP status follow the URL as decimal numbers.
  Record("resourcecomplete", nullptr, browserId,
         Utf8Of(requestUrl) + "|" + std::to_string(requestStatus) + "|" + std::to_string(httpStatusCode));
}
