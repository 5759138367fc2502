// The client's table of live browsers: browser id -> the library window hosting it and that window's top-level
// window. Every call of a page function from the client goes through it.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <string>
#include <vector>

#include "SimpleLock.h"

// One per process, made on first use from any thread and destroyed at exit. Entries are added on CEF's UI
// thread as soon as the library reports a browser, before its page can ask anything, and removed on the main
// thread; look-ups come from the main thread, CEF's UI thread and the dispatch module's threads.
// The lock is held for the look-up only, never while a browser operation runs.
class CWebMgr {
 public:
  static CWebMgr& Instance();

  CWebMgr(const CWebMgr&) = delete;
  CWebMgr& operator=(const CWebMgr&) = delete;

  // An entry already under that id is replaced.
  void AddBrowser(int browserId, HWND browserWnd);
  void RemoveBrowser(int browserId);
  bool HasBrowser(int browserId);
  // Null when the id is absent.
  HWND GetTopWnd(int browserId);

  // The main window's web control marks its browser here; requests that reach other programs are taken
  // only from it. Removing that browser clears the mark.
  void SetMainBrowser(int browserId);
  bool IsMainBrowser(int browserId);

  // Texts are narrow texts in the ANSI code page. The argument array stays the caller's, who clears it after
  // the call returns.
  void SendJsCommand(HWND browserWnd, int browserId, const std::string& function, const std::string& argument);
  void SendJsCommand2(int browserId, const std::string& function, std::vector<VARIANT>& args);
  void SendJsCommandToWnd(HWND browserWnd, int browserId, const std::string& function, std::vector<VARIANT>& args);

 private:
  struct Entry {
    HWND browserWnd = nullptr;
    HWND topWnd = nullptr;
  };

  CWebMgr() = default;

  CSimpleLock m_lock;
  std::map<int, Entry> m_browsers;
  int m_mainBrowserId = -1;
  bool m_hasMainBrowser = false;
};
