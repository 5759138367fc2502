// BrowserImpl: creation, the host's operations and closing. Navigation is in browser_navigation.cc, input in
// browser_input.cc.
#include "src/browser/browser_impl.h"

#include <cmath>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_process.h"
#include "src/browser/devtools_window.h"
#include "src/browser/views.h"
#include "src/common/url_util.h"

namespace cefimpl {
namespace {

// Runs `f` on the UI thread: now when already there, else posted with a reference to the browser.
template <typename F>
void OnUI(BrowserImpl* browser, F f) {
  // Runs at once when already on the UI thread, so a UI-thread caller sees the effect, such as a
  // changed close_state_, as soon as the call returns.
  if (CefCurrentlyOn(TID_UI)) {
    f();
    return;
  }
  // The posted task carries its own reference, so the browser cannot be freed between posting and
  // running even if every other reference goes meanwhile.
  CefRefPtr<BrowserImpl> keep(browser);
  CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<BrowserImpl>, F g) { g(); }, keep, std::move(f)));
}

// Empty input gives an empty start URL, which AfterCreated and Reload treat as nothing to load. A
// URL that CanonicalUrl cannot canonicalize (empty result) is kept as given rather than dropped.
std::wstring StartUrl(const CefString& url) {
  if (url.empty()) return std::wstring();
  std::wstring canonical = CanonicalUrl(url.ToWString());
  return canonical.empty() ? url.ToWString() : canonical;
}

}  // namespace

// Refuses when the process is missing or shut down. A windowless browser also needs
// windowless_rendering_enabled in the process settings and a client with a render handler. A
// windowed browser with WS_CHILD needs a live parent window; a popup style without WS_CHILD passes
// with no parent.
bool BrowserImpl::CanCreate(const CefWindowInfo& window_info, CefRefPtr<CefClient> client) {
  BrowserProcess* p = BrowserProcess::Get();
  if (!p || p->shut_down) return false;
  if (window_info.windowless_rendering_enabled) {
    if (!p->settings.windowless_rendering_enabled) {
      LOG(ERROR) << "windowless browser without windowless_rendering_enabled in the settings";
      return false;
    }
    if (!client || !client->GetRenderHandler()) {
      LOG(ERROR) << "windowless browser without a render handler";
      return false;
    }
    return true;
  }
  if ((window_info.style & WS_CHILD) && !IsWindow(window_info.parent_window)) {
    LOG(ERROR) << "child browser without a valid parent window";
    return false;
  }
  return true;
}

// is_popup_ is true exactly when an opener is given; the opener's window handle is read once here
// and stays fixed afterwards.
BrowserImpl::BrowserImpl(int id, const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                         const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
                         BrowserImpl* opener)
    : id_(id),
      window_info_(window_info),
      client_(client),
      settings_(settings),
      extra_info_(extra_info),
      windowless_(window_info.windowless_rendering_enabled != 0),
      is_popup_(opener != nullptr),
      opener_window_(opener ? opener->GetWindowHandle() : nullptr) {}

BrowserImpl::~BrowserImpl() = default;

CefRefPtr<BrowserImpl> BrowserImpl::Create(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                                           const CefString& url, const CefBrowserSettings& settings,
                                           CefRefPtr<CefDictionaryValue> extra_info, BrowserImpl* opener) {
  // CanCreate is checked again because CreateBrowser checks it on the caller's thread, and the
  // process may shut down before the posted task runs.
  if (!CefCurrentlyOn(TID_UI) || !CanCreate(window_info, client)) return nullptr;
  BrowserProcess* p = BrowserProcess::Get();
  CefRefPtr<BrowserImpl> browser =
      new BrowserImpl(p->NextBrowserId(), window_info, client, settings, extra_info, opener);
  // The main frame exists before the view is made. The browser joins the process list only once
  // the view exists, so a failed window leaves no registered browser, and the local reference
  // frees it.
  browser->main_frame_ = new FrameImpl(browser.get(), p->NextFrameId(), nullptr, CefString());
  browser->view_ = browser->windowless_ ? CreateWindowlessView(browser.get(), window_info)
                                        : CreateWindowedView(browser.get(), window_info);
  if (!browser->view_) {
    const DWORD error = GetLastError();  // before the log stream is made, which may change it
    LOG(ERROR) << "cannot create the browser's window (" << error << ")";
    return nullptr;
  }
  // Order: registered, then the renderer started, then OnAfterCreated and the first navigation, so
  // the client's handler already sees a browser with a launched renderer.
  p->AddBrowser(browser);
  browser->StartRenderer();
  browser->AfterCreated(url);
  return browser;
}

void BrowserImpl::StartRenderer() {
  RendererConnection::Listener listener;
  BrowserImpl* self = this;  // the connection is owned by this browser and dies with it
  listener.on_ready = [self](uint32_t pid) { self->OnRendererReady(pid); };
  listener.on_message = [self](const ipc::Message& m) { self->OnRendererMessage(m); };
  listener.on_gone = [self](cef_termination_status_t status) { self->OnRendererGone(status); };
  // A new connection replaces any previous one; Reload calls this to restart a renderer that is no
  // longer alive.
  renderer_ = std::make_unique<RendererConnection>(std::move(listener));
  ipc::BrowserCreated created;
  created.browser_id = id_, created.main_frame_id = main_frame_->GetIdentifier();
  created.is_popup = is_popup_, created.is_windowless = windowless_;
  // The extra info goes as a copy (empty children kept), so the message does not share the
  // client's dictionary.
  created.extra_info = extra_info_ ? extra_info_->Copy(false) : nullptr;
  renderer_->Send(ipc::Encode(created));
  // Reload reads this flag to decide whether a new renderer must be started;
  // KillRendererForTesting reads it to decide whether there is one to kill.
  renderer_alive_ = true;
  renderer_->Launch();
}

void BrowserImpl::AfterCreated(const CefString& url) {
  start_url_ = StartUrl(url);
  CefRefPtr<CefLifeSpanHandler> life_span = client_ ? client_->GetLifeSpanHandler() : nullptr;
  if (life_span) life_span->OnAfterCreated(this);
  // The handler may close the browser, and on the UI thread CloseBrowser acts at once. So
  // close_state_ is checked after the handler, and no navigation starts for a browser that is
  // already closing.
  if (close_state_ == CloseState::kOpen && !start_url_.empty())
    Navigate(main_frame_, start_url_, NavigationKind::kNew, -1, TT_EXPLICIT, false, std::wstring());
}

// --- CefBrowser ---

bool BrowserImpl::CanGoBack() { return can_go_back_; }
bool BrowserImpl::CanGoForward() { return can_go_forward_; }

void BrowserImpl::GoBack() {
  OnUI(this, [this] {
    // Example: with three entries and history_index_ 2, this loads history_[1] and passes 1 as the
    // target index. At index 0 or -1 nothing happens.
    if (history_index_ > 0)
      Navigate(main_frame_, history_[history_index_ - 1], NavigationKind::kHistory, history_index_ - 1,
               TT_EXPLICIT | TT_FORWARD_BACK_FLAG, false, std::wstring());
  });
}

void BrowserImpl::GoForward() {
  OnUI(this, [this] {
    // Bounded by the history size: with three entries, index 1 goes to entry 2, and index 2 does
    // nothing.
    if (history_index_ + 1 < static_cast<int>(history_.size()))
      Navigate(main_frame_, history_[history_index_ + 1], NavigationKind::kHistory, history_index_ + 1,
               TT_EXPLICIT | TT_FORWARD_BACK_FLAG, false, std::wstring());
  });
}

void BrowserImpl::Reload() {
  OnUI(this, [this] {
    // A closing or destroyed browser does not reload.
    if (close_state_ != CloseState::kOpen) return;
    if (!renderer_alive_) StartRenderer();
    // With no committed entry (index -1) the start URL is loaded instead; if that is empty too,
    // nothing happens.
    std::wstring url = history_index_ >= 0 ? history_[history_index_] : start_url_;
    if (!url.empty()) Navigate(main_frame_, url, NavigationKind::kReload, history_index_, TT_RELOAD, false, L"");
  });
}

void BrowserImpl::StopLoad() {
  OnUI(this, [this] {
    // Each frame's load is aborted with notifications, then the browser-wide loading state is
    // recomputed once.
    ForEachFrame(main_frame_, [this](CefRefPtr<FrameImpl> f) { AbortLoad(f, true); });
    UpdateLoadingState();
  });
}

bool BrowserImpl::HasDocument() {
  // Any thread: read under lock_. An unavailable main frame counts as no document, even when it
  // has a URL.
  std::lock_guard<std::mutex> lock(lock_);
  return main_frame_available_ && main_frame_ && !main_frame_->GetURL().empty();
}

void BrowserImpl::SetMainFrameAvailable(bool available) {
  std::lock_guard<std::mutex> lock(lock_);
  main_frame_available_ = available;
}

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  std::lock_guard<std::mutex> lock(lock_);
  // Null while no live renderer has the main frame: before creation finishes, and from
  // DestroyBrowser on.
  return main_frame_available_ ? main_frame_.get() : nullptr;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(int64 identifier) {
  std::vector<int64> ids;
  CefRefPtr<CefFrame> found;
  std::lock_guard<std::mutex> lock(lock_);
  if (!main_frame_available_) return nullptr;
  // Depth-first with the main frame first; once a match is found, the remaining frames are
  // skipped.
  std::function<void(FrameImpl*)> visit = [&](FrameImpl* f) {
    if (found || !f) return;
    if (f->GetIdentifier() == identifier) found = f;
    for (auto& c : f->children) visit(c.get());
  };
  visit(main_frame_.get());
  return found;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(const CefString& name) {
  CefRefPtr<CefFrame> found;
  std::lock_guard<std::mutex> lock(lock_);
  if (!main_frame_available_) return nullptr;
  std::function<void(FrameImpl*)> visit = [&](FrameImpl* f) {
    if (found || !f) return;
    // Names need not be unique: the first frame in depth-first order with that name wins.
    if (f->GetName() == name) found = f;
    for (auto& c : f->children) visit(c.get());
  };
  visit(main_frame_.get());
  return found;
}

size_t BrowserImpl::GetFrameCount() {
  std::vector<int64> ids;
  // Counted through the identifier list, so the count always equals what GetFrameIdentifiers
  // reports; zero when the main frame is unavailable.
  GetFrameIdentifiers(ids);
  return ids.size();
}

void BrowserImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  // Cleared first, so callers get an empty list rather than stale contents when the main frame is
  // unavailable.
  identifiers.clear();
  std::lock_guard<std::mutex> lock(lock_);
  if (!main_frame_available_) return;
  std::function<void(FrameImpl*)> visit = [&](FrameImpl* f) {
    if (!f) return;
    identifiers.push_back(f->GetIdentifier());
    for (auto& c : f->children) visit(c.get());
  };
  visit(main_frame_.get());
}

void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  std::lock_guard<std::mutex> lock(lock_);
  if (!main_frame_available_) return;
  std::function<void(FrameImpl*)> visit = [&](FrameImpl* f) {
    if (!f) return;
    // Every frame adds its name, even an empty or repeated one, in the same depth-first order that
    // GetFrameIdentifiers uses.
    names.push_back(f->GetName());
    for (auto& c : f->children) visit(c.get());
  };
  visit(main_frame_.get());
}

// --- CefBrowserHost: closing ---

void BrowserImpl::CloseBrowser(bool force_close) {
  OnUI(this, [this] {
    // A destroyed browser ignores further requests. An open one asks DoClose: true hands the close
    // to the client, false goes on to close at once.
    if (close_state_ == CloseState::kDestroyed) return;
    if (close_state_ == CloseState::kClosing) {
      // Only a close that the client took over (DoClose answered true) can be asked for again.
      if (!close_handled_by_client_) return;
      // Cleared so that a further request while the root window is closing is ignored.
      close_handled_by_client_ = false;
      CloseRootWindowOrDestroy();
      return;
    }
    // kClosing is set before DoClose, so a nested CloseBrowser from inside the handler is ignored
    // rather than starting a second close.
    close_state_ = CloseState::kClosing;
    CefRefPtr<CefLifeSpanHandler> life_span = client_ ? client_->GetLifeSpanHandler() : nullptr;
    bool handled = life_span && life_span->DoClose(this);
    if (handled) {
      close_handled_by_client_ = true;
      return;
    }
    CloseRootWindowOrDestroy();
  });
  (void)force_close;  // no beforeunload handlers run here, so forced and normal closes are alike
}

void BrowserImpl::CloseRootWindowOrDestroy() {
  // A windowed browser goes with its root window. One whose window is no longer a window (it went while being
  // made, before the browser could hear of it) has no root left to close, and nothing else would end it.
  const HWND root = windowless_ ? nullptr : GetAncestor(view_->window_handle(), GA_ROOT);
  // Posted, not sent. If the root window is destroyed, the browser window goes with it, and
  // OnWindowDestroyed then ends the browser.
  if (root)
    PostMessageW(root, WM_CLOSE, 0, 0);
  else
    DestroyBrowser();
}

bool BrowserImpl::TryCloseBrowser() {
  // Off the UI thread the answer cannot be known yet, so a close is only requested and false is
  // returned.
  if (!CefCurrentlyOn(TID_UI)) {
    CloseBrowser(false);
    return false;
  }
  // True means a close is already under way or done. Otherwise a close starts, and false is
  // returned even if the close finishes within this call.
  if (close_state_ != CloseState::kOpen) return true;
  CloseBrowser(false);
  return false;
}

void BrowserImpl::OnWindowDestroyed() {
  if (close_state_ == CloseState::kDestroyed) return;
  // A window destroyed without a prior CloseBrowser still gets one DoClose call, whose answer is
  // ignored since the window is already gone. A closing browser skips it because DoClose already
  // ran.
  if (close_state_ == CloseState::kOpen) {
    close_state_ = CloseState::kClosing;
    CefRefPtr<CefLifeSpanHandler> life_span = client_ ? client_->GetLifeSpanHandler() : nullptr;
    if (life_span) life_span->DoClose(this);
  }
  DestroyBrowser();
}

void BrowserImpl::DestroyBrowser() {
  // Set first, so calls made from the handlers below, such as CloseBrowser or OnWindowDestroyed,
  // see kDestroyed and return.
  close_state_ = CloseState::kDestroyed;
  // Keeps the object alive to the end: RemoveBrowser drops the process list's reference, and the
  // client may drop its own in OnBeforeClose.
  CefRefPtr<BrowserImpl> keep(this);
  // Loads are aborted without notifications, and pending input records are dropped.
  ForEachFrame(main_frame_, [this](CefRefPtr<FrameImpl> f) { AbortLoad(f, false); });
  pending_keys_.clear();
  pending_mouse_.clear();
  if (devtools_) devtools_.reset();
  has_devtools_ = false;
  if (renderer_) {
    // The renderer hears of the destruction before its connection ends.
    renderer_->Send(ipc::Encode(ipc::BrowserDestroyed{id_}));
    renderer_->End();
  }
  renderer_alive_ = false;
  view_->Detach();
  // GetMainFrame and the frame queries return nothing from here on, including inside
  // OnBeforeClose.
  SetMainFrameAvailable(false);
  is_loading_ = false;
  CefRefPtr<CefLifeSpanHandler> life_span = client_ ? client_->GetLifeSpanHandler() : nullptr;
  if (life_span) life_span->OnBeforeClose(this);
  // Frames are invalidated only after OnBeforeClose has run, and the browser leaves the process
  // list last.
  ForEachFrame(main_frame_, [](CefRefPtr<FrameImpl> f) { f->Invalidate(); });
  BrowserProcess::Get()->RemoveBrowser(id_);
}

void BrowserImpl::EndRenderer() {
  // Leaves close_state_ alone and calls no handler. renderer_alive_ false lets a later Reload on
  // an open browser start a new renderer.
  OnUI(this, [this] {
    if (renderer_) renderer_->End();
    renderer_alive_ = false;
  });
}

// --- CefBrowserHost: the rest ---

void BrowserImpl::SetFocus(bool focus) {
  OnUI(this, [this, focus] {
    // Only a true focus on a windowed browser acts, giving keyboard focus to the render widget
    // inside the view's window. False, or a missing widget, does nothing.
    if (close_state_ != CloseState::kDestroyed && focus && !windowless_) {
      HWND widget = FindRenderWidget(view_->window_handle());
      if (widget) ::SetFocus(widget);
    }
  });
}

CefWindowHandle BrowserImpl::GetWindowHandle() {
  // A windowless browser reports the parent from its window info. A windowed one reports null
  // until its view exists, as during construction.
  if (windowless_) return window_info_.parent_window;
  return view_ ? view_->window_handle() : nullptr;
}

CefRefPtr<CefRequestContext> BrowserImpl::GetRequestContext() { return CefRequestContext::GetGlobalContext(); }

void BrowserImpl::SetZoomLevel(double zoomLevel) {
  OnUI(this, [this, zoomLevel] {
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Every request is recorded under lock_, repeats included, so zoom_history() can read it
      // from other threads.
      zoom_history_.push_back(zoomLevel);
    }
    // Only a changed level repaints: setting 0 twice records two entries but repaints neither
    // time, since the level starts at 0.
    if (zoom_level_ == zoomLevel) return;
    zoom_level_ = zoomLevel;
    if (close_state_ != CloseState::kDestroyed) view_->ContentChanged();
  });
}

std::vector<double> BrowserImpl::zoom_history() const {
  std::lock_guard<std::mutex> lock(lock_);
  return zoom_history_;
}

// Each level step multiplies by 1.2: level 0 gives 1.0, level 1 gives 1.2, level -1 about 0.833.
double BrowserImpl::zoom_factor() const { return std::pow(1.2, zoom_level_.load()); }

void BrowserImpl::ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient>, const CefBrowserSettings&,
                               const CefPoint&) {
  // Copied before the hop because the caller's reference need not outlive the posted task; the
  // client, settings and point are not used.
  CefWindowInfo info = windowInfo;
  OnUI(this, [this, info] {
    if (close_state_ == CloseState::kDestroyed) return;
    // An open DevTools window is brought forward instead of making a second one. A new one opens
    // on the main frame's URL as it is at this moment.
    if (devtools_) {
      devtools_->Activate();
      return;
    }
    devtools_ = DevToolsWindow::Create(this, info, main_frame_->GetURL().ToWString());
    has_devtools_ = devtools_ != nullptr;
  });
}

void BrowserImpl::CloseDevTools() {
  OnUI(this, [this] {
    devtools_.reset();
    has_devtools_ = false;
  });
}

void BrowserImpl::OnDevToolsClosed() {
  // The user closed the window: the object goes later on this thread, outside its own window procedure.
  has_devtools_ = false;
  CefRefPtr<BrowserImpl> keep(this);
  CefPostTask(TID_UI, base::BindOnce(
                          [](CefRefPtr<BrowserImpl> b) {
                            // The reset is skipped when has_devtools_ became true again before the
                            // task ran.
                            if (!b->has_devtools_) b->devtools_.reset();
                          },
                          keep));
}

void BrowserImpl::WasResized() {
  OnUI(this, [this] {
    // Counted on the UI thread for every call carried out, even after destruction; only a live
    // view is told.
    ++host_was_resized_;
    if (close_state_ != CloseState::kDestroyed) view_->WasResized();
  });
}

void BrowserImpl::WasHidden(bool hidden) {
  OnUI(this, [this, hidden] {
    if (close_state_ != CloseState::kDestroyed) view_->WasHidden(hidden);
  });
}

void BrowserImpl::NotifyScreenInfoChanged() {
  OnUI(this, [this] {
    ++host_screen_info_changed_;
    if (close_state_ != CloseState::kDestroyed) view_->NotifyScreenInfoChanged();
  });
}

void BrowserImpl::Invalidate(PaintElementType type) {
  OnUI(this, [this, type] {
    if (close_state_ != CloseState::kDestroyed) view_->Invalidate(type);
  });
}

void BrowserImpl::SendExternalBeginFrame() { Invalidate(PET_VIEW); }

int BrowserImpl::GetWindowlessFrameRate() {
  int rate = settings_.windowless_frame_rate;
  // Clamped to 1..60, with 30 for non-positive values: 0 gives 30, 24 stays 24, 90 gives 60.
  return rate <= 0 ? 30 : (rate > 60 ? 60 : rate);
}

void BrowserImpl::SetWindowlessFrameRate(int frame_rate) {
  OnUI(this, [this, frame_rate] {
    // The raw value is stored, so GetWindowlessFrameRate clamps it on every read; the view gets
    // the clamped rate.
    settings_.windowless_frame_rate = frame_rate;
    if (close_state_ != CloseState::kDestroyed) view_->SetFrameRate(GetWindowlessFrameRate());
  });
}

void BrowserImpl::NotifyMoveOrResizeStarted() {
  OnUI(this, [this] {
    if (close_state_ != CloseState::kDestroyed) view_->ClosePopup();
  });
}

CefRefPtr<CefRenderHandler> BrowserImpl::render_handler() { return client_ ? client_->GetRenderHandler() : nullptr; }

void BrowserImpl::ImeSetComposition(const CefString& text, const std::vector<CefCompositionUnderline>&, const CefRange&,
                                    const CefRange& selection_range) {
  // Only the text's length is carried to the UI thread; the underlines and the replacement range
  // are not used.
  size_t length = text.length();
  OnUI(this, [this, length, selection_range] {
    CefRefPtr<CefRenderHandler> handler = render_handler();
    if (!handler || close_state_ == CloseState::kDestroyed) return;
    // The composition sits at the top left of the view, one character cell per character.
    float s = view_->scale();
    // Cell size follows zoom, truncated: 16 at level 0 and int(19.2) = 19 at level 1. Three
    // characters at level 0 give 16-by-16 rectangles at x 8, 24 and 40, y 8.
    int cell = static_cast<int>(16 * zoom_factor());
    CefRenderHandler::RectList bounds;
    for (size_t i = 0; i < length; ++i) bounds.push_back(CefRect(8 + static_cast<int>(i) * cell, 8, cell, cell));
    (void)s;
    handler->OnImeCompositionRangeChanged(this, selection_range, bounds);
  });
}

// Committing or finishing reports the same result as cancelling: an invalid range with no
// character bounds.
void BrowserImpl::ImeCommitText(const CefString&, const CefRange&, int) { ImeCancelComposition(); }
void BrowserImpl::ImeFinishComposingText(bool) { ImeCancelComposition(); }

void BrowserImpl::ImeCancelComposition() {
  OnUI(this, [this] {
    CefRefPtr<CefRenderHandler> handler = render_handler();
    if (handler && close_state_ != CloseState::kDestroyed)
      handler->OnImeCompositionRangeChanged(this, CefRange::InvalidRange(), CefRenderHandler::RectList());
  });
}

void BrowserImpl::DragSourceEndedAt(int, int, DragOperationsMask) {
  // Either end of a drag clears dragging_; the position and operation are not used.
  OnUI(this, [this] { dragging_ = false; });
}

void BrowserImpl::DragSourceSystemDragEnded() {
  OnUI(this, [this] { dragging_ = false; });
}

void BrowserImpl::SetAccessibilityState(cef_state_t accessibility_state) {
  OnUI(this, [this, accessibility_state] { accessibility_ = accessibility_state; });
}

void BrowserImpl::KillRendererForTesting(bool crash) {
  // Acts only while a renderer is live, and runs on the calling thread without the UI hop.
  if (renderer_ && renderer_alive_) renderer_->Kill(crash);
}

void BrowserImpl::ForEachFrame(CefRefPtr<FrameImpl> root, const std::function<void(CefRefPtr<FrameImpl>)>& visit) {
  if (!root) return;
  // Pre-order walk. Each frame's child list is copied before the frame is visited, so children
  // present then are still walked even if the visitor detaches or replaces them.
  std::vector<CefRefPtr<FrameImpl>> children = root->children;
  visit(root);
  for (auto& c : children) ForEachFrame(c, visit);
}

// UI-thread lookup without lock_; null when no frame has that identifier.
CefRefPtr<FrameImpl> BrowserImpl::FindFrameOnUI(int64 id) {
  CefRefPtr<FrameImpl> found;
  ForEachFrame(main_frame_, [&](CefRefPtr<FrameImpl> f) {
    if (f->GetIdentifier() == id) found = f;
  });
  return found;
}

}  // namespace cefimpl

// The request context argument is ignored; every browser reports the global context.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
                                   CefRefPtr<CefRequestContext>) {
  // Checked on the caller's thread so refusals return false at once. True only means the creation
  // task was posted; Create can still fail on the UI thread.
  if (!cefimpl::BrowserImpl::CanCreate(windowInfo, client)) return false;
  CefWindowInfo info = windowInfo;
  CefBrowserSettings browser_settings = settings;
  CefString start = url;
  return CefPostTask(
      TID_UI,
      base::BindOnce([](CefWindowInfo i, CefRefPtr<CefClient> c, CefString u, CefBrowserSettings s,
                        CefRefPtr<CefDictionaryValue> e) { cefimpl::BrowserImpl::Create(i, c, u, s, e, nullptr); },
                     info, client, start, browser_settings, extra_info));
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                                        const CefString& url, const CefBrowserSettings& settings,
                                                        CefRefPtr<CefDictionaryValue> extra_info,
                                                        CefRefPtr<CefRequestContext>) {
  // Null when called off the UI thread or when Create refuses; browsers made here never have an
  // opener.
  return cefimpl::BrowserImpl::Create(windowInfo, client, url, settings, extra_info, nullptr).get();
}
