// A window of the test thread that stands where a library window hosting a browser stands: the library's
// sync_op_browser sends its browser operations here, and the window records the page-function calls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct PageCall {
  int browserId = 0;
  std::string function;           // UTF-8
  std::vector<std::string> args;  // each argument's VariantText
  bool nullArgs = false;          // the block's argument pointer was null
};

// Lives on the test thread, which must pump while calls are sent to it; owned by one test.
class PageCallRecorder {
 public:
  // A child of parent when given, else a hidden top-level window.
  explicit PageCallRecorder(HWND parent = nullptr);
  ~PageCallRecorder();
  PageCallRecorder(const PageCallRecorder&) = delete;
  PageCallRecorder& operator=(const PageCallRecorder&) = delete;

  HWND hwnd() const { return m_hwnd; }
  std::vector<PageCall> Calls() const { return m_calls; }
  // Off: calls are counted with their function only, for long runs.
  bool recordArgs = true;
  // Runs inside each recorded operation, on the window's thread, while the sender waits.
  std::function<void()> duringCall;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  std::vector<PageCall> m_calls;
};
