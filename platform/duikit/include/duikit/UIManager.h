// The paint manager: one per kit window. It holds the window's controls, fonts, images and timers, lays the
// controls out, paints them, turns mouse messages into control events and sends notifications. Its static part
// holds the module's kit state: instance, resource path, the process-wide skin archive, the message loop.
#pragma once

#include "UIControl.h"

#include <map>
#include <memory>
#include <vector>

namespace DUIKIT_NAMESPACE {

class CWindowWnd;

struct TFontInfo {
  HFONT hFont;
  CDuiString sFontName;
  int iSize;
  bool bBold;
  bool bUnderline;
  bool bItalic;
  TEXTMETRIC tm;
};

// A decoded picture: a 32-bit top-down DIB with premultiplied alpha.
struct TImageInfo {
  HBITMAP hBitmap;
  int nX;
  int nY;
};

// Lives on its window's thread, as a member of the window object that owns it.
class DUIKIT_API CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  void Init(HWND hWnd);
  HWND GetPaintWindow() const;
  void SetOwner(CWindowWnd* pOwner);
  CWindowWnd* GetOwner() const;
  // DWM glass is not drawn by this kit: always false.
  bool IsWndGlass() const;

  // Window properties from the skin's Window element.
  SIZE GetInitSize() const;
  void SetInitSize(int cx, int cy);
  // Drag area: left, top and right insets from the client edges and the height; a height below 0 reaches the
  // bottom edge.
  const RECT& GetCaptionRect() const;
  void SetCaptionRect(const RECT& rcCaption);
  const RECT& GetSizeBox() const;
  void SetSizeBox(const RECT& rcSizeBox);
  SIZE GetRoundCorner() const;
  void SetRoundCorner(int cx, int cy);
  SIZE GetMinInfo() const;
  void SetMinInfo(int cx, int cy);
  SIZE GetMaxInfo() const;
  void SetMaxInfo(int cx, int cy);
  // A transparent window is layered and painted with per-pixel alpha.
  bool IsBackgroundTransparent() const;
  void SetBackgroundTransparent(bool bTrans);

  // Fonts by id; GetFont(-1) and unknown ids give the default font.
  HFONT AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic, bool bDefault);
  HFONT GetFont(int id) const;
  const TFontInfo* GetFontInfo(int id) const;

  // Images by file name, decoded on first use from the skin's resources; null when they cannot be had.
  const TImageInfo* GetImage(LPCTSTR pStrFile);

  // Attributes applied to every control of a class before its own ("Label": "enabledeffect=\"true\"").
  void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList);
  LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;

  // Makes pControl the root: the tree is laid out over the client area at once, then every control gets DoInit,
  // and "windowinit" is posted (it is sent before the first paint at the latest).
  bool AttachDialog(CControlUI* pControl);
  // Gives a subtree this manager and calls DoInit on each of its controls (after AttachDialog only).
  bool InitControls(CControlUI* pControl, CControlUI* pParent = NULL);
  // Forgets a control that is being destroyed: its timers, and any pointer the manager keeps to it.
  void ReapObjects(CControlUI* pControl);
  CControlUI* GetRoot() const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindControl(LPCTSTR pstrName) const;

  void NeedUpdate();
  void Invalidate();
  void Invalidate(const RECT& rcItem);

  CControlUI* GetFocus() const;
  void SetFocus(CControlUI* pControl);

  // Control timers; ticks reach the control's DoEvent as UIEVENT_TIMER with the timer id in wParam.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);

  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  // The sender's event source first (a delegate answering false stops it there), then every notifier.
  void SendNotify(TNotifyUI& Msg);
  void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0);

  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // The window's kit handling; true when the message was consumed, with its result in lRes.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  // Module state, used on the UI thread only.
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE hInst);
  // The instance module's folder, with a trailing backslash.
  static CDuiString GetInstancePath();
  // Where FindResource looks for skins; the instance unless set.
  static HINSTANCE GetResourceDll();
  static void SetResourceDll(HINSTANCE hInst);
  static const CDuiString& GetResourcePath();
  static void SetResourcePath(LPCTSTR pStrPath);
  // The process-wide skin archive: every later skin file and image is read from it. The buffer stays the
  // caller's and must outlive its use; the name is what GetResourceZip answers.
  static void SetResourceZip(LPCTSTR pstrName, LPVOID pData, unsigned int nSize);
  // An archive file under the resource path (or an absolute path); cached keeps its bytes in memory.
  static void SetResourceZip(LPCTSTR pstrZip, bool bCachedResourceZip = false);
  static const CDuiString& GetResourceZip();
  static bool IsCachedResourceZip();
  // GetMessage, pre-filters, TranslateMessage and DispatchMessage until WM_QUIT; dispatches every window.
  static void MessageLoop();
  // The pre-filters of the manager whose window is pMsg's window or its nearest ancestor; true when consumed.
  static bool TranslateMessage(const LPMSG pMsg);

 private:
  struct TTimerInfo;
  class Painter;

  void LayoutRoot();
  void SendWindowInit();
  // Draws the part of the client area into the back buffer; null when there is nothing to draw.
  HDC Render(const RECT& area);
  void Paint();
  void PaintLayered();
  void UpdateHover(POINT pt);
  bool HandleTimer(UINT_PTR nWinTimerId);
  void DispatchMouseEvent(CControlUI* pControl, int type, WPARAM wParam, LPARAM lParam);

  HWND m_hWndPaint;
  CWindowWnd* m_pOwner;
  CControlUI* m_pRoot;
  CControlUI* m_pFocus;
  CControlUI* m_pEventHover;
  CControlUI* m_pEventClick;
  bool m_bUpdateNeeded;
  bool m_bWindowInitSent;
  bool m_bMouseTracking;
  SIZE m_szInitWindowSize;
  RECT m_rcCaption;
  RECT m_rcSizeBox;
  SIZE m_szRoundCorner;
  SIZE m_szMinWindow;
  SIZE m_szMaxWindow;
  bool m_bTransparent;
  bool m_bLayeredPaintPosted;
  std::unique_ptr<Painter> m_painter;
  std::map<int, TFontInfo> m_fonts;
  int m_iDefaultFont;
  std::map<std::wstring, TImageInfo> m_images;
  std::map<std::wstring, CDuiString> m_defaultAttributes;
  std::vector<TTimerInfo> m_timers;
  UINT m_uTimerSerial;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_preMessageFilters;
};

}  // namespace DUIKIT_NAMESPACE
