// The process-wide registry of live browsers, each with the library window that hosts it.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "include/cef_browser.h"

struct _BrowserData {
  CefRefPtr<CefBrowser> browser;
  HWND hwnd = nullptr;
};

// One per process, made on first use; entries change on CEF's UI thread, walks run on snapshots from any thread.
class browser_mgr {
 public:
  using Entries = std::vector<std::shared_ptr<_BrowserData>>;

  static browser_mgr& instance();
  static int idOf(const CefRefPtr<CefBrowser>& browser);

  void addBrowser(CefRefPtr<CefBrowser> browser, HWND hwnd);
  // CEF's UI thread. Answers the close-notify window when the registry is empty after the removal attempt (null
  // when none is set): the caller owes it close_all's notice.
  HWND removeBrowser(CefRefPtr<CefBrowser> browser);
  Entries snapshot();
  std::shared_ptr<_BrowserData> findById(int id);
  void postToAll(UINT message, WPARAM wParam, LPARAM lParam);
  void closeBrowsers(int id, bool force);
  void reloadAll();
  // The first step of close_all, under one hold of the lock: true when no browser lives (nothing is stored),
  // otherwise the window becomes the close-notify window.
  bool emptyOrSetCloseNotifyWnd(HWND hwnd);

 private:
  browser_mgr() = default;

  Entries m_entries;
  HWND m_closeNotifyWnd = nullptr;
  std::mutex m_lock;
};
