// The renderer-side CefBrowser and CefFrame.
#pragma once

#include <map>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_v8.h"

namespace cefimpl {

class RendererProcess;
class RendererBrowser;

// Lives on the renderer thread; owned by references (its browser keeps one while the frame exists).
class RendererFrame : public CefFrame {
 public:
  // parent_id is -1 for a main frame. The process and browser are held as raw pointers and are not
  // kept alive by the frame.
  RendererFrame(RendererProcess* process, RendererBrowser* browser, int64 id, int64 parent_id, bool is_main);

  bool IsValid() override { return valid_; }
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) override;
  bool IsMain() override { return is_main_; }
  bool IsFocused() override;
  CefString GetName() override { return name_; }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;
  void SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) override;

  // Called when a new document arrives, before the engine makes its context.
  void SetDocument(const CefString& url, const CefString& name) { url_ = url, name_ = name; }
  // Cannot be undone: valid_ never becomes true again, and GetBrowser and GetParent return null
  // afterwards.
  void Detach() { valid_ = false, browser_ = nullptr; }
  // Set by RendererProcess once the engine has a context for the current document and cleared when
  // it is released; it gates GetV8Context, ExecuteJavaScript and key and mouse dispatch.
  bool has_context = false;

 private:
  RendererProcess* process_;
  RendererBrowser* browser_;  // null once detached
  int64 id_;
  int64 parent_id_;
  bool is_main_;
  bool valid_ = true;
  CefString url_;
  CefString name_;
  IMPLEMENT_REFCOUNTING(RendererFrame);
};

// Lives on the renderer thread; owned by references (the renderer process keeps one until it is destroyed).
class RendererBrowser : public CefBrowser {
 public:
  RendererBrowser(RendererProcess* process, int id, bool is_popup);

  // These browser-control calls are stubs here: no host, no history, never loading, and the
  // navigation calls do nothing.
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return is_popup_; }
  // True only while the main frame has a live context.
  bool HasDocument() override { return main_frame_ && main_frame_->has_context; }
  CefRefPtr<CefFrame> GetMainFrame() override { return main_frame_; }
  // The main frame is reported as focused whichever frame last received input.
  CefRefPtr<CefFrame> GetFocusedFrame() override { return main_frame_; }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

  // The frame of `id`, made when first named by the browser process.
  CefRefPtr<RendererFrame> EnsureFrame(int64 id, int64 parent_id, bool is_main);
  // Null when the id is unknown.
  CefRefPtr<RendererFrame> FindFrame(int64 id);
  // Detaches and forgets the frame, clearing main_frame_ if it was the main one; unknown ids are
  // ignored.
  void RemoveFrame(int64 id);
  std::vector<CefRefPtr<RendererFrame>> Frames();
  // Detaches and drops all frames; RendererProcess releases their contexts before calling this.
  void Destroy();
  bool destroyed() const { return destroyed_; }

 private:
  RendererProcess* process_;
  int id_;
  bool is_popup_;
  // Set by Destroy and never cleared.
  bool destroyed_ = false;
  // Ordered by id, which fixes the order of GetFrameIdentifiers, GetFrameNames and name lookups.
  std::map<int64, CefRefPtr<RendererFrame>> frames_;
  // Also held in frames_; null after the main frame is removed or the browser destroyed.
  CefRefPtr<RendererFrame> main_frame_;
  IMPLEMENT_REFCOUNTING(RendererBrowser);
};

}  // namespace cefimpl
