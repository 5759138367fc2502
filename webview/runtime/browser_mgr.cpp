/*
 * Keeps a mutex-guarded list of shared entries, each pairing a browser with its host window.
 * Readers copy the list under the lock through snapshot and then walk the copy without it, so no
 * CEF or Win32 call runs while the mutex is held. emptyOrSetCloseNotifyWnd stores a window only
 * while browsers live. removeBrowser hands that window back once the list is empty, for
 * close_all's notice.
 */
#include "browser_mgr.h"

#include <algorithm>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "QvLog.h"

browser_mgr& browser_mgr::instance() {
  static browser_mgr registry;
  return registry;
}

int browser_mgr::idOf(const CefRefPtr<CefBrowser>& browser) { return browser ? browser->GetIdentifier() : -1; }

void browser_mgr::addBrowser(CefRefPtr<CefBrowser> browser, HWND hwnd) {
  auto entry = std::make_shared<_BrowserData>();
  entry->browser = browser;
  entry->hwnd = hwnd;
  std::lock_guard<std::mutex> hold(m_lock);
  m_entries.push_back(std::move(entry));
}

HWND browser_mgr::removeBrowser(CefRefPtr<CefBrowser> browser) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const std::shared_ptr<_BrowserData>& entry) {
    return entry->browser && browser && entry->browser->IsSame(browser);
  });
  if (found != m_entries.end()) m_entries.erase(found);
  // The window is answered whenever the list is empty after the attempt, even when this browser
  // was not found in it.
  return m_entries.empty() ? m_closeNotifyWnd : nullptr;
}

browser_mgr::Entries browser_mgr::snapshot() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries;
}

std::shared_ptr<_BrowserData> browser_mgr::findById(int id) {
  for (const auto& entry : snapshot()) {
    if (entry->browser && entry->browser->GetIdentifier() == id) return entry;
  }
  // A miss answers a fresh empty entry rather than null, so callers can read its fields without a
  // check: both browser and hwnd are null.
  return std::make_shared<_BrowserData>();
}

void browser_mgr::postToAll(UINT message, WPARAM wParam, LPARAM lParam) {
  for (const auto& entry : snapshot()) {
    // Destroyed windows are skipped. Posting returns at once, so no window procedure runs on the
    // calling thread.
    if (IsWindow(entry->hwnd)) PostMessageW(entry->hwnd, message, wParam, lParam);
  }
}

bool browser_mgr::emptyOrSetCloseNotifyWnd(HWND hwnd) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_entries.empty()) return true;
  m_closeNotifyWnd = hwnd;
  return false;
}

void browser_mgr::closeBrowsers(int id, bool force) {
  if (!CefCurrentlyOn(TID_UI)) {
    // Called off CEF's UI thread, the call reposts itself there with the same arguments. The
    // registry lives as long as the process, so no reference is bound.
    CefPostTask(TID_UI, base::BindOnce(&browser_mgr::closeBrowsers, base::Unretained(this), id, force));
    return;
  }
  for (const auto& entry : snapshot()) {
    if (!entry->browser) continue;
    // A negative id closes every browser. Otherwise only the matching one closes: id 3 skips
    // browsers 1 and 2.
    if (id >= 0 && entry->browser->GetIdentifier() != id) continue;
    entry->browser->GetHost()->CloseBrowser(force);
  }
}

void browser_mgr::reloadAll() {
  Entries entries = snapshot();
  QVLOG("reloadAll,size:%d", static_cast<int>(entries.size()));
  for (const auto& entry : entries) {
    if (entry->browser) entry->browser->Reload();
  }
}
