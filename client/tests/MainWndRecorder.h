// A hidden top-level window standing where the client's main window stands: it records the private messages
// the page bridge posts or sends to it, as texts with copies of their records, and frees the records the way
// the main window does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Windows/MainWndMessages.h"

// Lives on the test thread, which pumps it; owned by one test.
class MainWndRecorder {
 public:
  MainWndRecorder();
  ~MainWndRecorder();
  MainWndRecorder(const MainWndRecorder&) = delete;
  MainWndRecorder& operator=(const MainWndRecorder&) = delete;

  HWND hwnd() const { return m_hwnd; }
  // Each message as "NAME(wParam,lParam)", records shown in braces: "WM_FC_INVOKE(1,{1,2,3,4})".
  std::vector<std::string> Messages() const { return m_messages; }
  // The forwarded page requests, as they came.
  std::vector<JsAsynCommand> Commands() const { return m_commands; }
  void Clear() {
    m_messages.clear();
    m_commands.clear();
  }
  // Dispatches the thread's messages until `count` have come or timeoutMs passed.
  bool WaitFor(size_t count, DWORD timeoutMs = 5000);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool Record(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  std::vector<std::string> m_messages;
  std::vector<JsAsynCommand> m_commands;
};
