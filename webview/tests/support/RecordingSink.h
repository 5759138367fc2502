// A host's per-browser sink that records every call, with the thread it came on.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "EventLog.h"
#include "IQvCef.h"
#include "TestText.h"

// One recorded call: `name` is the sink's word for its kind (for instance "loadend"), `detail`
// holds its arguments joined with "|", and threadId is the thread it arrived on.
struct SinkEvent {
  std::string name;
  // Null for the resource events, which give no window.
  HWND hwnd = nullptr;
  // 0 for "osrcreated", which gives no browser id.
  int browserId = 0;
  std::string detail;
  DWORD threadId = 0;
};

// Called on the library's main thread, CEF's UI and IO threads; owned by the test.
class RecordingSink : public QvCefSdk::IQvBrowserEvent, public EventLog<SinkEvent> {
 public:
  // Records "created"; the name must match the interface's exactly for override to compile.
  void OnBroserCreated(HWND hwnd, int browserId) override;
  void OnBrowserClosing(HWND hwnd, int browserId) override;
  void OnBrowserClosed(HWND hwnd, int browserId) override;
  void OnLoadingStateChange(HWND hwnd, int browserId, bool isLoading, bool canGoBack, bool canGoForward) override;
  void OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) override;
  void OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) override;
  void OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                   const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) override;
  void OnAddressChange(HWND hwnd, int browserId, const wchar_t* url) override;
  void OnTitleChange(HWND hwnd, int browserId, const wchar_t* title) override;
  void OnAfterCreated(HWND hwnd, int browserId) override;
  void OnOsrWindowCreated(HWND hostWnd) override;
  // Each of the three decisions answers what the matching function below says, and false when that
  // function is empty.
  bool OnBeforeBrowse(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                      const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName,
                      bool isRedirect) override;
  bool OnBeforePopup(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                     const wchar_t* frameUrl, const wchar_t* frameName) override;
  bool OnBeforeResourceLoad(int browserId, bool isMainFrame, const wchar_t* frameName, const wchar_t* frameUrl,
                            const wchar_t* method, int resourceType, const wchar_t* requestUrl) override;
  void OnResourceLoadComplete(int browserId, bool isMainFrame, const wchar_t* frameName, const wchar_t* frameUrl,
                              const wchar_t* requestUrl, int requestStatus, int httpStatusCode) override;

  // Answers of the decisions; each gets the event's detail text.
  std::function<bool(const std::string&)> cancelNavigation;
  // Gets "<target URL>|<frame name>".
  std::function<bool(const std::string&)> handlePopup;
  // Gets "<request URL>|<method>|<1 or 0 for the main frame>".
  std::function<bool(const std::string&)> cancelResource;

 private:
  // Hides EventLog::Record from the sink's users, so events come only through the overrides; it
  // stamps the current thread id on each one.
  void Record(const char* name, HWND hwnd, int browserId, const std::string& detail);
};
