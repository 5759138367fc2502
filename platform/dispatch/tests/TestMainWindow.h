// A stand-in of the client's main window for the module's tests.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QV_DispatchMessages.h"

// A message-only window on a thread of its own. It records every main-window message it gets, with copies
// of the records, and frees the records the way the main window does. Public operations from any thread.
class TestMainWindow {
 public:
  struct Received {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool wasSent = false;
    dispatch::GameEvent game;
    dispatch::QueryInterfaceReply query;
    std::optional<std::string> firstText;   // wParam text of WM_SSGAMERUN_REQUEST and WM_CHECK_BROWSER_READY
    std::optional<std::string> secondText;  // lParam text of WM_SSGAMERUN_REQUEST
  };
  using SentHandler = std::function<LRESULT(const Received&)>;

  TestMainWindow();
  ~TestMainWindow();

  HWND Handle() const { return window_; }
  DWORD ThreadId() const { return threadId_; }

  // The answer to sent messages; runs on the window's thread. By default they answer 0.
  void OnSent(SentHandler handler);
  // Runs on the window's thread, through a posted message.
  void RunOnWindowThread(std::function<void()> work);

  bool WaitForMessages(size_t count, DWORD timeoutMs);
  std::vector<Received> Messages();
  void Destroy();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Run(HANDLE ready);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
  SentHandler sentHandler_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> stop_{false};  // ends the window's thread without a message
  std::thread thread_;
};
