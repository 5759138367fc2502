// A host's per-browser sink that records every call with its window, browser id, details and thread, and gives
// the decisions the test chooses.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IQvCef.h"

struct HostEvent {
  std::string name;
  HWND hwnd = nullptr;
  int browserId = 0;
  std::string detail;  // the texts and values of the call, UTF-8, separated by '|'
  DWORD threadId = 0;
};

// Called on the library's main thread and CEF's UI and IO threads; owned by the test.
class HostEventRecorder : public QvCefSdk::IQvBrowserEvent {
 public:
  void OnReserved() override;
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
  void OnLoadingProgressChange(HWND hwnd, int browserId, double progress) override;
  bool OnPreKeyEvent(HWND hwnd, int browserId, HWND msgWnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time,
                     POINT pt) override;
  void OnOsrWindowCreated(HWND hostWnd) override;
  void OnAfterCreated(HWND hwnd, int browserId) override;
  bool OnBeforePopup(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                     const wchar_t* frameUrl, const wchar_t* frameName) override;
  bool OnBeforeBrowse(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                      const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName,
                      bool isRedirect) override;
  bool IsCaptionPoint(HWND hwnd, POINT clientPoint) override;
  bool OnBeforeResourceLoad(int browserId, bool isMainFrame, const wchar_t* frameName, const wchar_t* frameUrl,
                            const wchar_t* method, int resourceType, const wchar_t* requestUrl) override;
  void OnResourceLoadComplete(int browserId, bool isMainFrame, const wchar_t* frameName, const wchar_t* frameUrl,
                              const wchar_t* requestUrl, int requestStatus, int httpStatusCode) override;

  // The host's answers, given the recorded call; false when unset.
  std::function<bool(const HostEvent&)> handlePopup;
  std::function<bool(const HostEvent&)> cancelNavigation;
  std::function<bool(const HostEvent&)> consumeKey;
  std::function<bool(const HostEvent&)> captionPoint;
  // Told of every call as it is recorded, on the calling thread.
  std::function<void(const HostEvent&)> onRecord;

  std::vector<HostEvent> Events();
  std::vector<HostEvent> EventsNamed(const std::string& name);
  int Count(const std::string& name);
  // Waits, pumping the calling thread, until `count` events of that name have come.
  bool WaitFor(const std::string& name, int count = 1, DWORD timeoutMs = 10000);
  // The last event of that name; an empty event when none came.
  HostEvent Last(const std::string& name);
  // The browsers heard created (on CEF's UI thread or the main thread) and not heard closed, by id, with the window
  // each was named by.
  std::map<int, HWND> OpenBrowsers();

 private:
  HostEvent Record(const char* name, HWND hwnd, int browserId, const std::string& detail);
  static bool Answer(const std::function<bool(const HostEvent&)>& answer, const HostEvent& event);

  std::mutex m_lock;
  std::vector<HostEvent> m_events;
};

std::string Utf8(const wchar_t* text);

// Closes every browser that sink heard created and not closed, and waits for the end of each: a sink must outlive
// its browsers, also when a test ends early.
void CloseWhatOpened(HostEventRecorder& sink);
