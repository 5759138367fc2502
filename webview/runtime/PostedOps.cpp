#include "PostedOps.h"

#include "BrowserOps.h"
#include "LibMessages.h"
#include "PumpTasks.h"

PostedOps& PostedOps::instance() {
  static PostedOps* ops = new PostedOps;  // never freed: CEF's threads may outlive exit's clean-up
  return *ops;
}

void PostedOps::openWindow(HWND hwnd) {
  Copies gone;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    gone = EraseGoneWindows();
    // Made open if new; one opened again keeps its copies.
    m_windows[hwnd].open = true;
  }
  if (!gone.empty()) QvCefSdk::PostClosureToPump(base::BindOnce(&PostedOps::Free, std::move(gone)));
}

void PostedOps::endBrowser(HWND hwnd) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_windows.find(hwnd);
  if (found != m_windows.end()) found->second.open = false;
}

void PostedOps::closeWindow(HWND hwnd) {
  Copies queued;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_windows.find(hwnd);
    if (found == m_windows.end()) return;
    // Kept until the handle is gone or reused, so a post that comes meanwhile is refused, not lost.
    found->second.open = false;
    AppendCopies(found->second, queued);
    found->second.copies.clear();
  }
  Free(queued);
}

PostedOps::Post PostedOps::post(HWND hwnd, WPARAM wParam, int op, LPARAM copy) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_windows.find(hwnd);
  if (found != m_windows.end() && !found->second.open) return Post::kWindowGoing;
  if (!PostMessageW(hwnd, QvCefSdk::g_msgAsyncBrowserOp, wParam, copy)) return Post::kFailed;
  if (found != m_windows.end() && OwnsAsyncOpCopy(op, copy)) found->second.copies.emplace(copy, op);
  return Post::kPosted;
}

bool PostedOps::take(HWND hwnd, int op, LPARAM copy) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_windows.find(hwnd);
  // A window the library has not opened runs what reaches it, as it always did.
  if (found == m_windows.end()) return true;
  // A copy posted before the window was opened is in no record: it belongs to its message alone.
  if (OwnsAsyncOpCopy(op, copy)) found->second.copies.erase(copy);
  return found->second.open;
}

PostedOps::Copies PostedOps::EraseGoneWindows() {
  Copies left;
  for (auto it = m_windows.begin(); it != m_windows.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    AppendCopies(it->second, left);
    it = m_windows.erase(it);
  }
  return left;
}

void PostedOps::AppendCopies(const Window& window, Copies& copies) {
  for (const auto& [copy, op] : window.copies) copies.emplace_back(op, copy);
}

void PostedOps::Free(const Copies& copies) {
  // Outside the lock: clearing a copied argument may call into its object.
  for (const auto& [op, copy] : copies) FreeAsyncOpData(op, copy);
}
