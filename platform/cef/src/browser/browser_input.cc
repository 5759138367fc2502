// BrowserImpl: mouse and keyboard input, from the Send* calls (windowless) or the render widget (windowed).
#include <cstdlib>

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_impl.h"
#include "src/common/url_util.h"

namespace cefimpl {
namespace {

// Moving more than this many pixels along either axis from the press point, while a link is
// pressed, starts a link drag. Both values are in view pixels, after scaling. Example: a press at
// (100,100) followed by a move to (106,100) gives 6 > 5 and starts a drag; a move to (105,104)
// does not.
constexpr int kDragThresholdPx = 5;

// Runs f right away when already on the UI thread, so callers there act synchronously. Otherwise
// it posts f to the UI thread, and the bound browser reference keeps the object alive until f has
// run.
template <typename F>
void RunOnUI(CefRefPtr<BrowserImpl> browser, F f) {
  if (CefCurrentlyOn(TID_UI))
    f();
  else
    CefPostTask(TID_UI, base::BindOnce([](CefRefPtr<BrowserImpl>, F g) { g(); }, browser, std::move(f)));
}

// Turns the event type into the Windows message that the pre-key and key handlers get. System keys
// map to the WM_SYS* forms. Any type other than key-up and char, raw key-down included, becomes a
// key-down message.
UINT MessageOf(const CefKeyEvent& event) {
  switch (event.type) {
    case KEYEVENT_KEYUP:
      return event.is_system_key ? WM_SYSKEYUP : WM_KEYUP;
    case KEYEVENT_CHAR:
      return event.is_system_key ? WM_SYSCHAR : WM_CHAR;
    default:
      return event.is_system_key ? WM_SYSKEYDOWN : WM_KEYDOWN;
  }
}

}  // namespace

// The windowless entry point. With no native message, HandleKey builds one from the event.
void BrowserImpl::SendKeyEvent(const CefKeyEvent& event) {
  RunOnUI(this, [this, event] { HandleKey(event, nullptr); });
}

// Event coordinates are multiplied by the view scale before hit testing, and HandleMouse divides
// by it again for the renderer. Example: at scale 1.5, x = 100 becomes 150 in the view. Input is
// dropped once closing has begun.
void BrowserImpl::SendMouseClickEvent(const CefMouseEvent& event, MouseButtonType type, bool mouseUp, int clickCount) {
  RunOnUI(this, [this, event, type, mouseUp, clickCount] {
    if (close_state_ != CloseState::kOpen) return;
    float s = view_->scale();
    HandleMouse(mouseUp ? kMouseUp : kMouseDown, static_cast<int>(event.x * s), static_cast<int>(event.y * s), type,
                event.modifiers, clickCount, 0, 0);
  });
}

// The button passed here has no effect, because HandleMouse only looks at the button on press and
// release.
void BrowserImpl::SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) {
  RunOnUI(this, [this, event, mouseLeave] {
    if (close_state_ != CloseState::kOpen) return;
    float s = view_->scale();
    HandleMouse(mouseLeave ? kMouseLeave : kMouseMove, static_cast<int>(event.x * s), static_cast<int>(event.y * s),
                MBT_LEFT, event.modifiers, 0, 0, 0);
  });
}

// Only the position is scaled; the wheel deltas go through unchanged.
void BrowserImpl::SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) {
  RunOnUI(this, [this, event, deltaX, deltaY] {
    if (close_state_ != CloseState::kOpen) return;
    float s = view_->scale();
    HandleMouse(kMouseWheel, static_cast<int>(event.x * s), static_cast<int>(event.y * s), MBT_LEFT, event.modifiers, 0,
                deltaX, deltaY);
  });
}

// Forgets the pressed link and any drag, so a release that arrives after capture is lost cannot
// complete a link click. The next press resets drag_cancelled_.
void BrowserImpl::SendCaptureLostEvent() {
  RunOnUI(this, [this] {
    pressed_link_.clear();
    dragging_ = false;
  });
}

// The windowed path: the widget already supplies view pixels, so nothing is scaled here.
void BrowserImpl::OnWidgetMouse(int kind, int x, int y, cef_mouse_button_type_t button, uint32_t modifiers,
                                int click_count, int delta_x, int delta_y) {
  HandleMouse(kind, x, y, button, modifiers, click_count, delta_x, delta_y);
}

void BrowserImpl::OnWidgetKey(const CefKeyEvent& event, const MSG& msg) { HandleKey(event, &msg); }

// Restores the cursor that UpdateCursor last applied in windowed mode, or the arrow if it has
// applied none.
void BrowserImpl::OnWidgetCursor(HWND) { SetCursor(widget_cursor_ ? widget_cursor_ : LoadCursor(nullptr, IDC_ARROW)); }

// A popup gets the event first. Then a hit test resolves the frame and layout box. Moves update
// the cursor and may start a link drag, and presses arm a link. Each event is then queued in
// pending_mouse_ under a new sequence number and sent to the renderer, and OnMouseEventAck later
// runs the default action unless the page prevented it.
void BrowserImpl::HandleMouse(int kind, int x, int y, cef_mouse_button_type_t button, uint32_t modifiers,
                              int click_count, int delta_x, int delta_y) {
  if (close_state_ != CloseState::kOpen) return;
  if (view_->PopupMouse(kind, x, y)) return;
  HitResult hit = view_->HitTest(x, y);
  std::wstring href = hit.box ? hit.box->href : std::wstring();
  if (kind == kMouseMove || kind == kMouseLeave) {
    // A leave always reverts the cursor to the arrow, even over a link.
    UpdateCursor(kind == kMouseMove && !href.empty());
    if (kind == kMouseMove && !pressed_link_.empty() && !dragging_ && !drag_cancelled_ &&
        (std::abs(x - press_point_.x) > kDragThresholdPx || std::abs(y - press_point_.y) > kDragThresholdPx))
      StartLinkDrag(pressed_link_, x, y);
  }
  if (kind == kMouseDown) {
    // Counts every press that a popup did not consume.
    ++page_mouse_downs_;
    dragging_ = false, drag_cancelled_ = false;
    // Only a left press on a link arms a click or drag; any other press clears the armed link.
    if (button == MBT_LEFT && !href.empty())
      pressed_link_ = href, press_point_ = POINT{x, y};
    else
      pressed_link_.clear();
  }
  // Whether a release completes a click is decided now: the answers come later, after further input.
  bool completes_click = kind == kMouseUp && button == MBT_LEFT && !href.empty() && href == pressed_link_ &&
                         !dragging_ && !drag_cancelled_;
  // After any release nothing stays armed, so a second release without a new press cannot complete
  // a click.
  if (kind == kMouseUp) pressed_link_.clear(), dragging_ = false;
  // The box is copied by value, and has_box separates a real box from the default-constructed one
  // used when nothing was hit.
  PendingMouse pending{kind,           button, hit.frame_id, hit, hit.box ? *hit.box : LayoutBox(), hit.box != nullptr,
                       completes_click};
  pending.hit.box = nullptr;  // the layout may change before the answer comes
  // Keys and mouse events share this counter, so sequence numbers are unique across both pending
  // maps.
  int sequence = ++input_sequence_;
  pending_mouse_[sequence] = pending;
  // With no renderer, the event is acknowledged at once as not prevented, so links and selects
  // still work on the spot.
  if (!renderer_alive_) {
    OnMouseEventAck(sequence, false);
    return;
  }
  float s = view_->scale();
  ipc::MouseEvent m;
  // A zero frame id from the hit test is sent as the main frame's id.
  m.browser_id = id_, m.frame_id = hit.frame_id ? hit.frame_id : main_frame_->GetIdentifier(), m.sequence = sequence;
  m.kind = static_cast<ipc::MouseEventKind>(kind);
  // Frame-relative view pixels are divided back by the scale. Example: at scale 2, the frame point
  // (300,80) is sent as (150,40).
  m.x = static_cast<int>(hit.frame_point.x / s), m.y = static_cast<int>(hit.frame_point.y / s);
  m.button = button, m.modifiers = modifiers, m.click_count = click_count;
  m.delta_x = delta_x, m.delta_y = delta_y, m.link_url = href;
  renderer_->Send(ipc::Encode(m));
}

// Acks for unknown sequences are ignored, for example those whose entries were cleared when the
// renderer ended. Default actions need a left button, a hit box, a page that did not prevent it
// and an open browser.
void BrowserImpl::OnMouseEventAck(int sequence, bool prevented) {
  auto it = pending_mouse_.find(sequence);
  if (it == pending_mouse_.end()) return;
  PendingMouse pending = it->second;
  pending_mouse_.erase(it);
  if (prevented || close_state_ != CloseState::kOpen || !pending.has_box || pending.button != MBT_LEFT) return;
  const LayoutBox& box = pending.box;
  // A select opens on press, not on release.
  if (pending.kind == kMouseDown && box.kind == LayoutBox::kSelect) {
    view_->OpenSelect(pending.frame_id, box.index, pending.hit.box_rect_in_view);
    return;
  }
  if (!pending.completes_click) return;
  CefRefPtr<FrameImpl> frame = FindFrameOnUI(pending.frame_id);
  // If the clicked frame has gone, the link resolves in the main frame instead.
  if (!frame) frame = main_frame_;
  std::wstring referrer = frame->GetURL().ToWString();
  // A _blank target opens a foreground tab as a user gesture, with no features string.
  if (box.target == L"_blank") {
    RequestPopup(frame, box.href, std::wstring(), WOD_NEW_FOREGROUND_TAB, true, std::wstring());
    return;
  }
  CefRefPtr<FrameImpl> target = frame;
  // _top goes to the main frame, and _parent to the parent if there is one. Any other target, a
  // named frame included, navigates the clicked frame itself.
  if (box.target == L"_top")
    target = main_frame_;
  else if (box.target == L"_parent" && frame->parent())
    target = frame->parent();
  Navigate(target, box.href, NavigationKind::kNew, -1, TT_LINK, true, referrer);
}

// Acts only when the over-link state flips. The display handler gets the first chance to handle
// the change. If it does not, and the browser is windowed, the cursor is stored for OnWidgetCursor
// and set. A windowless browser with no handler gets no cursor change, though over_link_ is still
// updated.
void BrowserImpl::UpdateCursor(bool over_link) {
  if (over_link == over_link_) return;
  over_link_ = over_link;
  HCURSOR cursor = LoadCursor(nullptr, over_link ? IDC_HAND : IDC_ARROW);
  CefRefPtr<CefDisplayHandler> display = client_ ? client_->GetDisplayHandler() : nullptr;
  CefCursorInfo info;
  bool handled = display && display->OnCursorChange(this, cursor, over_link ? CT_HAND : CT_POINTER, info);
  if (!handled && !windowless_) {
    widget_cursor_ = cursor;
    SetCursor(cursor);
  }
}

// In windowless mode the render handler starts the drag, with coordinates divided back by the
// scale, and no handler means no drag. In windowed mode OnDragEnter returning true cancels the
// drag, so with no drag handler the drag counts as started. Either result blocks further drag
// attempts and any click completion until the next press.
void BrowserImpl::StartLinkDrag(const std::wstring& href, int x, int y) {
  CefRefPtr<CefDragData> data = CefDragData::Create();
  data->SetLinkURL(href);
  auto mask = static_cast<cef_drag_operations_mask_t>(DRAG_OPERATION_COPY | DRAG_OPERATION_LINK | DRAG_OPERATION_MOVE);
  bool started;
  if (windowless_) {
    CefRefPtr<CefRenderHandler> handler = render_handler();
    float s = view_->scale();
    started = handler && handler->StartDragging(this, data, mask, static_cast<int>(x / s), static_cast<int>(y / s));
  } else {
    CefRefPtr<CefDragHandler> handler = client_ ? client_->GetDragHandler() : nullptr;
    started = !(handler && handler->OnDragEnter(this, data, mask));
  }
  dragging_ = started;
  drag_cancelled_ = !started;
}

// The pre-key handler can consume the key. Otherwise a popup can take it. Otherwise it is queued
// in pending_keys_ and sent to the renderer, whose ack decides whether OnKeyEvent runs.
void BrowserImpl::HandleKey(const CefKeyEvent& event, const MSG* native) {
  if (close_state_ != CloseState::kOpen) return;
  MSG msg{};
  if (native) {
    msg = *native;
  } else {
    // Windowless keys carry a message made from the event, for the pre-key handler's benefit.
    msg.hwnd = GetWindowHandle();
    msg.message = MessageOf(event);
    msg.wParam = static_cast<WPARAM>(event.windows_key_code);
    msg.lParam = static_cast<LPARAM>(event.native_key_code);
    msg.time = static_cast<DWORD>(GetMessageTime());
    GetCursorPos(&msg.pt);
  }
  CefRefPtr<CefKeyboardHandler> keyboard = client_ ? client_->GetKeyboardHandler() : nullptr;
  bool is_shortcut = false;
  if (keyboard && keyboard->OnPreKeyEvent(this, event, &msg, &is_shortcut)) return;
  // Checked again because the pre-key handler may have started closing the browser.
  if (close_state_ != CloseState::kOpen || view_->PopupKey(event)) return;
  int sequence = ++input_sequence_;
  // The event and the message are stored so that OnKeyEvent later receives exactly what
  // OnPreKeyEvent saw.
  pending_keys_[sequence] = PendingKey{event, msg};
  // With no renderer, the key counts as unhandled, so OnKeyEvent runs synchronously.
  if (!renderer_alive_) {
    OnKeyEventAck(sequence, false);
    return;
  }
  // Keys always go to the main frame's id, whatever frame has focus.
  renderer_->Send(ipc::Encode(ipc::KeyEvent{id_, main_frame_->GetIdentifier(), sequence, event}));
}

// Only keys the page did not handle reach OnKeyEvent, and only while the browser is open. The
// entry is removed first, so a repeated ack does nothing.
void BrowserImpl::OnKeyEventAck(int sequence, bool handled) {
  auto it = pending_keys_.find(sequence);
  if (it == pending_keys_.end()) return;
  PendingKey pending = it->second;
  pending_keys_.erase(it);
  CefRefPtr<CefKeyboardHandler> keyboard = client_ ? client_->GetKeyboardHandler() : nullptr;
  if (!handled && keyboard && close_state_ == CloseState::kOpen)
    keyboard->OnKeyEvent(this, pending.event, &pending.msg);
}

}  // namespace cefimpl
