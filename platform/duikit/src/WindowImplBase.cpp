/*
 * Base for windows whose content the kit's paint manager builds from a skin. HandleMessage sends a
 * fixed set of messages to virtual handlers, which report through bHandled. Anything left
 * unhandled goes to the paint manager and then to the default procedure. At WM_CREATE the paint
 * manager is bound to the window and the skin is built, if needed after loading a zipped skin from
 * a module resource. The control tree is attached before InitWindow runs. The non-client handlers
 * let a window drawn without a system frame be sized at its edges and dragged by its caption area.
 */
#include "duikit/WindowImplBase.h"

#include "SkinResources.h"

#include <windowsx.h>

namespace DUIKIT_NAMESPACE {

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() = default;

UINT WindowImplBase::GetClassStyle() const { return 0; }

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // Starts as handled, so a handler must clear bHandled for the message to reach the paint manager
  // and the default procedure.
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CLOSE:
      lRes = OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case WM_DESTROY:
      lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCACTIVATE:
      lRes = OnNcActivate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCCALCSIZE:
      lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCPAINT:
      lRes = OnNcPaint(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
      break;
    case WM_GETMINMAXINFO:
      lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZE:
      lRes = OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SYSCOMMAND:
      lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KEYDOWN:
      lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KILLFOCUS:
      lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SETFOCUS:
      lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONDOWN:
      lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONUP:
      lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
      break;
    default:
      lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
      break;
  }
  if (bHandled) return lRes;
  if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// Undoes the filter and notifier registrations made in OnCreate, since the window is gone when
// this runs.
void WindowImplBase::OnFinalMessage(HWND) {
  m_PaintManager.RemovePreMessageFilter(this);
  m_PaintManager.RemoveNotifier(this);
}

void WindowImplBase::InitWindow() {}

CControlUI* WindowImplBase::CreateControl(LPCTSTR) { return nullptr; }

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

bool WindowImplBase::HasSystemCaption() const {
  return (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // Activation goes on; only the system caption is not painted.
  if (!HasSystemCaption() || ::IsIconic(m_hWnd)) bHandled = FALSE;
  return TRUE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // With the full WS_CAPTION style, the message is consumed with 0 and the default non-client
  // sizing does not run; otherwise it passes on.
  if (!HasSystemCaption()) bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // Follows the same rule as OnNcCalcSize: default non-client painting runs only without the full
  // WS_CAPTION style.
  if (!HasSystemCaption()) bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  // lParam holds screen coordinates. A point outside the client area is left to the default
  // handling.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (!::PtInRect(&client, pt)) {
    bHandled = FALSE;
    return 0;
  }
  // A maximized window skips the size box. Otherwise, with a size box of 4 on every side of a 300
  // x 200 client, x 2 with y 100 gives HTLEFT, and x 2 with y 1 gives HTTOPLEFT.
  if (!::IsZoomed(m_hWnd)) {
    const RECT& box = m_PaintManager.GetSizeBox();
    bool left = pt.x < client.left + box.left, right = pt.x >= client.right - box.right;
    bool top = pt.y < client.top + box.top, bottom = pt.y >= client.bottom - box.bottom;
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
  }
  const RECT& caption = m_PaintManager.GetCaptionRect();
  // The caption's left, top and right are insets from the client's edges. A negative bottom
  // stretches the caption down to the client's bottom.
  int captionBottom = caption.bottom < 0 ? client.bottom : client.top + caption.bottom;
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= client.top + caption.top &&
      pt.y < captionBottom) {
    // The window is dragged only from a point over no control, or over a control without the
    // button interface, so buttons in the caption stay clickable.
    if (IsInStaticControl(m_PaintManager.FindControl(pt))) return HTCAPTION;
  }
  return HTCLIENT;
}

bool WindowImplBase::IsInStaticControl(CControlUI* pControl) {
  // A null control counts as static, so empty caption area drags the window.
  return !pControl || pControl->GetInterface(DUI_CTR_BUTTON) == nullptr;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
  // The position is relative to the monitor, so a maximized window fills the work area. On a 1920
  // x 1080 monitor whose work area ends at y 1040, the position is 0,0 and the size 1920 x 1040.
  info->ptMaxPosition = POINT{monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
  info->ptMaxSize = POINT{monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
  SIZE minInfo = m_PaintManager.GetMinInfo(), maxInfo = m_PaintManager.GetMaxInfo();
  // A zero or negative minimum leaves the system's own minimum track size in place.
  if (minInfo.cx > 0) info->ptMinTrackSize.x = minInfo.cx;
  if (minInfo.cy > 0) info->ptMinTrackSize.y = minInfo.cy;
  // Without maxinfo the window may be made larger than the screen.
  info->ptMaxTrackSize.x = maxInfo.cx > 0 ? maxInfo.cx : SHRT_MAX;
  info->ptMaxTrackSize.y = maxInfo.cy > 0 ? maxInfo.cy : SHRT_MAX;
  bHandled = TRUE;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  SIZE corner = m_PaintManager.GetRoundCorner();
  // A region is set only for round corners on an opaque background, and not while minimized. A 300
  // x 200 window gets a region from 0,0 to 301,201.
  if (wParam != SIZE_MINIMIZED && (corner.cx > 0 || corner.cy > 0) && !m_PaintManager.IsBackgroundTransparent()) {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    ::OffsetRect(&rc, -rc.left, -rc.top);
    // The region's right and bottom edges are exclusive.
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, rc.right + 1, rc.bottom + 1, corner.cx, corner.cy), TRUE);
  }
  // Passed on in every case, so the paint manager still sees the new size.
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

bool WindowImplBase::LoadSkinArchive() {
  LPCTSTR id = GetResourceID();
  CDuiString name;
  // An integer resource ID becomes a name such as "RESID:101"; a string ID is appended as it is.
  if (IS_INTRESOURCE(id))
    name.Format(_T("RESID:%d"), static_cast<int>(reinterpret_cast<UINT_PTR>(id)));
  else
    name = CDuiString(_T("RESID:")) + id;
  // The kit's zip is shared, so when it already carries this name the resource is not loaded
  // again.
  if (CPaintManagerUI::GetResourceZip() == name.GetData()) return true;
  const void* data = nullptr;
  size_t size = 0;
  // The bytes stay in the loaded module's image, which outlives every window of the module.
  if (!SkinResources::Get().LoadResource(id, _T("ZIPRES"), data, size)) return false;
  // Registers the bytes under that name, so the next window asking for the same resource returns
  // early above.
  CPaintManagerUI::SetResourceZip(name, const_cast<void*>(data), static_cast<unsigned int>(size));
  return true;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  // The paint manager is bound to the window before the builder runs, because the builder creates
  // controls into it.
  m_PaintManager.Init(m_hWnd);
  m_PaintManager.SetOwner(this);
  m_PaintManager.AddPreMessageFilter(this);
  // The resource path is static, so every window of the kit shares it.
  CPaintManagerUI::SetResourcePath(GetSkinFolder());
  CControlUI* root = nullptr;
  // For a zip resource, the skin is built only once the archive has loaded; other resource types
  // build straight away.
  if (GetResourceType() != UILIB_ZIPRESOURCE || LoadSkinArchive()) {
    CDialogBuilder builder;
    root = builder.Create(GetSkinFile().GetData(), nullptr, this, &m_PaintManager);
  }
  if (!root) {
    CDuiString message;
    message.Format(_T("window kit: the skin \"%s\" of window class \"%s\" cannot be built\n"), GetSkinFile().GetData(),
                   GetWindowClassName());
    ::OutputDebugStringW(message);
    // Returning -1 from WM_CREATE makes creation fail, so CreateWindowExW returns null.
    return -1;
  }
  m_PaintManager.AttachDialog(root);
  m_PaintManager.AddNotifier(this);
  // Runs last, once the control tree is attached and notifications reach this window.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Only Escape is handled: it closes with IDCANCEL, which ShowModal then returns. Other keys pass
  // on.
  LRESULT lRes = ResponseDefaultKeyEvent(wParam);
  bHandled = lRes != 0;
  return lRes;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

UILIB_RESOURCETYPE WindowImplBase::GetResourceType() const { return UILIB_FILE; }

LPCTSTR WindowImplBase::GetResourceID() const { return _T(""); }

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam != VK_ESCAPE) return 0;
  Close(IDCANCEL);
  return 1;
}

void WindowImplBase::Notify(TNotifyUI&) {}

// As a pre-message filter, the base version takes no message.
LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

IWindowBase::IWindowBase(LPCTSTR pstrName) : m_sName(pstrName) {}

IWindowBase::~IWindowBase() = default;

// An empty name falls back to one shared class name.
LPCTSTR IWindowBase::GetWindowClassName() const { return m_sName.IsEmpty() ? _T("UiLibWindow") : m_sName.GetData(); }

// Forwards the kit's init hook to Init for subclasses of this interface.
void IWindowBase::InitWindow() { Init(); }

void IWindowBase::Init() {}

CDuiString IWindowBase::GetMLStringsPath() { return CDuiString(); }

void IWindowBase::ChooseLanuage() {}

void IWindowBase::StartGlassEffect() {}

}  // namespace DUIKIT_NAMESPACE
