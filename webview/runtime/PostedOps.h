// The asynchronous operations posted to each library browser window and not taken yet, with their data copies, so
// that every copy is freed once: on the window's own thread by the message that takes it or at the window's end, or
// on the library's main thread for a window that went without the library seeing its end.
// A library browser window holds one browser in its life: the child web window and the windowless host window are
// made for theirs, and CEF makes a popup's or the developer tools' top window for its own.
#pragma once

#include <windows.h>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// One per process, made on first use and kept for the life of the process; any thread, under its own lock.
class PostedOps {
 public:
  enum class Post { kPosted, kFailed, kWindowGoing };

  static PostedOps& instance();

  // As the library makes a browser window, takes one over or gives one a browser: posts to it are recorded from
  // then on. The child web window and the windowless host window are opened twice: as they are made, and again as
  // their browser comes (OnAfterCreated); a popup's top window only then. A record opened again keeps the copies it
  // holds, since their messages may still be queued. So does one whose handle the system hands out anew before the
  // library saw the earlier window go: that window's copies are then freed at the end of the new one.
  void openWindow(HWND hwnd);
  // CEF's UI thread, as the window's browser goes: the window takes no more posts and runs none of the operations
  // still queued; their copies stay recorded until their messages arrive or the window ends.
  void endBrowser(HWND hwnd);
  // On the window's thread, once no operation message reaches the library any more (the window is being
  // destroyed, or the library lets go of it): the copies still recorded are freed, and the window takes no post.
  void closeWindow(HWND hwnd);
  // Posts the operation with its copy (the caller's to free unless posted).
  Post post(HWND hwnd, WPARAM wParam, int op, LPARAM copy);
  // On the window's thread as it receives a posted operation, whose copy the caller frees after: whether the
  // operation may run, which it may until the window's browser has gone.
  bool take(HWND hwnd, int op, LPARAM copy);

 private:
  struct Window {
    bool open = true;  // until its browser or the window goes: takes posts and runs what reaches it
    std::unordered_map<LPARAM, int> copies;  // copy to its operation: posted and not taken yet
  };
  using Copies = std::vector<std::pair<int, LPARAM>>;

  PostedOps() = default;
  // Under the lock: the records of windows that went without the library seeing their end, with the copies they
  // still hold. Their threads may be gone, so the copies are freed on the library's main thread.
  Copies EraseGoneWindows();
  static void AppendCopies(const Window& window, Copies& copies);
  static void Free(const Copies& copies);

  std::unordered_map<HWND, Window> m_windows;
  std::mutex m_lock;
};
