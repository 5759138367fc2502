// The developer tools of a browser: a real top-level window described by the caller's window info (its window
// name is the title), showing which page it inspects. Nothing can be inspected in it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/cef_win.h"

namespace cefimpl {

class BrowserImpl;

struct DevToolsWindowInfo {
  HWND window;
  std::wstring title;
  int browser_id;
};

// Lives on the UI thread; owned by its browser. Closing the window tells the browser.
class DevToolsWindow {
 public:
  static std::unique_ptr<DevToolsWindow> Create(BrowserImpl* browser, const CefWindowInfo& info,
                                                const std::wstring& url);
  ~DevToolsWindow();
  void Activate();
  HWND window() const { return hwnd_; }

 private:
  DevToolsWindow(BrowserImpl* browser, const std::wstring& url) : browser_(browser), url_(url) {}
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  BrowserImpl* browser_;
  std::wstring url_;
  HWND hwnd_ = nullptr;
};

// Any thread: the developer-tools windows open now.
std::vector<DevToolsWindowInfo> OpenDevToolsWindows();

}  // namespace cefimpl
