// Holding CEF's UI thread while it hides a new windowless host window, to see what the main thread does meanwhile.
#pragma once

#include <windows.h>

#include <vector>

// Holds the thread of the first host window made after construction from the moment that window is told it
// hides, for 1.5 s, with its WS_VISIBLE still set. Meanwhile that thread handles the messages other threads send
// it, as a busy thread of Windows handles sent messages before a posted show event: whoever waits for the hide
// waits the whole hold, and a later sent show of the window that did not wait is handled before the hide ends.
// Every thread of the process but the test's is hooked, since the host window comes into being on CEF's UI
// thread. Lives on the test thread, owned by the test; its hook procedure runs on the hooked threads. One at a
// time.
class NewHostHideHold {
 public:
  NewHostHideHold();
  ~NewHostHideHold();
  NewHostHideHold(const NewHostHideHold&) = delete;
  NewHostHideHold& operator=(const NewHostHideHold&) = delete;

  bool Begun() const;
  // Whether the hold has begun and ended.
  bool Over() const;

 private:
  std::vector<HHOOK> m_hooks;
};
