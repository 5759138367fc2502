/*
 * Holds the per-window state of a control tree: its root, the focus, hover and click targets,
 * timers, fonts, images, default attributes, and the lists of notifiers and filters. The window
 * procedure forwards messages to MessageHandler. MessageHandler lays the root out on resize and
 * paints it through an off-screen DIB, which is blitted for opaque windows and pushed with
 * UpdateLayeredWindow for layered ones. It also routes mouse input to the control under the
 * pointer or to the one holding the click, and turns Win32 timers into control timer events.
 * AttachDialog installs a root and posts a message that sends "windowinit" once. Each initialized
 * manager joins a process-wide list, which lets the message loop run pre-message filters for a
 * window or its ancestors.
 */
#include "duikit/UIManager.h"

#include "Attributes.h"
#include "Render.h"
#include "SkinResources.h"
#include "ZipArchive.h"

#include <windowsx.h>

#include <algorithm>

namespace DUIKIT_NAMESPACE {

namespace {

// Win32 ids of control timers: far from the small ids that windows pick for their own timers.
constexpr UINT_PTR kTimerIdBase = 0x4B490000;

// Posted by AttachDialog; its handling sends "windowinit".
UINT WindowInitMessage() {
  // Registered once per process on first use, so every manager compares against the same id.
  static const UINT message = ::RegisterWindowMessageW(L"DuiKit_WindowInit");
  return message;
}

// Posted when a layered window needs pushing again.
UINT LayeredPaintMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"DuiKit_LayeredPaint");
  return message;
}

// Never destroyed: window objects may still go away while the process exits.
std::vector<CPaintManagerUI*>& AllManagers() {
  static auto* managers = new std::vector<CPaintManagerUI*>;
  return *managers;
}

// Accepts whatever the tree search offers; the flags passed to FindControl do the filtering.
CControlUI* CALLBACK MatchAny(CControlUI* pControl, LPVOID) { return pControl; }

CControlUI* CALLBACK MatchName(CControlUI* pControl, LPVOID pData) {
  // Compares the control's name with the string passed as the search data.
  return pControl->GetName() == static_cast<LPCTSTR>(pData) ? pControl : nullptr;
}

// Native child windows may belong to other threads and paint before this window does: as if it had
// WS_CLIPCHILDREN, a late paint of this window never covers what they drew.
void ExcludeChildWindows(HWND hWnd, HDC hdc) {
  // Walks the direct children only. A hidden child, or one whose rectangle cannot be read, leaves
  // the clip untouched.
  for (HWND child = ::GetWindow(hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    if (!::IsWindowVisible(child) || !::GetWindowRect(child, &rc)) continue;
    ::MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&rc), 2);
    ::ExcludeClipRect(hdc, rc.left, rc.top, rc.right, rc.bottom);
  }
}

// The screen cursor position in this window's client coordinates, used where a message carries no
// point.
POINT CursorInClient(HWND hWnd) {
  POINT pt{};
  ::GetCursorPos(&pt);
  ::ScreenToClient(hWnd, &pt);
  return pt;
}

}  // namespace

// Links a control's own timer id to the Win32 timer id that stands for it on the paint window.
struct CPaintManagerUI::TTimerInfo {
  CControlUI* pSender;
  UINT nLocalID;
  UINT_PTR uWinTimer;
};

// The back buffer that every paint draws into before it reaches the window.
class CPaintManagerUI::Painter {
 public:
  ~Painter() { Release(); }

  // The DIB and DC are kept while the size stays the same. A new size releases both and makes a
  // fresh pair, and if the bitmap fails it returns null and holds nothing.
  HDC Prepare(int cx, int cy) {
    if (m_dc && cx == m_cx && cy == m_cy) return m_dc;
    Release();
    m_bitmap = render::CreateDib(cx, cy, &m_bits);
    if (!m_bitmap) return nullptr;
    m_dc = ::CreateCompatibleDC(nullptr);
    // The original bitmap is kept so that Release can select it back before deleting the DC.
    m_old = ::SelectObject(m_dc, m_bitmap);
    m_cx = cx;
    m_cy = cy;
    return m_dc;
  }

  // Pixel memory of the DIB, valid until the next size change or until the painter is destroyed.
  DWORD* Bits() const { return m_bits; }

 private:
  void Release() {
    if (m_dc) {
      ::SelectObject(m_dc, m_old);
      ::DeleteDC(m_dc);
    }
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_dc = nullptr;
    m_bitmap = nullptr;
  }

  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  DWORD* m_bits = nullptr;
  int m_cx = 0;
  int m_cy = 0;
};

CPaintManagerUI::CPaintManagerUI()
    : m_hWndPaint(nullptr),
      m_pOwner(nullptr),
      m_pRoot(nullptr),
      m_pFocus(nullptr),
      m_pEventHover(nullptr),
      m_pEventClick(nullptr),
      m_bUpdateNeeded(false),
      m_bWindowInitSent(false),
      m_bMouseTracking(false),
      m_szInitWindowSize{0, 0},
      m_rcCaption{0, 0, 0, 0},
      m_rcSizeBox{0, 0, 0, 0},
      m_szRoundCorner{0, 0},
      m_szMinWindow{0, 0},
      m_szMaxWindow{0, 0},
      m_bTransparent(false),
      m_bLayeredPaintPosted(false),
      m_painter(std::make_unique<Painter>()),
      m_iDefaultFont(-1),
      m_uTimerSerial(0) {}

// The root is deleted first, then every Win32 timer, font and decoded bitmap. Last, the manager
// leaves the global list, so TranslateMessage no longer finds it.
CPaintManagerUI::~CPaintManagerUI() {
  delete m_pRoot;
  for (const TTimerInfo& t : m_timers) ::KillTimer(m_hWndPaint, t.uWinTimer);
  for (auto& [id, font] : m_fonts) ::DeleteObject(font.hFont);
  for (auto& [file, image] : m_images) {
    if (image.hBitmap) ::DeleteObject(image.hBitmap);
  }
  auto& all = AllManagers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// The manager joins the global list only once, however often Init is called.
void CPaintManagerUI::Init(HWND hWnd) {
  m_hWndPaint = hWnd;
  auto& all = AllManagers();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

HWND CPaintManagerUI::GetPaintWindow() const { return m_hWndPaint; }
void CPaintManagerUI::SetOwner(CWindowWnd* pOwner) { m_pOwner = pOwner; }
CWindowWnd* CPaintManagerUI::GetOwner() const { return m_pOwner; }
bool CPaintManagerUI::IsWndGlass() const { return false; }

SIZE CPaintManagerUI::GetInitSize() const { return m_szInitWindowSize; }
void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_szInitWindowSize = SIZE{cx, cy};
  // The size is always remembered, but the window is resized only when it exists and both sides
  // are positive.
  if (m_hWndPaint && cx > 0 && cy > 0) {
    ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}
const RECT& CPaintManagerUI::GetCaptionRect() const { return m_rcCaption; }
void CPaintManagerUI::SetCaptionRect(const RECT& rcCaption) { m_rcCaption = rcCaption; }
const RECT& CPaintManagerUI::GetSizeBox() const { return m_rcSizeBox; }
void CPaintManagerUI::SetSizeBox(const RECT& rcSizeBox) { m_rcSizeBox = rcSizeBox; }
SIZE CPaintManagerUI::GetRoundCorner() const { return m_szRoundCorner; }
void CPaintManagerUI::SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
SIZE CPaintManagerUI::GetMinInfo() const { return m_szMinWindow; }
void CPaintManagerUI::SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
SIZE CPaintManagerUI::GetMaxInfo() const { return m_szMaxWindow; }
void CPaintManagerUI::SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
bool CPaintManagerUI::IsBackgroundTransparent() const { return m_bTransparent; }

void CPaintManagerUI::SetBackgroundTransparent(bool bTrans) {
  m_bTransparent = bTrans;
  if (!m_hWndPaint) return;
  // With the layered style set, later invalidations push the whole window through the posted
  // message instead of waiting for WM_PAINT.
  LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE);
  exStyle = bTrans ? (exStyle | WS_EX_LAYERED) : (exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  ::SetWindowLongPtrW(m_hWndPaint, GWL_EXSTYLE, exStyle);
  Invalidate();
}

HFONT CPaintManagerUI::AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                               bool bDefault) {
  LOGFONTW lf{};
  // A negative height asks GDI to match the character height; for example, nSize 12 gives -12.
  lf.lfHeight = -nSize;
  lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = bUnderline;
  lf.lfItalic = bItalic;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  wcsncpy_s(lf.lfFaceName, pStrFontName ? pStrFontName : L"", _TRUNCATE);
  HFONT hFont = ::CreateFontIndirectW(&lf);
  if (!hFont) return nullptr;
  TFontInfo info{hFont, pStrFontName, nSize, bBold, bUnderline, bItalic, {}};
  // Metrics are read on a screen DC with the font selected, and the old object is restored
  // afterwards.
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, hFont);
  ::GetTextMetricsW(dc, &info.tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  auto it = m_fonts.find(id);
  // Replacing an id deletes its old HFONT, so handles returned earlier for that id stop being
  // valid.
  if (it != m_fonts.end()) {
    ::DeleteObject(it->second.hFont);
    it->second = info;
  } else {
    m_fonts.emplace(id, info);
  }
  // The first font added becomes the default. A later font replaces it only when bDefault is set.
  if (bDefault || m_iDefaultFont < 0) m_iDefaultFont = id;
  return hFont;
}

const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
  auto it = m_fonts.find(id);
  // An unknown id falls back to the default font. The result is null only if that font is missing
  // too.
  if (it == m_fonts.end()) it = m_fonts.find(m_iDefaultFont);
  return it == m_fonts.end() ? nullptr : &it->second;
}

HFONT CPaintManagerUI::GetFont(int id) const {
  const TFontInfo* info = GetFontInfo(id);
  // With no matching font and no default, the stock GUI font is returned, so callers still get a
  // handle.
  return info ? info->hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR pStrFile) {
  // Null or empty names are not looked up.
  if (!pStrFile || !*pStrFile) return nullptr;
  // The cache is keyed by the archive's normalized name, so spellings that normalize alike share
  // one entry.
  std::wstring key = ZipArchive::NormalizeName(pStrFile);
  auto it = m_images.find(key);
  if (it == m_images.end()) {
    // A picture that cannot be had is remembered as such, so painting does not read it again.
    TImageInfo info{nullptr, 0, 0};
    std::vector<uint8_t> bytes;
    if (SkinResources::Get().LoadFile(pStrFile, bytes)) render::DecodeImage(bytes, info);
    it = m_images.emplace(key, info).first;
  }
  return it->second.hBitmap ? &it->second : nullptr;
}

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList) {
  CDuiString key(pStrControlName);
  // Control names are lowercased, so lookups ignore case. A second list for the same name replaces
  // the first.
  key.MakeLower();
  m_defaultAttributes[key.GetData()] = pStrControlAttrList;
}

LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
  CDuiString key(pStrControlName);
  key.MakeLower();
  auto it = m_defaultAttributes.find(key.GetData());
  return it == m_defaultAttributes.end() ? nullptr : it->second.GetData();
}

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (!pControl || !m_hWndPaint) return false;
  // An older, different root is deleted; attaching the same root again keeps it.
  if (m_pRoot && m_pRoot != pControl) delete m_pRoot;
  m_pRoot = pControl;
  // Pointers into the old tree are dropped so that no later event reaches it.
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
  // Laid out first, so that DoInit (a control making a child window, say) sees the control's real rectangle.
  pControl->SetManager(this, nullptr, false);
  LayoutRoot();
  InitControls(pControl);
  // The post is skipped once "windowinit" has been sent, and SendWindowInit ignores repeats.
  if (!m_bWindowInitSent) ::PostMessageW(m_hWndPaint, WindowInitMessage(), 0, 0);
  return true;
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  // This is the same call as in AttachDialog but with the last flag true. The attach path runs it
  // after LayoutRoot.
  pControl->SetManager(this, pParent, true);
  return true;
}

// Clears every reference the manager holds to a control, its timers included.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  KillTimer(pControl);
  if (m_pFocus == pControl) m_pFocus = nullptr;
  if (m_pEventHover == pControl) m_pEventHover = nullptr;
  if (m_pEventClick == pControl) m_pEventClick = nullptr;
  if (m_pRoot == pControl) m_pRoot = nullptr;
}

CControlUI* CPaintManagerUI::GetRoot() const { return m_pRoot; }

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_pRoot) return nullptr;
  // Hit test for input: only visible, enabled controls that take part in hit testing are found.
  return m_pRoot->FindControl(MatchAny, &pt, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_HITTEST);
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  if (!m_pRoot || !pstrName) return nullptr;
  // Searches all controls, whatever their visibility. The cast only passes the name through the
  // search's data pointer.
  return m_pRoot->FindControl(MatchName, const_cast<LPTSTR>(pstrName), UIFIND_ALL);
}

void CPaintManagerUI::NeedUpdate() {
  // The flag makes the next Render or SendWindowInit lay the root out again.
  m_bUpdateNeeded = true;
  Invalidate();
}

void CPaintManagerUI::Invalidate() {
  RECT client{};
  if (m_hWndPaint && ::GetClientRect(m_hWndPaint, &client)) Invalidate(client);
}

void CPaintManagerUI::Invalidate(const RECT& rcItem) {
  if (!m_hWndPaint) return;
  // An opaque window invalidates just the given rectangle, while a layered window ignores it.
  if (!m_bTransparent) {
    ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
    return;
  }
  // A layered window gets no WM_PAINT until it has been pushed once: it is pushed whole, once per message pass.
  if (!m_bLayeredPaintPosted) m_bLayeredPaintPosted = ::PostMessageW(m_hWndPaint, LayeredPaintMessage(), 0, 0) != 0;
}

CControlUI* CPaintManagerUI::GetFocus() const { return m_pFocus; }

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
  // Setting the current focus again sends nothing.
  if (pControl == m_pFocus) return;
  CControlUI* old = m_pFocus;
  // The new focus is stored before KILLFOCUS goes out, so the control losing focus already sees
  // that it is no longer focused.
  m_pFocus = pControl;
  if (old) DispatchMouseEvent(old, UIEVENT_KILLFOCUS, 0, 0);
  if (pControl) DispatchMouseEvent(pControl, UIEVENT_SETFOCUS, 0, 0);
}

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (!pControl || !m_hWndPaint) return false;
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const TTimerInfo& t) { return t.pSender == pControl && t.nLocalID == nTimerID; });
  // A control re-arming the same local id reuses its Win32 id, so SetTimer replaces the interval
  // instead of adding a second timer. New ids count up from the base and wrap every 65536; for
  // example, serial 3 gives kTimerIdBase + 3.
  UINT_PTR winTimer = it != m_timers.end() ? it->uWinTimer : kTimerIdBase + (m_uTimerSerial++ & 0xFFFF);
  if (!::SetTimer(m_hWndPaint, winTimer, uElapse, nullptr)) return false;
  // The timer is recorded only after Win32 accepted it, so a failed SetTimer leaves no entry.
  if (it == m_timers.end()) m_timers.push_back(TTimerInfo{pControl, nTimerID, winTimer});
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const TTimerInfo& t) { return t.pSender == pControl && t.nLocalID == nTimerID; });
  if (it == m_timers.end()) return false;
  ::KillTimer(m_hWndPaint, it->uWinTimer);
  m_timers.erase(it);
  return true;
}

// Removes every timer of one control, as ReapObjects does when a control is reaped.
void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->pSender == pControl) {
      ::KillTimer(m_hWndPaint, it->uWinTimer);
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
}

// Only ids this manager created are handled. Others return false and go to the window's default
// handling.
bool CPaintManagerUI::HandleTimer(UINT_PTR nWinTimerId) {
  auto it =
      std::find_if(m_timers.begin(), m_timers.end(), [&](const TTimerInfo& t) { return t.uWinTimer == nWinTimerId; });
  if (it == m_timers.end()) return false;
  TEventUI event{};
  event.Type = UIEVENT_TIMER;
  event.pSender = it->pSender;
  event.dwTimestamp = ::GetTickCount();
  // The control sees its own local id in wParam, not the Win32 id.
  event.wParam = it->nLocalID;
  it->pSender->DoEvent(event);
  return true;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* pControl) {
  // Null and duplicate notifiers are refused, so each one is told only once.
  if (!pControl || std::find(m_notifiers.begin(), m_notifiers.end(), pControl) != m_notifiers.end()) return false;
  m_notifiers.push_back(pControl);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pControl) {
  auto it = std::find(m_notifiers.begin(), m_notifiers.end(), pControl);
  if (it == m_notifiers.end()) return false;
  m_notifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& Msg) {
  // The timestamp and cursor are filled in here, overwriting whatever the caller set.
  Msg.dwTimestamp = ::GetTickCount();
  if (m_hWndPaint) Msg.ptMouse = CursorInClient(m_hWndPaint);
  // The sender sees the message first and can stop it from reaching the notifiers by returning
  // false.
  if (Msg.pSender && !Msg.pSender->OnNotify(&Msg)) return;
  // A copy: a notifier may leave the list while it is told.
  std::vector<INotifyUI*> notifiers = m_notifiers;
  for (INotifyUI* notifier : notifiers) notifier->Notify(Msg);
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam) {
  // The fields follow TNotifyUI's order: type, sender, timestamp, point, wParam, lParam. The zero
  // timestamp and point are filled in by the overload above.
  TNotifyUI msg{pstrMessage, pControl, 0, POINT{0, 0}, wParam, lParam};
  SendNotify(msg);
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) {
  if (!pFilter ||
      std::find(m_preMessageFilters.begin(), m_preMessageFilters.end(), pFilter) != m_preMessageFilters.end()) {
    return false;
  }
  m_preMessageFilters.push_back(pFilter);
  return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
  auto it = std::find(m_preMessageFilters.begin(), m_preMessageFilters.end(), pFilter);
  if (it == m_preMessageFilters.end()) return false;
  m_preMessageFilters.erase(it);
  return true;
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // Copied so a filter may remove itself. The first filter that sets handled ends the search, and
  // its result is returned.
  std::vector<IMessageFilterUI*> filters = m_preMessageFilters;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = result;
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::LayoutRoot() {
  if (!m_pRoot || !m_hWndPaint) return;
  RECT client{};
  ::GetClientRect(m_hWndPaint, &client);
  // An empty client area keeps the update flag set, so layout is tried again by the next Render or
  // window-init.
  if (::IsRectEmpty(&client)) {
    m_bUpdateNeeded = true;
    return;
  }
  m_pRoot->SetPos(client, false);
  m_bUpdateNeeded = false;
  Invalidate();
}

void CPaintManagerUI::SendWindowInit() {
  // Runs at most once per manager and needs a root. Whichever comes first of the posted message, a
  // layered push or WM_PAINT sends it.
  if (m_bWindowInitSent || !m_pRoot) return;
  m_bWindowInitSent = true;
  if (m_bUpdateNeeded) LayoutRoot();
  SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
}

HDC CPaintManagerUI::Render(const RECT& area) {
  RECT client{};
  ::GetClientRect(m_hWndPaint, &client);
  // With no root or an empty client there is nothing to draw, and callers then skip the blit or
  // push.
  if (!m_pRoot || ::IsRectEmpty(&client)) return nullptr;
  if (m_bUpdateNeeded) LayoutRoot();
  // The back buffer always covers the whole client, so later partial paints reuse it.
  HDC mem = m_painter->Prepare(client.right, client.bottom);
  RECT clip{};
  // An area outside the client gives no clip, and nothing is drawn.
  if (!mem || !::IntersectRect(&clip, &area, &client)) return nullptr;
  render::CanvasScope canvas(mem, m_painter->Bits(), client.right, client.bottom);
  // The DC state is saved and restored so that the next paint starts without this clip.
  int saved = ::SaveDC(mem);
  ::IntersectClipRect(mem, clip.left, clip.top, clip.right, clip.bottom);
  // Opaque windows start from white, layered ones from nothing at all.
  render::ClearRect(mem, clip, m_bTransparent ? 0 : 0xFFFFFFFF);
  m_pRoot->DoPaint(mem, clip);
  ::RestoreDC(mem, saved);
  ::GdiFlush();
  return mem;
}

void CPaintManagerUI::Paint() {
  PAINTSTRUCT ps{};
  HDC hdc = ::BeginPaint(m_hWndPaint, &ps);
  // A layered window ignores the update rectangle and pushes the whole client. BeginPaint and
  // EndPaint still pair up to validate the region.
  if (m_bTransparent) {
    PaintLayered();
  } else if (HDC mem = Render(ps.rcPaint)) {
    // Only the dirty rectangle is copied, at the same offset in the back buffer and in the window.
    ExcludeChildWindows(m_hWndPaint, hdc);
    ::BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  }
  ::EndPaint(m_hWndPaint, &ps);
}

void CPaintManagerUI::PaintLayered() {
  // Cleared first, so an Invalidate during rendering posts a fresh push.
  m_bLayeredPaintPosted = false;
  RECT client{};
  ::GetClientRect(m_hWndPaint, &client);
  if (HDC mem = Render(client)) {
    POINT source{0, 0};
    SIZE size{client.right, client.bottom};
    // Per-pixel alpha from the DIB at full constant opacity. The window keeps its position because
    // no destination point is passed.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(m_hWndPaint, nullptr, nullptr, &size, mem, &source, 0, &blend, ULW_ALPHA);
  }
}

void CPaintManagerUI::UpdateHover(POINT pt) {
  CControlUI* hover = FindControl(pt);
  // Without a change no events are sent. Otherwise the old control gets MOUSELEAVE before the new
  // one gets MOUSEENTER.
  if (hover == m_pEventHover) return;
  CControlUI* old = m_pEventHover;
  m_pEventHover = hover;
  if (old) DispatchMouseEvent(old, UIEVENT_MOUSELEAVE, 0, MAKELPARAM(pt.x, pt.y));
  if (hover) DispatchMouseEvent(hover, UIEVENT_MOUSEENTER, 0, MAKELPARAM(pt.x, pt.y));
}

void CPaintManagerUI::DispatchMouseEvent(CControlUI* pControl, int type, WPARAM wParam, LPARAM lParam) {
  TEventUI event{};
  event.Type = type;
  event.pSender = pControl;
  event.dwTimestamp = ::GetTickCount();
  // lParam carries client coordinates packed as signed 16-bit values, and the low word of wParam
  // serves as the key state.
  event.ptMouse = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  event.wKeyState = static_cast<WORD>(wParam);
  event.wParam = wParam;
  event.lParam = lParam;
  pControl->DoEvent(event);
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (!m_hWndPaint) return false;
  // The registered ids are not compile-time constants, so they are checked before the switch.
  if (uMsg == WindowInitMessage()) {
    SendWindowInit();
    lRes = 0;
    return true;
  }
  if (uMsg == LayeredPaintMessage()) {
    SendWindowInit();
    if (m_bTransparent) PaintLayered();
    lRes = 0;
    return true;
  }
  switch (uMsg) {
    case WM_ERASEBKGND:
      // Reports the background as erased, so the system draws nothing beneath the back buffer.
      lRes = 1;
      return true;
    case WM_PAINT:
      // "windowinit" comes before the first paint even when the posted message is still queued.
      SendWindowInit();
      Paint();
      lRes = 0;
      return true;
    case WM_SIZE:
      // Also while hidden: controls with windows of their own follow the window's size at once.
      if (m_pRoot && wParam != SIZE_MINIMIZED) LayoutRoot();
      // Not consumed, so the window's own size handling runs as well.
      return false;
    case WM_TIMER:
      if (!HandleTimer(wParam)) return false;
      lRes = 0;
      return true;
    case WM_MOUSEMOVE: {
      // TrackMouseEvent is armed once per entry, and WM_MOUSELEAVE clears the flag so it is armed
      // again on the next move.
      if (!m_bMouseTracking) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWndPaint, 0};
        m_bMouseTracking = ::TrackMouseEvent(&tme) != FALSE;
      }
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UpdateHover(pt);
      // While a button is held, the pressed control gets every move, even outside itself;
      // otherwise the hovered control does.
      if (CControlUI* target = m_pEventClick ? m_pEventClick : m_pEventHover) {
        DispatchMouseEvent(target, UIEVENT_MOUSEMOVE, wParam, lParam);
      }
      return false;
    }
    case WM_MOUSELEAVE:
      m_bMouseTracking = false;
      // While a press is in progress, hover is kept until the button is released.
      if (m_pEventHover && !m_pEventClick) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        DispatchMouseEvent(old, UIEVENT_MOUSELEAVE, 0, lParam);
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      CControlUI* pControl = FindControl(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Clicks on empty space are left to the window.
      if (!pControl) return false;
      ::SetCapture(m_hWndPaint);
      // Capture and m_pEventClick together send the release to the same control, wherever it
      // happens.
      m_pEventClick = pControl;
      pControl->SetFocus();
      DispatchMouseEvent(pControl, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, wParam, lParam);
      lRes = 0;
      return true;
    }
    case WM_LBUTTONUP: {
      if (!m_pEventClick) return false;
      CControlUI* pControl = m_pEventClick;
      m_pEventClick = nullptr;
      ::ReleaseCapture();
      // Nothing of this manager is touched after the event: a click may destroy the window and its manager.
      DispatchMouseEvent(pControl, UIEVENT_BUTTONUP, wParam, lParam);
      lRes = 0;
      return true;
    }
    case WM_SETCURSOR: {
      // Only the client area is handled, so borders and caption keep their system cursors.
      if (LOWORD(lParam) != HTCLIENT) return false;
      POINT pt = CursorInClient(m_hWndPaint);
      CControlUI* pControl = FindControl(pt);
      if (!pControl) return false;
      DispatchMouseEvent(pControl, UIEVENT_SETCURSOR, 0, MAKELPARAM(pt.x, pt.y));
      // TRUE tells Windows that the cursor has been set.
      lRes = TRUE;
      return true;
    }
    default:
      return false;
  }
}

HINSTANCE CPaintManagerUI::GetInstance() {
  HINSTANCE instance = SkinResources::Get().instance;
  // Falls back to the executable's module when no instance was set.
  return instance ? instance : ::GetModuleHandleW(nullptr);
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst) { SkinResources::Get().instance = hInst; }

CDuiString CPaintManagerUI::GetInstancePath() {
  wchar_t path[MAX_PATH + 1] = {0};
  DWORD n = ::GetModuleFileNameW(GetInstance(), path, MAX_PATH);
  CDuiString folder(path, static_cast<int>(n));
  // Keeps the folder with its trailing backslash; for example, a module at C:\app\run.exe gives
  // C:\app\.
  return folder.Left(folder.ReverseFind(L'\\') + 1);
}

HINSTANCE CPaintManagerUI::GetResourceDll() {
  HINSTANCE dll = SkinResources::Get().resourceDll;
  // Resources come from the main instance unless a separate resource module was set.
  return dll ? dll : GetInstance();
}

void CPaintManagerUI::SetResourceDll(HINSTANCE hInst) { SkinResources::Get().resourceDll = hInst; }

const CDuiString& CPaintManagerUI::GetResourcePath() { return SkinResources::Get().resourcePath; }

void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
  CDuiString& path = SkinResources::Get().resourcePath;
  path = pStrPath;
  // A missing separator is appended, so "skin" becomes "skin\"; an empty path stays empty.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' && path[path.GetLength() - 1] != L'/') path += L'\\';
}

void CPaintManagerUI::SetResourceZip(LPCTSTR pstrName, LPVOID pData, unsigned int nSize) {
  SkinResources::Get().UseArchive(pstrName, pData, nSize);
}

void CPaintManagerUI::SetResourceZip(LPCTSTR pstrZip, bool bCachedResourceZip) {
  SkinResources::Get().UseArchiveFile(pstrZip, bCachedResourceZip);
}

const CDuiString& CPaintManagerUI::GetResourceZip() { return SkinResources::Get().zipName; }

bool CPaintManagerUI::IsCachedResourceZip() { return SkinResources::Get().zipCached; }

void CPaintManagerUI::MessageLoop() {
  MSG msg{};
  // Runs until WM_QUIT, where GetMessageW returns 0, or until an error, where it returns -1.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A message that a pre-filter handled is neither translated nor dispatched.
    if (!TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

bool CPaintManagerUI::TranslateMessage(const LPMSG pMsg) {
  // Walks from the target window up through its parents. The first window with a manager decides,
  // even if none of its filters handles the message.
  for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
    for (CPaintManagerUI* manager : AllManagers()) {
      if (manager->m_hWndPaint != hWnd) continue;
      LRESULT lRes = 0;
      return manager->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes);
    }
  }
  return false;
}

}  // namespace DUIKIT_NAMESPACE
