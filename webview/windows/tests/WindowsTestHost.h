// What the end-to-end tests of the web windows share: the process's host objects, the threads the library calls
// on, the browser behind an id, and a host window to put child web windows in.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "HostEventRecorder.h"
#include "IQvCef.h"
#include "include/cef_browser.h"

// The host application object given to __init_ex; its popup sink is the test's to set.
class TestApp : public QvCefSdk::IQvBrowserAppEvent {
 public:
  QvCefSdk::IQvBrowserEvent* GetPopupEventSink() override { return popupSink.load(); }
  std::atomic<QvCefSdk::IQvBrowserEvent*> popupSink{nullptr};
};
TestApp& App();

// The host application's popup sink for one test: set while this lives; at its end the popup it heard of is closed
// and the sink taken back, however the test ended. Lives on the test's thread; owned by the test.
class PopupSinkForTest {
 public:
  explicit PopupSinkForTest(HostEventRecorder& sink) : m_sink(sink) { App().popupSink = &sink; }
  ~PopupSinkForTest() {
    App().popupSink = nullptr;  // first, so that no popup asked for from here on takes the sink
    CloseWhatOpened(m_sink);
  }
  PopupSinkForTest(const PopupSinkForTest&) = delete;
  PopupSinkForTest& operator=(const PopupSinkForTest&) = delete;

 private:
  HostEventRecorder& m_sink;
};

// The transparent colour of the windowless host windows, set before the first of them.
constexpr unsigned kOsrTransparentColor = 0x123456;

// The library's main thread is the test's own thread; CEF's UI thread is its own.
DWORD MainThreadId();
DWORD UiThreadId();

// Every task posted to CEF's UI thread before the call has run when it returns.
void FlushUiThread();
// CEF's UI thread busy in a task of its own, posted at the hold's start, until the hold ends (10 s at most). Made and
// ended on the test's thread.
class UiThreadHold {
 public:
  UiThreadHold();
  ~UiThreadHold();
  UiThreadHold(const UiThreadHold&) = delete;
  UiThreadHold& operator=(const UiThreadHold&) = delete;

 private:
  HANDLE m_end;
};
// Every task posted to the library's main thread (this one) before the call has run when it answers true; false
// when that took more than 5 s.
bool FlushMainThread();

// The live browser with that id, from the library's registry; empty when there is none.
CefRefPtr<CefBrowser> BrowserOf(int browserId);
// How many live browsers the library's registry files under that library window, the one that hosts them.
int BrowsersFiledUnder(HWND window);

// A visible top-level window of the test thread that records the drag messages it receives (WM_NCLBUTTONDOWN
// with HTCAPTION, not passed on, so no move loop starts in a test).
class HostWindow {
 public:
  HostWindow(int x, int y, int width, int height);
  ~HostWindow();
  HWND hwnd() const { return m_hwnd; }
  int DragCount() const;
  POINT LastDragPoint() const;

 private:
  HWND m_hwnd;
};

// Drag messages that reach a library window (WM_NCLBUTTONDOWN with HTCAPTION), counted by a subclass that the
// test puts in front of the library's, as a host may; they are not passed on, so no move loop starts.
class DragTap {
 public:
  explicit DragTap(HWND hwnd);
  ~DragTap();
  int Drags() const { return m_drags; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND m_hwnd;
  WNDPROC m_previous = nullptr;
  std::atomic<int> m_drags{0};
};

// The first window that `match` accepts among the children (any depth) of `parent`, or among the top-level
// windows without a parent; null when none.
HWND FindWindowWhere(HWND parent, const std::function<bool(HWND)>& match);
