// The assistant bar: the menu service's "mini" page in a windowless web window of the library, docked at the top
// or the bottom edge of the work area. Its module operations work on one set of process-wide settings; the one
// bar object comes into being at the first show that can make it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "IQvCef.h"

// Lives on the main thread; its host window's subclass procedure (with its PosNotify calls), OnAfterCreated and
// IsCaptionPoint run on CEF's UI thread, which owns that window. Made by CMiniOsr::Show, owned by the module,
// deleted when its browser has closed.
class CMiniOsr final : public QvCefSdk::IQvBrowserEvent {
 public:
  // Module operations, main thread.
  static void SetMainWnd(HWND mainWnd);
  static void SetEnable(bool enable);
  static void AllowShow();
  // Also moves a bar made earlier to that edge.
  static void SetInitPos(bool top);
  // pageUrl: the menu page's address, narrow (ANSI code page).
  static void SetServerAddr(const std::string& pageUrl);
  // Makes the bar when it can; a hide of a visible bar is told as any hide is (reason 0).
  static void Show(bool show);
  static void Hide(int32_t reason);
  static void SetSkinData(const std::string& data);
  // The page of that browser has said Init: the stored fc data goes to it again, though already sent.
  static void ResendSkinData(int browserId);
  // Each non-null text replaces the stored one.
  static void SetPageVersion(const char* version, const char* ename);
  static void ShowDevToolsOfMini();
  // The bar object, null while there is none.
  static CMiniOsr* Bar();
  // Every module setting back to its value at the process's start, as a new process has them; the bar object, if
  // there is one, stays.
  static void ResetSettings();

  CMiniOsr(const CMiniOsr&) = delete;
  CMiniOsr& operator=(const CMiniOsr&) = delete;

  void Create(const RECT& rect);
  void ShowWindow(bool show);
  bool IsVisible() const;
  bool IsLoadOk() const { return m_loadedOk; }
  int GetBrowserId() const { return m_browserId.load(); }
  // The library's host window, null before the browser exists.
  HWND GetHostWnd() const { return m_hostWnd.load(); }
  void PosNotify(bool top);
  void ShowNotify(bool visible, int32_t reason);
  void ShowDevTools();
  void CallJs(const std::string& function, const std::string& text);
  std::string SendSysInfo(const std::string& channel, const std::string& command, const std::string& data);

  // Hides the host window, then records it and the browser and subclasses it, on the window's own thread before
  // its page can send its first request, so that request's WM_FC_SETLOADED reaches the bar however early it comes.
  void OnAfterCreated(HWND hwnd, int browserId) override;
  void OnBroserCreated(HWND hwnd, int browserId) override;
  void OnBrowserClosed(HWND hwnd, int browserId) override;
  void OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) override;
  void OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) override;
  void OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                   const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) override;
  bool IsCaptionPoint(HWND hwnd, POINT clientPoint) override;

 private:
  CMiniOsr();
  // The rectangle of a bar made now, centred on the configured edge.
  static RECT DockedRect();
  // A window on the other edge than the configured one moves to the configured one.
  static void MoveToDockedEdge(HWND hwnd);
  static LRESULT CALLBACK OsrWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void OnScaleChanged(HWND hwnd);
  static void OnDisplayChanged(HWND hwnd);
  static void DockWhileMoving(HWND hwnd, UINT message, LPARAM lParam);
  // Hides the bar; a bar that was visible tells its page, the sibling top bar and the usage report.
  void HideAndTell(int32_t reason);
  // Through the main window, which calls the page.
  void PostSkinData(int browserId);
  void FallBackToErrorPage(HWND hwnd, int browserId);

  std::atomic<HWND> m_hostWnd{nullptr};  // written on CEF's UI thread first, then on the main thread
  std::atomic<bool> m_wantShow{false};   // read also by the subclass procedure
  bool m_firstLoadStarted = false;
  bool m_firstLoadEnded = false;  // of the bar's own page
  std::atomic<bool> m_loadedOk{false};
  std::atomic<int32_t> m_browserId{-1};  // likewise
  uint64_t m_shownSince = 0;
  std::string m_lastSentSkinData;
  std::string m_clientVersion;
};
