// Holding CEF's UI thread while it hides a new windowless host window, to see whether the main thread waits for
// that hide.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// Holds the thread of the first host window made after construction from the moment that window is told it
// hides until Release, or for at most 5 s: whoever waits for the hide waits as long. Every thread of the process
// but the test's is hooked, since the host window comes into being on CEF's UI thread. Lives on the test thread,
// owned by the test; its hook procedure runs on the hooked threads. One at a time.
class NewHostHideHold {
 public:
  NewHostHideHold();
  ~NewHostHideHold();
  NewHostHideHold(const NewHostHideHold&) = delete;
  NewHostHideHold& operator=(const NewHostHideHold&) = delete;

  // The held window, null until one was told it hides.
  HWND Window() const;
  bool Holding() const;
  void Release();

 private:
  std::vector<HHOOK> m_hooks;
};

// The view's new host window, whose hide hold holds, is hidden while the main thread (the caller) goes on:
// the caller sees the hold in progress and the view holding that window, and after the release the window hidden.
void ExpectHiddenWithoutHoldingTheMainThread(NewHostHideHold& hold, const std::function<HWND()>& viewHostWnd);
