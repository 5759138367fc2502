// The browser-process CefFrame: a main frame, or a sub-frame made by an <iframe> of its parent's document.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "include/cef_frame.h"
#include "include/cef_v8.h"
#include "src/browser/fetcher.h"
#include "src/browser/html_document.h"

namespace cefimpl {

class BrowserImpl;
class ResourceLoader;

// Its CefFrame methods may be called on any thread; the load state is the UI thread's. Owned by references
// (its browser holds the main frame and each parent its children).
class FrameImpl : public CefFrame {
 public:
  FrameImpl(BrowserImpl* browser, int64 id, FrameImpl* parent, const CefString& name);

  bool IsValid() override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) override;
  bool IsMain() override { return parent_ == nullptr; }
  bool IsFocused() override;
  CefString GetName() override;
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) override;

  void SetURL(const CefString& url);
  // The frame goes (its parent's document went, or its browser closed).
  void Invalidate();
  FrameImpl* parent() const { return parent_; }
  BrowserImpl* browser_on_ui() const { return browser_; }

  // The UI thread's state of the frame's document and its load.
  struct Load {
    int64 navigation = 0;  // id of the navigation in progress, 0 when none
    std::shared_ptr<ResourceLoader> loader;
    std::wstring url;  // the URL being loaded
    uint32 transition = 0;
    bool committed = false;      // the document of `navigation` is in
    bool context_ready = false;  // the renderer has run its scripts
    bool loading = false;        // from the start to OnLoadEnd
    int http_status = 0;
    int scripts_pending = 0;
    int kind = 0;  // BrowserImpl::NavigationKind
    int history_index = -1;
    std::vector<ScriptElement> scripts;  // with the code of fetched external scripts
    std::vector<bool> script_ok;
    std::vector<std::shared_ptr<ResourceLoader>> script_loaders;
  } load;
  std::shared_ptr<HtmlDocument> document;      // null until the first commit
  std::vector<CefRefPtr<FrameImpl>> children;  // by iframe index of `document`

 private:
  std::mutex lock_;  // guards url_, name_, valid_, browser_ for the other threads
  BrowserImpl* browser_;
  const int64 id_;
  FrameImpl* const parent_;
  CefString name_;
  CefString url_;
  bool valid_ = true;
  IMPLEMENT_REFCOUNTING(FrameImpl);
};

}  // namespace cefimpl
