#include "PostedOps.h"

#include <algorithm>

#include "BrowserOps.h"
#include "LibMessages.h"

PostedOps& PostedOps::instance() {
  static PostedOps ops;
  return ops;
}

void PostedOps::openWindow(HWND hwnd) {
  std::lock_guard<std::mutex> hold(m_lock);
  // A going window that no longer exists can take no post: its record has done its work.
  for (auto it = m_windows.begin(); it != m_windows.end();) {
    if (it->second.going && !IsWindow(it->first))
      it = m_windows.erase(it);
    else
      ++it;
  }
  m_windows[hwnd].going = false;
}

void PostedOps::closeWindow(HWND hwnd) {
  std::vector<std::pair<int, LPARAM>> queued;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_windows.find(hwnd);
    if (found == m_windows.end()) return;
    found->second.going = true;
    queued.swap(found->second.copies);
  }
  // Outside the lock: clearing a copied argument may call into its object.
  for (const auto& [op, copy] : queued) FreeAsyncOpData(op, copy);
}

PostedOps::Post PostedOps::post(HWND hwnd, WPARAM wParam, int op, LPARAM copy) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_windows.find(hwnd);
  if (found != m_windows.end() && found->second.going) return Post::kWindowGoing;
  if (!PostMessageW(hwnd, QvCefSdk::g_msgAsyncBrowserOp, wParam, copy)) return Post::kFailed;
  if (found != m_windows.end() && OwnsAsyncOpCopy(op, copy)) found->second.copies.emplace_back(op, copy);
  return Post::kPosted;
}

bool PostedOps::take(HWND hwnd, int op, LPARAM copy) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_windows.find(hwnd);
  // A window the library has not opened (its browser not made yet) runs what reaches it, as it always did.
  if (found == m_windows.end()) return true;
  if (found->second.going) return false;
  auto& copies = found->second.copies;
  auto posted = std::find(copies.begin(), copies.end(), std::make_pair(op, copy));
  if (posted != copies.end()) copies.erase(posted);
  return true;
}
