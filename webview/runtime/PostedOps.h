// The asynchronous operations posted to each library browser window and not run yet, with their data copies, so
// that a window whose browser goes frees them instead of leaving them in a queue that its end drops.
#pragma once

#include <windows.h>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// One per process, made on first use; any thread, under its own lock.
class PostedOps {
 public:
  enum class Post { kPosted, kFailed, kWindowGoing };

  static PostedOps& instance();

  // CEF's UI thread, once the window's browser exists: posts to the window are recorded from then on.
  void openWindow(HWND hwnd);
  // CEF's UI thread, as the window's browser goes: the copies still queued are freed, and from then on the window
  // takes no post and runs none of the operations still queued.
  void closeWindow(HWND hwnd);
  // Posts the operation with its copy (the caller's to free unless posted).
  Post post(HWND hwnd, WPARAM wParam, int op, LPARAM copy);
  // On the window's thread as it receives a posted operation: false when the operation must not run, its copy
  // having been freed when the window began to go.
  bool take(HWND hwnd, int op, LPARAM copy);

 private:
  struct Window {
    bool going = false;
    std::vector<std::pair<int, LPARAM>> copies;  // (operation, copy) posted and not taken yet
  };

  PostedOps() = default;

  std::unordered_map<HWND, Window> m_windows;
  std::mutex m_lock;
};
