// The windowless view: frames painted into memory and handed to the render handler's OnPaint, at most at the
// frame rate, whenever the view changed (content, size, scale) or was invalidated, while it is shown; and the
// popup widget that a <select> opens, with its own PET_POPUP frames.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "include/base/cef_bind.h"
#include "include/base/cef_weak_ptr.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_impl.h"
#include "src/browser/views.h"

namespace cefimpl {
namespace {

int ToDevice(int value, float scale) { return std::max(1, static_cast<int>(std::ceil(value * scale - 0.001f))); }

// Lives on the UI thread; owned by its browser.
class OsrView : public BrowserView {
 public:
  OsrView(BrowserImpl* browser, const CefWindowInfo& info) : browser_(browser), parent_(info.parent_window) {
    frame_rate_ = browser->GetWindowlessFrameRate();
    // The geometry is asked for as the browser is made; the first frame follows on the frame timer.
    UpdateGeometry();
    ScheduleTick(0);
  }

  CefWindowHandle window_handle() override { return parent_; }

  void ContentChanged() override {
    // stale_ forces a new layout at the next paint or hit test, and MarkViewDirty schedules the
    // frame that shows it.
    stale_ = true;
    MarkViewDirty();
  }

  HitResult HitTest(int x, int y) override {
    // Lays out first if content or geometry changed, so x and y, in device pixels of the view, are
    // tested against the same boxes a paint would draw.
    EnsureLayout();
    return picture_.HitTest(x, y);
  }

  float scale() override { return scale_; }

  void Detach() override {
    // With browser_ cleared, later ticks and popup calls leave the browser alone, and invalidating
    // the weak pointers makes any Tick already posted do nothing.
    browser_ = nullptr;
    weak_.InvalidateWeakPtrs();
  }

  void WasResized() override {
    // Only marks the geometry; the handler is asked for it again when the next frame is painted.
    geometry_dirty_ = true;
    MarkViewDirty();
  }
  void WasHidden(bool hidden) override {
    // While hidden, ticks paint nothing and none are scheduled; showing again marks the view dirty
    // so a fresh frame follows at the next tick.
    hidden_ = hidden;
    if (!hidden) MarkViewDirty();
  }
  void NotifyScreenInfoChanged() override {
    geometry_dirty_ = true;
    MarkViewDirty();
  }
  void Invalidate(cef_paint_element_type_t type) override {
    if (type == PET_POPUP) {
      // A popup invalidation is dropped when no popup is open; otherwise only the popup is
      // repainted, not the view.
      if (popup_open_) popup_dirty_ = true, EnsureTicking();
    } else {
      MarkViewDirty();
    }
  }
  // EnsureTicking reads the rate when it computes each delay, so the new rate applies from the
  // next tick scheduled.
  void SetFrameRate(int rate) override { frame_rate_ = rate; }
  int frame_rate() override { return frame_rate_; }

  void OpenSelect(int64_t frame_id, int select_index, const RECT& view_rect_device) override {
    const SelectElement* select = FindSelect(frame_id, select_index);
    CefRefPtr<CefRenderHandler> handler = browser_ ? browser_->render_handler() : nullptr;
    if (!select || select->options.empty() || !handler) return;
    // The list opens with the current selection hovered.
    popup_frame_ = frame_id, popup_select_ = select_index, hovered_ = select->selected;
    int row = PagePicture::PopupRowHeight(scale_, browser_->zoom_factor());
    // The list sits just below the select, at least 120 DIPs wide in device pixels, one row per
    // option; at scale 1.5 rows are 33 pixels, so 4 options make it 132 pixels tall.
    int width = std::max<int>(view_rect_device.right - view_rect_device.left, static_cast<int>(120 * scale_));
    popup_rect_ = RECT{view_rect_device.left, view_rect_device.bottom, view_rect_device.left + width,
                       view_rect_device.bottom + row * static_cast<int>(select->options.size())};
    popup_open_ = true;
    popup_dirty_ = true;
    int screen_x = 0, screen_y = 0;  // where the widget would lie on the screen; asked as CEF does
    // popup_rect_ is in device pixels, while the handler gets view coordinates divided by the
    // scale: at scale 1.5 a popup at device (30, 60) is reported at (20, 40).
    handler->GetScreenPoint(browser_, static_cast<int>(popup_rect_.left / scale_),
                            static_cast<int>(popup_rect_.top / scale_), screen_x, screen_y);
    handler->OnPopupShow(browser_, true);
    handler->OnPopupSize(
        browser_, CefRect(static_cast<int>(popup_rect_.left / scale_), static_cast<int>(popup_rect_.top / scale_),
                          static_cast<int>((popup_rect_.right - popup_rect_.left) / scale_),
                          static_cast<int>((popup_rect_.bottom - popup_rect_.top) / scale_)));
    EnsureTicking();
  }

  bool PopupMouse(int kind, int x, int y) override {
    if (!popup_open_) return false;
    POINT p{x, y};
    // x and y are device pixels in the view. A press outside the list closes it, and every event
    // outside returns false so the page still receives it.
    if (!PtInRect(&popup_rect_, p)) {
      if (kind == BrowserImpl::kMouseDown) ClosePopup();
      return false;
    }
    int row = PagePicture::PopupRowHeight(scale_, browser_->zoom_factor());
    // The rect's height is a whole number of rows, so a point inside it maps to an existing
    // option.
    int option = (y - popup_rect_.top) / std::max(1, row);
    if (kind == BrowserImpl::kMouseMove && option != hovered_) hovered_ = option, popup_dirty_ = true;
    if (kind == BrowserImpl::kMouseUp) Choose(option);
    return true;
  }

  bool PopupKey(const CefKeyEvent& event) override {
    if (!popup_open_) return false;
    bool own_key = event.windows_key_code == VK_ESCAPE || event.windows_key_code == VK_RETURN ||
                   event.windows_key_code == VK_UP || event.windows_key_code == VK_DOWN;
    if (event.type != KEYEVENT_RAWKEYDOWN) return own_key;  // their key-ups and characters stay with the popup
    const SelectElement* select = FindSelect(popup_frame_, popup_select_);
    // The select may be gone after a new document was loaded, which leaves count at 0.
    int count = select ? static_cast<int>(select->options.size()) : 0;
    switch (event.windows_key_code) {
      case VK_ESCAPE:
        ClosePopup();
        return true;
      case VK_RETURN:
        Choose(hovered_);
        return true;
      case VK_UP:
        hovered_ = std::max(0, hovered_ - 1), popup_dirty_ = true;
        return true;
      case VK_DOWN:
        hovered_ = std::min(count - 1, hovered_ + 1), popup_dirty_ = true;
        return true;
      default:
        return false;
    }
  }

  void ClosePopup() override {
    // A second close returns here without telling the handler again.
    if (!popup_open_) return;
    popup_open_ = false;
    popup_rect_ = RECT{};
    if (CefRefPtr<CefRenderHandler> handler = browser_ ? browser_->render_handler() : nullptr)
      handler->OnPopupShow(browser_, false);
    MarkViewDirty();
  }

 private:
  const SelectElement* FindSelect(int64_t frame_id, int index) {
    if (!browser_) return nullptr;
    // Searches a fresh snapshot depth first; the matching document is stored in keep_, so the
    // returned pointer into it stays valid after the snapshot is destroyed, until the next search.
    std::unique_ptr<FrameSnapshot> root = browser_->Snapshot();
    const HtmlDocument* found = nullptr;
    std::function<void(const FrameSnapshot&)> visit = [&](const FrameSnapshot& f) {
      if (f.frame_id == frame_id && f.document) found = f.document.get(), keep_ = f.document;
      for (const auto& c : f.children)
        if (c) visit(*c);
    };
    visit(*root);
    // An unknown frame or an out-of-range index gives null.
    if (!found || index < 0 || index >= static_cast<int>(found->selects.size())) return nullptr;
    return &found->selects[static_cast<size_t>(index)];
  }

  void Choose(int option) {
    // The frame and select are read first, then reported to the browser only after the popup has
    // been hidden.
    int64_t frame = popup_frame_;
    int select = popup_select_;
    ClosePopup();
    if (browser_) browser_->OnSelectChosen(frame, select, option);
  }

  void MarkViewDirty() {
    view_dirty_ = true;
    EnsureTicking();
  }

  // Ticks keep the frame rate's cadence from the last one, so a change made while a frame was being painted, or
  // just after, is shown at the next tick rather than a whole interval after the change.
  void EnsureTicking() {
    // A tick already pending will pick the change up; a hidden or detached view schedules nothing.
    if (ticking_ || hidden_ || !browser_) return;
    // The next tick is due one interval after the last: at 30 frames per second that is 33 ms, so
    // if the last tick was 10 ms ago the wait is 23 ms, and an overdue tick runs at once. A rate
    // of 0 counts as 1.
    const auto due = last_tick_ + std::chrono::milliseconds(1000 / std::max(1, frame_rate_));
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    ScheduleTick(std::max<int64>(0, wait.count()));
  }

  void ScheduleTick(int64 delay_ms) {
    ticking_ = true;
    // Posted through a weak pointer, so a tick that fires after Detach or destruction does
    // nothing.
    CefPostDelayedTask(TID_UI, base::BindOnce(&OsrView::Tick, weak_.GetWeakPtr()), delay_ms);
  }

  void Tick() {
    // Cleared first so the EnsureTicking at the end, or one called while painting, can schedule
    // the next tick.
    ticking_ = false;
    last_tick_ = std::chrono::steady_clock::now();
    if (!browser_ || hidden_) return;
    if (view_dirty_) PaintView();
    if (popup_open_ && popup_dirty_) PaintPopup();
    // Another tick is scheduled only while something is still dirty, so an idle view posts no
    // tasks.
    if (view_dirty_ || (popup_open_ && popup_dirty_)) EnsureTicking();
  }

  void UpdateGeometry() {
    CefRefPtr<CefRenderHandler> handler = browser_->render_handler();
    if (!handler) return;
    // The info is prefilled with scale 1 and the monitor's full and work-area rects, so a handler
    // that leaves fields alone still hands back usable values.
    CefScreenInfo info;
    info.device_scale_factor = 1.0f;
    info.depth = 24;
    info.depth_per_component = 8;
    info.is_monochrome = 0;
    HMONITOR monitor = MonitorFromWindow(parent_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{sizeof mi};
    if (GetMonitorInfoW(monitor, &mi)) {
      info.rect = CefRect(mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                          mi.rcMonitor.bottom - mi.rcMonitor.top);
      info.available_rect =
          CefRect(mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top);
    }
    float scale = 1.0f;
    // The handler's scale is used only when it returns true with a positive factor.
    if (handler->GetScreenInfo(browser_, info) && info.device_scale_factor > 0) scale = info.device_scale_factor;
    CefRect root;
    handler->GetRootScreenRect(browser_, root);  // asked as CEF does; the stand-in has no use for the answer
    CefRect view;
    handler->GetViewRect(browser_, view);
    // Box positions are in device pixels, so a change of scale or view size makes the layout
    // stale.
    if (scale != scale_ || view.width != view_.width || view.height != view_.height) stale_ = true;
    scale_ = scale;
    view_ = view;
    geometry_dirty_ = false;
  }

  void EnsureLayout() {
    // A zero-width view from an earlier answer is asked for again.
    if (geometry_dirty_ || view_.width <= 0) UpdateGeometry();
    if (!stale_ || !browser_) return;
    // The layout width is the view width in device pixels, at least 1.
    picture_.Layout(*browser_->Snapshot(), ToDevice(std::max(1, view_.width), scale_), scale_, browser_->zoom_factor());
    stale_ = false;
  }

  void PaintView() {
    CefRefPtr<CefRenderHandler> handler = browser_->render_handler();
    if (!handler) return;
    // Geometry is asked for on every frame, so a size change shows even without a WasResized call.
    UpdateGeometry();
    EnsureLayout();
    int width = ToDevice(std::max(1, view_.width), scale_), height = ToDevice(std::max(1, view_.height), scale_);
    std::vector<uint8_t> buffer = picture_.Render(width, height);
    // Cleared before OnPaint, so an invalidation made by the handler from inside OnPaint asks for
    // another frame.
    view_dirty_ = false;
    handler->OnPaint(browser_, PET_VIEW, CefRenderHandler::RectList{CefRect(0, 0, width, height)}, buffer.data(), width,
                     height);
  }

  void PaintPopup() {
    CefRefPtr<CefRenderHandler> handler = browser_->render_handler();
    const SelectElement* select = FindSelect(popup_frame_, popup_select_);
    if (!handler || !select) return;
    int width = popup_rect_.right - popup_rect_.left, height = popup_rect_.bottom - popup_rect_.top;
    std::vector<uint8_t> buffer =
        PagePicture::RenderSelectPopup(*select, width, height, scale_, browser_->zoom_factor(), hovered_);
    // Cleared before OnPaint for the same reason as the view's flag.
    popup_dirty_ = false;
    handler->OnPaint(browser_, PET_POPUP, CefRenderHandler::RectList{CefRect(0, 0, width, height)}, buffer.data(),
                     width, height);
  }

  BrowserImpl* browser_;
  HWND parent_;
  int frame_rate_ = 30;
  bool hidden_ = false;
  bool ticking_ = false;
  // Default-constructed, so the first EnsureTicking finds the tick overdue and schedules it with
  // no delay.
  std::chrono::steady_clock::time_point last_tick_;
  // Starts dirty so the first tick paints a frame.
  bool view_dirty_ = true;
  bool geometry_dirty_ = true;
  bool stale_ = true;
  float scale_ = 1.0f;
  CefRect view_;
  PagePicture picture_;
  bool popup_open_ = false;
  bool popup_dirty_ = false;
  int64_t popup_frame_ = 0;
  int popup_select_ = -1;
  // -1 means no option is hovered; the popup then highlights the current selection.
  int hovered_ = -1;
  RECT popup_rect_{};  // device pixels, in the view
  // Owns the document that FindSelect's returned pointer points into.
  std::shared_ptr<const HtmlDocument> keep_;
  base::WeakPtrFactory<OsrView> weak_{this};
};

}  // namespace

std::unique_ptr<BrowserView> CreateWindowlessView(BrowserImpl* browser, const CefWindowInfo& window_info) {
  return std::make_unique<OsrView>(browser, window_info);
}

}  // namespace cefimpl
