// The cafe's notice: the local page "notoce-ui-new\client_web.html" in a windowless web window of the library
// near the top right corner of the screen, shown only when wanted and loaded.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "IQvCef.h"

// Lives on the main thread; its host window, subclass procedure, OnOsrWindowCreated, OnAfterCreated and
// IsCaptionPoint run on CEF's UI thread. Made once by the main window, which owns it for the life of the process.
class COsrWnd : public QvCefSdk::IQvBrowserEvent {
 public:
  COsrWnd() = default;
  COsrWnd(const COsrWnd&) = delete;
  COsrWnd& operator=(const COsrWnd&) = delete;

  // Starts the windowless browser at rect's top left corner, its size scaled to the display; owner hears
  // WM_OSRWEB_LOADEND. The host window comes later, made on CEF's UI thread.
  void Create(const std::wstring& title, const std::wstring& url, const RECT& rect, HWND owner);
  // Shows the window when wanted and its page loaded with HTTP 200, hides it otherwise.
  void ShowWindow(bool wanted);
  bool IsLoadOk() const { return m_loadedOk; }
  // The library's host window, null before the browser exists and after it closed.
  HWND GetHostWnd() const { return m_hostWnd; }
  void SetCaptionRects(RECT* caption, RECT* padding);
  void ShowDevTools();
  // Calls the page function with one text argument (narrow, ANSI code page).
  void CallJs(const std::string& function, const std::string& text);

  // Records the browser before its page can send its first request.
  void OnAfterCreated(HWND hwnd, int browserId) override;
  void OnBroserCreated(HWND hwnd, int browserId) override;
  void OnBrowserClosed(HWND hwnd, int browserId) override;
  void OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) override;
  void OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                   const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) override;
  void OnOsrWindowCreated(HWND hostWnd) override;
  // Only the caption rectangle drags the notice.
  bool IsCaptionPoint(HWND hwnd, POINT clientPoint) override { return false; }

 private:
  static LRESULT CALLBACK COsrWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnScaleChanged(HWND hwnd);
  bool IsOwnPage(const wchar_t* url) const;

  HWND m_hostWnd = nullptr;
  HWND m_owner = nullptr;
  std::atomic<bool> m_wantShow{false};  // read also by the subclass procedure
  std::atomic<bool> m_loadedOk{false};
  int32_t m_browserId = 0;
  float m_scale = 1.0f;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::wstring m_url;
  std::wstring m_encodedUrl;
  std::wstring m_title;
};
