// BrowserImpl: navigation, loading and the renderer's messages.
#include <algorithm>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_impl.h"
#include "src/browser/browser_process.h"
#include "src/browser/request_impl.h"
#include "src/browser/resource_loader.h"
#include "src/common/url_util.h"
#include "src/common/values_impl.h"

namespace cefimpl {
namespace {

// Codes not listed here are named "ERR_FAILED", so the name shown can differ from the numeric code
// that is reported.
const wchar_t* ErrorName(int error) {
  switch (error) {
    case ERR_FAILED:
      return L"ERR_FAILED";
    case ERR_ABORTED:
      return L"ERR_ABORTED";
    case ERR_FILE_NOT_FOUND:
      return L"ERR_FILE_NOT_FOUND";
    case ERR_TIMED_OUT:
      return L"ERR_TIMED_OUT";
    case ERR_ACCESS_DENIED:
      return L"ERR_ACCESS_DENIED";
    case ERR_CONNECTION_RESET:
      return L"ERR_CONNECTION_RESET";
    case ERR_CONNECTION_REFUSED:
      return L"ERR_CONNECTION_REFUSED";
    case ERR_NAME_NOT_RESOLVED:
      return L"ERR_NAME_NOT_RESOLVED";
    case ERR_CONNECTION_TIMED_OUT:
      return L"ERR_CONNECTION_TIMED_OUT";
    case ERR_INVALID_URL:
      return L"ERR_INVALID_URL";
    case ERR_UNKNOWN_URL_SCHEME:
      return L"ERR_UNKNOWN_URL_SCHEME";
    case ERR_TOO_MANY_REDIRECTS:
      return L"ERR_TOO_MANY_REDIRECTS";
    case ERR_EMPTY_RESPONSE:
      return L"ERR_EMPTY_RESPONSE";
    default:
      return L"ERR_FAILED";
  }
}

// A document of plain text shown in the frame (error pages, the page of a renderer that ended).
std::shared_ptr<HtmlDocument> TextDocument(const std::vector<std::wstring>& lines, COLORREF background) {
  // Each line is followed by a break run, so three lines produce six runs.
  auto doc = std::make_shared<HtmlDocument>();
  doc->background = background;
  for (const auto& line : lines) {
    ContentRun text;
    text.text = line;
    doc->runs.push_back(text);
    ContentRun br;
    br.kind = ContentRun::kBreak;
    doc->runs.push_back(br);
  }
  return doc;
}

// An empty MIME type counts as text. Any other non-text type commits an empty document.
bool IsTextMime(const std::wstring& mime) {
  return mime.empty() || mime.find(L"text/") == 0 || mime == L"application/xhtml+xml";
}

// Each helper returns null when there is no client, so callers need only one null check.
CefRefPtr<CefLoadHandler> LoadHandlerOf(CefRefPtr<CefClient> client) {
  return client ? client->GetLoadHandler() : nullptr;
}
CefRefPtr<CefDisplayHandler> DisplayHandlerOf(CefRefPtr<CefClient> client) {
  return client ? client->GetDisplayHandler() : nullptr;
}
CefRefPtr<CefRequestHandler> RequestHandlerOf(CefRefPtr<CefClient> client) {
  return client ? client->GetRequestHandler() : nullptr;
}

// window.open features: "left=10,top=20,width=400,height=300".
CefPopupFeatures ParseFeatures(const std::wstring& features) {
  // isPopup is set for any non-empty string, even one with no recognised key.
  CefPopupFeatures f;
  f.isPopup = !features.empty();
  size_t pos = 0;
  // Items are split on commas, spaces are stripped from the key, and items without '=' are
  // skipped. _wtoi gives 0 for text that is not a number. Example: "left=10, width=400" sets x to
  // 10 and width to 400. A trailing comma ends the loop because pos reaches the end.
  while (pos < features.size()) {
    size_t comma = features.find(L',', pos);
    std::wstring item = features.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
    size_t eq = item.find(L'=');
    if (eq != std::wstring::npos) {
      std::wstring key = item.substr(0, eq);
      key.erase(std::remove(key.begin(), key.end(), L' '), key.end());
      int value = _wtoi(item.c_str() + eq + 1);
      if (key == L"left" || key == L"screenX") f.x = value, f.xSet = 1;
      if (key == L"top" || key == L"screenY") f.y = value, f.ySet = 1;
      if (key == L"width") f.width = value, f.widthSet = 1;
      if (key == L"height") f.height = value, f.heightSet = 1;
    }
    if (comma == std::wstring::npos) break;
    pos = comma + 1;
  }
  return f;
}

}  // namespace

// Resolves the URL against the frame's current URL, or just canonicalises it when the frame has
// none yet. If resolving yields nothing, the raw text goes to Navigate, which then reports
// ERR_INVALID_URL. Posting keeps the browser alive through the bound reference.
void BrowserImpl::LoadUrlInFrame(CefRefPtr<FrameImpl> frame, const CefString& url, bool user_gesture) {
  CefRefPtr<BrowserImpl> keep(this);
  std::wstring target = url.ToWString();
  auto run = [this, frame, target, user_gesture] {
    std::wstring base = frame->GetURL().ToWString();
    std::wstring resolved = base.empty() ? CanonicalUrl(target) : ResolveUrl(base, target);
    Navigate(frame, resolved.empty() ? target : resolved, NavigationKind::kNew, -1, TT_EXPLICIT, user_gesture, L"");
  };
  if (CefCurrentlyOn(TID_UI))
    run();
  else
    CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<BrowserImpl>, decltype(run) r) { r(); }, keep, run));
}

// The arguments are copied at call time. The message is silently dropped if, when the task runs,
// the renderer is gone or the frame was invalidated.
void BrowserImpl::SendToRenderer(CefRefPtr<FrameImpl> frame, CefRefPtr<CefProcessMessage> message) {
  ipc::ProcessMessage m;
  m.browser_id = id_, m.frame_id = frame->GetIdentifier(), m.name = message->GetName();
  m.arguments = message->GetArgumentList()->Copy();  // what the sender changes later does not travel
  CefRefPtr<BrowserImpl> keep(this);
  auto run = [this, frame, m] {
    if (renderer_alive_ && frame->IsValid())
      renderer_->Send(ipc::EncodeProcessMessage(m, ipc::MessageType::kProcessMessageToRenderer));
  };
  if (CefCurrentlyOn(TID_UI))
    run();
  else
    CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<BrowserImpl>, decltype(run) r) { r(); }, keep, run));
}

// Sends the code as is, with no result or ack. It is dropped, like SendToRenderer, if the renderer
// or the frame is gone when the task runs.
void BrowserImpl::ExecuteJavaScriptInFrame(CefRefPtr<FrameImpl> frame, const CefString& code, const CefString& url,
                                           int line) {
  ipc::ExecuteJavaScript m;
  m.browser_id = id_, m.frame_id = frame->GetIdentifier(), m.code = code, m.script_url = url, m.start_line = line;
  CefRefPtr<BrowserImpl> keep(this);
  auto run = [this, frame, m] {
    if (renderer_alive_ && frame->IsValid()) renderer_->Send(ipc::Encode(m));
  };
  if (CefCurrentlyOn(TID_UI))
    run();
  else
    CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<BrowserImpl>, decltype(run) r) { r(); }, keep, run));
}

// The order matters. First come validity checks, then URL parsing, then javascript: handling, then
// OnBeforeBrowse, which may cancel and is reported as ERR_ABORTED. Only then is the old load
// aborted, the renderer started if needed and a new navigation id assigned. The loader callbacks
// carry that id, so replies for a replaced navigation are ignored.
void BrowserImpl::Navigate(CefRefPtr<FrameImpl> frame, const std::wstring& url, NavigationKind kind, int history_index,
                           uint32 transition, bool user_gesture, const std::wstring& referrer) {
  if (close_state_ != CloseState::kOpen || !frame || !frame->IsValid()) return;
  Url parsed;
  if (!ParseUrl(url, &parsed)) {
    NotifyLoadError(frame, ERR_INVALID_URL, url);
    return;
  }
  if (parsed.scheme == L"javascript") {
    // javascript: URLs run their percent-decoded body in the frame, with no request, no
    // OnBeforeBrowse and no load events.
    ExecuteJavaScriptInFrame(frame, PercentDecode(parsed.opaque), CefString(), 1);
    return;
  }
  std::wstring target = SerializeUrl(parsed);
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->Init(target, frame->IsMain() ? RT_MAIN_FRAME : RT_SUB_FRAME, static_cast<cef_transition_type_t>(transition),
                referrer);
  // The request is read-only, so the handler can inspect it but not change it.
  request->SetReadOnly(true);
  CefRefPtr<CefRequestHandler> request_handler = RequestHandlerOf(client_);
  if (request_handler && request_handler->OnBeforeBrowse(this, frame.get(), request.get(), user_gesture, false)) {
    NotifyLoadError(frame, ERR_ABORTED, target);
    return;
  }
  if (close_state_ != CloseState::kOpen || !frame->IsValid()) return;  // the handler may have closed us
  // Replacing a load reports ERR_ABORTED for it only if it had not committed yet.
  if (frame->load.navigation) AbortLoad(frame, true);
  if (!renderer_alive_) StartRenderer();
  // Ids only grow and 0 means no navigation, which AbortLoad and TryFinishLoad rely on.
  int64 navigation = ++last_navigation_;
  // A full reset also clears committed, scripts and loaders left from the previous document.
  frame->load = FrameImpl::Load();
  frame->load.navigation = navigation;
  frame->load.url = target;
  frame->load.transition = transition;
  frame->load.loading = true;
  frame->load.kind = static_cast<int>(kind);
  frame->load.history_index = history_index;
  UpdateLoadingState();

  CefRefPtr<BrowserImpl> keep(this);
  ResourceLoader::Params params;
  params.browser = this;
  params.frame = frame;
  params.url = target;
  params.type = frame->IsMain() ? RT_MAIN_FRAME : RT_SUB_FRAME;
  params.transition = transition;
  params.referrer = referrer;
  params.is_navigation = true;
  // Both callbacks hold a browser reference, so the browser outlives a loader that is still
  // pending.
  params.on_redirect = [keep, frame, navigation](const std::wstring& new_url) {
    return keep->OnNavigationRedirect(frame, navigation, new_url);
  };
  params.on_done = [keep, frame, navigation](const std::wstring& final_url, FetchResult result) {
    keep->OnNavigationResponse(frame, navigation, final_url, std::move(result));
  };
  frame->load.loader = ResourceLoader::Start(std::move(params));
}

// Returns true to stop the redirect, which also happens when the navigation was replaced or the
// browser is closing. The redirect is checked with the server-redirect flag, no referrer, no user
// gesture and is_redirect set. If it is allowed, load.url follows it, so later errors or aborts
// name the new URL.
bool BrowserImpl::OnNavigationRedirect(CefRefPtr<FrameImpl> frame, int64 navigation, const std::wstring& new_url) {
  if (frame->load.navigation != navigation || close_state_ != CloseState::kOpen) return true;
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->Init(new_url, frame->IsMain() ? RT_MAIN_FRAME : RT_SUB_FRAME,
                static_cast<cef_transition_type_t>(frame->load.transition | TT_SERVER_REDIRECT_FLAG), CefString());
  request->SetReadOnly(true);
  CefRefPtr<CefRequestHandler> request_handler = RequestHandlerOf(client_);
  if (request_handler && request_handler->OnBeforeBrowse(this, frame.get(), request.get(), false, true)) return true;
  frame->load.url = new_url;
  return false;
}

void BrowserImpl::OnNavigationResponse(CefRefPtr<FrameImpl> frame, int64 navigation, const std::wstring& url,
                                       FetchResult result) {
  if (frame->load.navigation != navigation || close_state_ != CloseState::kOpen) return;
  // Releases the loader, since this is its final callback.
  frame->load.loader.reset();
  if (result.error != 0) {
    std::wstring failed = frame->load.url;
    // Resetting the load clears loading before the error page and the notification, so a load the
    // host starts from OnLoadError is not aborted afterwards.
    frame->load = FrameImpl::Load();
    // The error page commits before the host hears of the error, so that a load the host starts then replaces it.
    if (result.error != ERR_ABORTED) CommitErrorDocument(frame, result.error, failed);
    NotifyLoadError(frame, result.error, failed);
    // A failed child stops loading, which may let its parent finish.
    if (frame->parent()) TryFinishLoad(frame->parent());
    UpdateLoadingState();
    return;
  }
  CommitDocument(frame, url, result);
}

// The children are swapped out under lock_, so readers that take the lock see an empty list at
// once. Grandchildren are detached before their parent. Each child's load is aborted without
// notice, the renderer is told to release its context, and then the child is invalidated so that
// later Navigate or send calls on it do nothing.
void BrowserImpl::DetachChildren(CefRefPtr<FrameImpl> frame) {
  std::vector<CefRefPtr<FrameImpl>> children;
  {
    std::lock_guard<std::mutex> lock(lock_);
    children.swap(frame->children);
  }
  for (auto& child : children) {
    DetachChildren(child);
    AbortLoad(child, false);
    if (renderer_alive_) renderer_->Send(ipc::Encode(ipc::ContextRelease{id_, child->GetIdentifier(), true}));
    child->Invalidate();
  }
}

void BrowserImpl::CommitDocument(CefRefPtr<FrameImpl> frame, const std::wstring& url, const FetchResult& result) {
  std::wstring mime = result.mime_type;
  auto doc = std::make_shared<HtmlDocument>();
  // Text types are parsed as HTML, with the charset appended as a content-type parameter, for
  // example "text/html; charset=utf-8".
  if (IsTextMime(mime)) {
    std::wstring content_type = mime + (result.charset.empty() ? L"" : L"; charset=" + result.charset);
    *doc = ParseHtml(result.body, url, content_type);
  }
  // The old subtree and the frame's own context are released before the new document replaces the
  // old one.
  DetachChildren(frame);
  if (frame->document && renderer_alive_)
    renderer_->Send(ipc::Encode(ipc::ContextRelease{id_, frame->GetIdentifier(), false}));
  frame->document = doc;
  frame->SetURL(url);
  frame->load.committed = true;
  frame->load.context_ready = false;
  frame->load.http_status = result.status;
  uint32 transition = frame->load.transition;

  if (frame->IsMain()) {
    auto kind = static_cast<NavigationKind>(frame->load.kind);
    // A history navigation with a valid index moves the index and overwrites that entry with the
    // final URL. A reload overwrites the current entry. Anything else drops the forward entries
    // and appends. Example: [A,B,C] at index 1 plus a new load of D gives [A,B,D] at index 2, with
    // no forward entry left. At index -1 the list is emptied first.
    if (kind == NavigationKind::kHistory && frame->load.history_index >= 0 &&
        frame->load.history_index < static_cast<int>(history_.size())) {
      history_index_ = frame->load.history_index;
      history_[history_index_] = url;
    } else if (kind == NavigationKind::kReload && history_index_ >= 0) {
      history_[history_index_] = url;
    } else {
      history_.resize(static_cast<size_t>(history_index_ + 1));
      history_.push_back(url);
      history_index_ = static_cast<int>(history_.size()) - 1;
    }
    can_go_back_ = history_index_ > 0;
    can_go_forward_ = history_index_ + 1 < static_cast<int>(history_.size());
    SetMainFrameAvailable(true);
    if (CefRefPtr<CefDisplayHandler> display = DisplayHandlerOf(client_))
      display->OnAddressChange(this, frame.get(), url);
  }
  // OnLoadStart comes after the commit and history update, with the transition saved by Navigate.
  if (CefRefPtr<CefLoadHandler> load = LoadHandlerOf(client_))
    load->OnLoadStart(this, frame.get(), static_cast<cef_transition_type_t>(transition));
  // The load handler may have closed the browser.
  if (close_state_ != CloseState::kOpen) return;
  if (frame->IsMain()) {
    // An untitled page is titled with its URL.
    title_ = doc->has_title && !doc->title.empty() ? doc->title : url;
    if (CefRefPtr<CefDisplayHandler> display = DisplayHandlerOf(client_)) display->OnTitleChange(this, title_);
  }
  std::vector<CefRefPtr<FrameImpl>> children;
  // One child frame per iframe, in document order, so children[i] matches doc->iframes[i]. The
  // list is installed under lock_.
  for (const IframeElement& element : doc->iframes)
    children.push_back(new FrameImpl(this, BrowserProcess::Get()->NextFrameId(), frame.get(), element.name));
  {
    std::lock_guard<std::mutex> lock(lock_);
    frame->children = children;
  }
  // The view redraws before any child or script has loaded.
  view_->ContentChanged();
  for (size_t i = 0; i < children.size(); ++i) {
    const std::wstring& src = doc->iframes[i].src;
    // An empty src loads about:blank. The parent's URL is the referrer, and each child navigates
    // on its own, so one child's failure does not stop the others.
    Navigate(children[i], src.empty() ? L"about:blank" : src, NavigationKind::kNew, -1, TT_AUTO_SUBFRAME, false, url);
  }
  // Scripts are fetched last. The frame's context is created only once all of them have arrived.
  FetchScripts(frame);
}

// Swaps in a plain text page naming the error and the URL. History and load state stay untouched,
// and no context is created for it.
void BrowserImpl::CommitErrorDocument(CefRefPtr<FrameImpl> frame, int error, const std::wstring& url) {
  DetachChildren(frame);
  if (frame->document && renderer_alive_)
    renderer_->Send(ipc::Encode(ipc::ContextRelease{id_, frame->GetIdentifier(), false}));
  frame->document = TextDocument({L"This page cannot be shown.", ErrorName(error), url}, RGB(245, 245, 245));
  frame->SetURL(url);
  // The error page is the main frame's document, there for the host to navigate away, renderer or not.
  if (frame->IsMain()) SetMainFrameAvailable(true);
  view_->ContentChanged();
}

// Copies the document's scripts into the load and starts every entry as loaded. Inline scripts
// need no fetch. External ones are fetched together and counted in scripts_pending. With none, the
// context is created at once.
void BrowserImpl::FetchScripts(CefRefPtr<FrameImpl> frame) {
  int64 navigation = frame->load.navigation;
  frame->load.scripts = frame->document->scripts;
  frame->load.script_ok.assign(frame->load.scripts.size(), true);
  std::vector<size_t> external;
  for (size_t i = 0; i < frame->load.scripts.size(); ++i)
    if (!frame->load.scripts[i].src.empty()) external.push_back(i);
  frame->load.scripts_pending = static_cast<int>(external.size());
  if (external.empty()) {
    SendContextCreate(frame);
    return;
  }
  CefRefPtr<BrowserImpl> keep(this);
  for (size_t index : external) {
    ResourceLoader::Params params;
    params.browser = this;
    params.frame = frame;
    params.url = frame->load.scripts[index].src;
    params.type = RT_SCRIPT;
    params.transition = TT_LINK;
    params.referrer = frame->GetURL().ToWString();
    params.is_navigation = false;
    // The index is captured, so each result fills its own slot whatever the order of arrival.
    params.on_done = [keep, frame, navigation, index](const std::wstring&, FetchResult result) {
      keep->OnScriptFetched(frame, navigation, index, std::move(result));
    };
    frame->load.script_loaders.push_back(ResourceLoader::Start(std::move(params)));
  }
}

// Results for a replaced navigation are dropped. A status of 400 or more counts as failure, and
// failed scripts are left out of the context. The last result to arrive sends the context.
// Example: three external scripts take scripts_pending from 3 down to 0.
void BrowserImpl::OnScriptFetched(CefRefPtr<FrameImpl> frame, int64 navigation, size_t index, FetchResult result) {
  if (frame->load.navigation != navigation || index >= frame->load.scripts.size()) return;
  bool ok = result.error == 0 && result.status < 400;
  frame->load.script_ok[index] = ok;
  if (ok)
    frame->load.scripts[index].code = DecodeText(result.body, result.charset);
  else
    LOG(WARNING) << "script " << CefString(frame->load.scripts[index].src).ToString() << " not loaded";
  if (--frame->load.scripts_pending == 0) SendContextCreate(frame);
}

// Scripts go in document order, inline ones with the frame URL as their source. The main frame
// sends -1 as its parent.
void BrowserImpl::SendContextCreate(CefRefPtr<FrameImpl> frame) {
  frame->load.script_loaders.clear();
  ipc::ContextCreate m;
  m.browser_id = id_;
  m.frame_id = frame->GetIdentifier();
  m.parent_frame_id = frame->parent() ? frame->parent()->GetIdentifier() : -1;
  m.is_main = frame->IsMain();
  m.url = frame->GetURL();
  m.name = frame->GetName();
  if (frame->document) m.title = frame->document->title;
  for (size_t i = 0; i < frame->load.scripts.size(); ++i) {
    if (!frame->load.script_ok[i]) continue;
    const ScriptElement& s = frame->load.scripts[i];
    m.scripts.push_back(ipc::PageScript{s.src.empty() ? frame->GetURL() : CefString(s.src), s.code, s.line});
  }
  renderer_->Send(ipc::Encode(m));
}

// Ignored unless the document has committed and every script has arrived.
void BrowserImpl::OnContextReady(int64 frame_id) {
  CefRefPtr<FrameImpl> frame = FindFrameOnUI(frame_id);
  if (!frame || !frame->load.committed || frame->load.scripts_pending > 0) return;
  frame->load.context_ready = true;
  TryFinishLoad(frame);
}

// Finishes only when this frame is loading, has committed and has a ready context, and no child is
// still loading. Then it recurses upward. Example: a parent whose context is ready waits for its
// child, and when the child finishes, its call here completes the parent.
void BrowserImpl::TryFinishLoad(CefRefPtr<FrameImpl> frame) {
  if (close_state_ != CloseState::kOpen || !frame->load.loading || !frame->load.committed || !frame->load.context_ready)
    return;
  for (auto& child : frame->children)
    if (child->load.loading) return;
  frame->load.loading = false;
  // Clearing the navigation id makes any late callbacks for this load stale.
  frame->load.navigation = 0;
  if (CefRefPtr<CefLoadHandler> load = LoadHandlerOf(client_))
    load->OnLoadEnd(this, frame.get(), frame->load.http_status);
  // Once the main frame finishes, the accessibility handler gets only its URL and title.
  if (frame->IsMain() && accessibility_ == STATE_ENABLED) {
    CefRefPtr<CefRenderHandler> render = render_handler();
    CefRefPtr<CefAccessibilityHandler> accessibility = render ? render->GetAccessibilityHandler() : nullptr;
    if (accessibility) {
      CefRefPtr<CefDictionaryValue> tree = CefDictionaryValue::Create();
      tree->SetString("url", frame->GetURL());
      tree->SetString("title", title_);
      CefRefPtr<CefValue> value = CefValue::Create();
      value->SetDictionary(tree);
      accessibility->OnAccessibilityTreeChange(value);
    }
  }
  if (frame->parent()) TryFinishLoad(frame->parent());
  UpdateLoadingState();
}

// Does nothing when the frame is idle. ERR_ABORTED is reported only when asked for and only for a
// load that had not committed.
void BrowserImpl::AbortLoad(CefRefPtr<FrameImpl> frame, bool notify) {
  if (!frame->load.navigation && !frame->load.loading) return;
  bool committed = frame->load.committed;
  std::wstring url = frame->load.url;
  if (frame->load.loader) frame->load.loader->Cancel();
  for (auto& loader : frame->load.script_loaders) loader->Cancel();
  frame->load = FrameImpl::Load();
  if (notify && !committed) NotifyLoadError(frame, ERR_ABORTED, url);
}

// Collects loading over every frame and notifies only on change. On start, the state change comes
// before progress 0.1. On stop, progress 1.0 comes before the state change.
void BrowserImpl::UpdateLoadingState() {
  bool loading = false;
  ForEachFrame(main_frame_, [&](CefRefPtr<FrameImpl> f) { loading = loading || f->load.loading; });
  if (loading == is_loading_ || close_state_ == CloseState::kDestroyed) return;
  is_loading_ = loading;
  CefRefPtr<CefLoadHandler> load = LoadHandlerOf(client_);
  CefRefPtr<CefDisplayHandler> display = DisplayHandlerOf(client_);
  if (loading) {
    if (load) load->OnLoadingStateChange(this, true, can_go_back_, can_go_forward_);
    if (display) display->OnLoadingProgressChange(this, 0.1);
  } else {
    if (display) display->OnLoadingProgressChange(this, 1.0);
    if (load) load->OnLoadingStateChange(this, false, can_go_back_, can_go_forward_);
  }
}

void BrowserImpl::NotifyLoadError(CefRefPtr<FrameImpl> frame, int error, const std::wstring& url) {
  if (CefRefPtr<CefLoadHandler> load = LoadHandlerOf(client_))
    load->OnLoadError(this, frame.get(), static_cast<cef_errorcode_t>(error), ErrorName(error), url);
}

// OnBeforePopup may change the window info, client, settings and extra info, or return true to
// cancel. Creation is posted, so it runs after this call returns, and the bound opener reference
// keeps this browser alive until then.
void BrowserImpl::RequestPopup(CefRefPtr<FrameImpl> frame, const std::wstring& url, const std::wstring& target,
                               cef_window_open_disposition_t disposition, bool user_gesture,
                               const std::wstring& features) {
  if (close_state_ != CloseState::kOpen) return;
  CefPopupFeatures popup_features = ParseFeatures(features);
  // Popups are windowed top-level windows, also those of windowless pages (their client has no render handler).
  CefWindowInfo window_info;
  // Bounds are overridden only for the features that were given.
  window_info.SetAsPopup(nullptr, CefString());
  if (popup_features.xSet) window_info.bounds.x = popup_features.x;
  if (popup_features.ySet) window_info.bounds.y = popup_features.y;
  if (popup_features.widthSet) window_info.bounds.width = popup_features.width;
  if (popup_features.heightSet) window_info.bounds.height = popup_features.height;
  CefRefPtr<CefClient> client = client_;
  CefBrowserSettings settings = settings_;
  CefRefPtr<CefDictionaryValue> extra_info;
  bool no_javascript_access = false;
  CefRefPtr<CefLifeSpanHandler> life_span = client_ ? client_->GetLifeSpanHandler() : nullptr;
  if (life_span && life_span->OnBeforePopup(this, frame.get(), url, target, disposition, user_gesture, popup_features,
                                            window_info, client, settings, extra_info, &no_javascript_access))
    return;
  CefRefPtr<BrowserImpl> keep(this);
  CefPostTask(TID_UI, base::BindOnce(
                          [](CefRefPtr<BrowserImpl> opener, CefWindowInfo info, CefRefPtr<CefClient> c, std::wstring u,
                             CefBrowserSettings s, CefRefPtr<CefDictionaryValue> extra) {
                            BrowserImpl::Create(info, c, u, s, extra, opener.get());
                          },
                          keep, window_info, client, url, settings, extra_info));
}

void BrowserImpl::OnRendererReady(uint32_t) { SetMainFrameAvailable(true); }

// Each message is checked against this browser's id. A message that fails to decode or names
// another browser is dropped without notice, and only unknown types are logged.
void BrowserImpl::OnRendererMessage(const ipc::Message& message) {
  if (close_state_ == CloseState::kDestroyed) return;
  using ipc::MessageType;
  switch (message.type) {
    case MessageType::kProcessMessageToBrowser: {
      ipc::ProcessMessage m;
      if (!ipc::Decode(message, &m) || m.browser_id != id_ || !client_) break;
      // A message from an unknown frame is delivered as coming from the main frame.
      CefRefPtr<FrameImpl> frame = FindFrameOnUI(m.frame_id);
      client_->OnProcessMessageReceived(this, frame ? frame.get() : main_frame_.get(), PID_RENDERER,
                                        MakeReceivedProcessMessage(m.name, m.arguments));
      break;
    }
    case MessageType::kTitleChange: {
      ipc::TitleChange m;
      if (!ipc::Decode(message, &m) || m.browser_id != id_) break;
      CefRefPtr<FrameImpl> frame = FindFrameOnUI(m.frame_id);
      // Only the main frame changes the title. The document is copied before the title is changed,
      // so documents shared through Snapshot stay as they were.
      if (!frame || !frame->IsMain()) break;
      if (frame->document) {
        auto doc = std::make_shared<HtmlDocument>(*frame->document);
        doc->title = m.title.ToWString(), doc->has_title = true;
        frame->document = doc;
      }
      title_ = m.title.ToWString();
      if (CefRefPtr<CefDisplayHandler> display = DisplayHandlerOf(client_)) display->OnTitleChange(this, m.title);
      break;
    }
    case MessageType::kNavigate: {
      ipc::Navigate m;
      if (!ipc::Decode(message, &m) || m.browser_id != id_) break;
      CefRefPtr<FrameImpl> frame = FindFrameOnUI(m.frame_id);
      if (!frame) break;
      std::wstring base = frame->GetURL().ToWString();
      // A renderer-requested URL is resolved against the frame's URL, which also becomes the
      // referrer.
      Navigate(frame, ResolveUrl(base, m.url.ToWString()), NavigationKind::kNew, -1, TT_LINK, m.user_gesture, base);
      break;
    }
    case MessageType::kOpenWindow: {
      ipc::OpenWindow m;
      if (!ipc::Decode(message, &m) || m.browser_id != id_) break;
      CefRefPtr<FrameImpl> frame = FindFrameOnUI(m.frame_id);
      if (!frame) break;
      // An empty URL opens about:blank. A features string makes it a popup window, otherwise a
      // foreground tab.
      std::wstring url = m.url.empty() ? L"about:blank" : ResolveUrl(frame->GetURL().ToWString(), m.url.ToWString());
      RequestPopup(frame, url, m.target_name.ToWString(), m.features.empty() ? WOD_NEW_FOREGROUND_TAB : WOD_NEW_POPUP,
                   m.user_gesture, m.features.ToWString());
      break;
    }
    case MessageType::kConsoleMessage: {
      ipc::ConsoleMessage m;
      if (!ipc::Decode(message, &m) || m.browser_id != id_) break;
      if (CefRefPtr<CefDisplayHandler> display = DisplayHandlerOf(client_))
        display->OnConsoleMessage(this, static_cast<cef_log_severity_t>(m.level), m.message, m.source, m.line);
      break;
    }
    case MessageType::kKeyEventAck: {
      ipc::KeyEventAck m;
      if (ipc::Decode(message, &m) && m.browser_id == id_) OnKeyEventAck(m.sequence, m.handled);
      break;
    }
    case MessageType::kMouseEventAck: {
      ipc::MouseEventAck m;
      if (ipc::Decode(message, &m) && m.browser_id == id_) OnMouseEventAck(m.sequence, m.default_prevented);
      break;
    }
    case MessageType::kContextReady: {
      ipc::ContextReady m;
      if (ipc::Decode(message, &m) && m.browser_id == id_) OnContextReady(m.frame_id);
      break;
    }
    default:
      LOG(WARNING) << "unexpected message " << static_cast<uint32_t>(message.type) << " from a renderer";
  }
}

// renderer_alive_ is cleared first, so DetachChildren and later sends skip the dead renderer. The
// old renderer object is released from a later UI task rather than inside this call. Loads are
// aborted silently and pending input is dropped, so their acks never run. The host hears of the
// termination last, after the text page is shown.
void BrowserImpl::OnRendererGone(cef_termination_status_t status) {
  renderer_alive_ = false;
  retired_renderers_.push_back(std::move(renderer_));
  CefRefPtr<BrowserImpl> keep(this);
  CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<BrowserImpl> b) { b->retired_renderers_.clear(); }, keep));
  if (close_state_ == CloseState::kDestroyed) return;
  SetMainFrameAvailable(false);
  ForEachFrame(main_frame_, [this](CefRefPtr<FrameImpl> f) { AbortLoad(f, false); });
  DetachChildren(main_frame_);
  pending_keys_.clear();
  pending_mouse_.clear();
  main_frame_->document = TextDocument({L"The page's renderer process has ended."}, RGB(200, 200, 200));
  view_->ContentChanged();
  UpdateLoadingState();
  if (CefRefPtr<CefRequestHandler> request_handler = RequestHandlerOf(client_))
    request_handler->OnRenderProcessTerminated(this, status);
}

// Builds a tree of frame ids that mirrors the frames. Documents are shared by pointer, which is
// why later changes replace frame documents instead of editing them.
std::unique_ptr<FrameSnapshot> BrowserImpl::Snapshot() {
  std::function<std::unique_ptr<FrameSnapshot>(CefRefPtr<FrameImpl>)> take = [&](CefRefPtr<FrameImpl> f) {
    auto s = std::make_unique<FrameSnapshot>();
    s->frame_id = f->GetIdentifier();
    s->document = f->document;
    for (auto& c : f->children) s->children.push_back(take(c));
    return s;
  };
  return take(main_frame_);
}

// Out-of-range select or option indexes leave the document unchanged. A valid choice is applied to
// a copy of the document, which then replaces the frame's document.
void BrowserImpl::OnSelectChosen(int64_t frame_id, int select_index, int option) {
  CefRefPtr<FrameImpl> frame = FindFrameOnUI(frame_id);
  if (!frame || !frame->document || select_index < 0 ||
      select_index >= static_cast<int>(frame->document->selects.size()))
    return;
  auto doc = std::make_shared<HtmlDocument>(*frame->document);
  SelectElement& select = doc->selects[static_cast<size_t>(select_index)];
  if (option < 0 || option >= static_cast<int>(select.options.size())) return;
  select.selected = option;
  frame->document = doc;
  view_->ContentChanged();
}

}  // namespace cefimpl
