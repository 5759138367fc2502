/*
 * Implements FrameImpl's CefFrame calls by forwarding loads, scripts and renderer messages to the
 * owning BrowserImpl, which it reads under lock_. After Invalidate on another thread, that pointer
 * is null, so these calls do nothing and GetParent returns null.
 */
#include "src/browser/frame_impl.h"

#include "include/cef_request.h"
#include "src/browser/browser_impl.h"

namespace cefimpl {

FrameImpl::FrameImpl(BrowserImpl* browser, int64 id, FrameImpl* parent, const CefString& name)
    : browser_(browser), id_(id), parent_(parent), name_(name) {}

bool FrameImpl::IsValid() {
  std::lock_guard<std::mutex> lock(lock_);
  return valid_;
}

void FrameImpl::LoadRequest(CefRefPtr<CefRequest> request) {
  // Only the request's URL is used; its method, headers and body are not.
  if (request) LoadURL(request->GetURL());
}

void FrameImpl::LoadURL(const CefString& url) {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (browser) static_cast<BrowserImpl*>(browser.get())->LoadUrlInFrame(this, url, false);
}

void FrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (browser) static_cast<BrowserImpl*>(browser.get())->ExecuteJavaScriptInFrame(this, code, script_url, start_line);
}

// Only a valid main frame reports focus; sub-frames never do.
bool FrameImpl::IsFocused() { return IsMain() && IsValid(); }

CefString FrameImpl::GetName() {
  std::lock_guard<std::mutex> lock(lock_);
  return name_;
}

CefRefPtr<CefFrame> FrameImpl::GetParent() {
  std::lock_guard<std::mutex> lock(lock_);
  return valid_ ? parent_ : nullptr;
}

CefString FrameImpl::GetURL() {
  std::lock_guard<std::mutex> lock(lock_);
  return url_;
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser() {
  std::lock_guard<std::mutex> lock(lock_);
  return browser_;
}

void FrameImpl::SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) {
  // Only non-null messages for the renderer are forwarded; anything else is dropped silently.
  if (target_process != PID_RENDERER || !message) return;
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (browser) static_cast<BrowserImpl*>(browser.get())->SendToRenderer(this, message);
}

void FrameImpl::SetURL(const CefString& url) {
  std::lock_guard<std::mutex> lock(lock_);
  url_ = url;
}

void FrameImpl::Invalidate() {
  std::lock_guard<std::mutex> lock(lock_);
  valid_ = false;
  // Clearing browser_ turns every forwarding method into a no-op from this point on.
  browser_ = nullptr;
}

}  // namespace cefimpl
