/*
 * Implements the renderer-side frame and browser objects that handlers and the engine see.
 * RendererBrowser holds its frames in a map keyed by frame id and tracks the main frame.
 * RendererFrame forwards navigation, script execution and messages to the RendererProcess, and
 * after Detach it reports itself invalid and drops these calls.
 */
#include "src/renderer/renderer_objects.h"

#include "include/cef_request.h"
#include "src/renderer/renderer_process.h"

namespace cefimpl {

RendererFrame::RendererFrame(RendererProcess* process, RendererBrowser* browser, int64 id, int64 parent_id,
                             bool is_main)
    : process_(process), browser_(browser), id_(id), parent_id_(parent_id), is_main_(is_main) {}

void RendererFrame::LoadRequest(CefRefPtr<CefRequest> request) {
  // Only the request's URL is used.
  if (request) LoadURL(request->GetURL());
}

void RendererFrame::LoadURL(const CefString& url) {
  if (valid_) process_->Navigate(this, url);
}

void RendererFrame::ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) {
  // Dropped silently when the frame has no context for its current document.
  if (valid_ && has_context) process_->engine()->ExecuteJavaScript(this, code, script_url, start_line);
}

// The main frame counts as focused while it is valid, and subframes never do.
bool RendererFrame::IsFocused() { return valid_ && is_main_; }

CefRefPtr<CefFrame> RendererFrame::GetParent() {
  // Main frames carry parent id -1 and a detached frame has no browser, so both cases yield null.
  return browser_ && parent_id_ >= 0 ? browser_->FindFrame(parent_id_).get() : nullptr;
}

CefRefPtr<CefBrowser> RendererFrame::GetBrowser() { return browser_; }

CefRefPtr<CefV8Context> RendererFrame::GetV8Context() {
  return valid_ && has_context ? process_->engine()->GetContext(this) : nullptr;
}

void RendererFrame::SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) {
  // Only messages for the browser process are sent; the name and argument list are copied into the
  // IPC message together with this frame's browser and frame ids.
  if (!valid_ || !browser_ || target_process != PID_BROWSER || !message) return;
  ipc::ProcessMessage m;
  m.browser_id = browser_->GetIdentifier();
  m.frame_id = id_;
  m.name = message->GetName();
  m.arguments = message->GetArgumentList();
  process_->Send(ipc::EncodeProcessMessage(m, ipc::MessageType::kProcessMessageToBrowser));
}

RendererBrowser::RendererBrowser(RendererProcess* process, int id, bool is_popup)
    : process_(process), id_(id), is_popup_(is_popup) {}

CefRefPtr<CefFrame> RendererBrowser::GetFrame(int64 identifier) { return FindFrame(identifier).get(); }

CefRefPtr<CefFrame> RendererBrowser::GetFrame(const CefString& name) {
  // Scans frames in ascending id order and returns the first name match.
  for (auto& f : frames_)
    if (f.second->GetName() == name) return f.second.get();
  return nullptr;
}

void RendererBrowser::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  for (auto& f : frames_) identifiers.push_back(f.first);
}

void RendererBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  for (auto& f : frames_) names.push_back(f.second->GetName());
}

CefRefPtr<RendererFrame> RendererBrowser::EnsureFrame(int64 id, int64 parent_id, bool is_main) {
  auto it = frames_.find(id);
  // An existing frame is returned as it is, and the parent id and main flag passed now are
  // ignored.
  if (it != frames_.end()) return it->second;
  CefRefPtr<RendererFrame> frame = new RendererFrame(process_, this, id, parent_id, is_main);
  frames_[id] = frame;
  if (is_main) main_frame_ = frame;
  return frame;
}

CefRefPtr<RendererFrame> RendererBrowser::FindFrame(int64 id) {
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

void RendererBrowser::RemoveFrame(int64 id) {
  auto it = frames_.find(id);
  if (it == frames_.end()) return;
  // Detaching before erasing means references held elsewhere see the frame as invalid once it
  // leaves the map.
  it->second->Detach();
  if (main_frame_ == it->second) main_frame_ = nullptr;
  frames_.erase(it);
}

// Returns a copy, so callers can release contexts or remove frames while walking it.
std::vector<CefRefPtr<RendererFrame>> RendererBrowser::Frames() {
  std::vector<CefRefPtr<RendererFrame>> out;
  for (auto& f : frames_) out.push_back(f.second);
  return out;
}

// Detaches every frame so that references held by handlers report invalid, then drops them all.
void RendererBrowser::Destroy() {
  destroyed_ = true;
  for (auto& f : frames_) f.second->Detach();
  frames_.clear();
  main_frame_ = nullptr;
}

}  // namespace cefimpl
