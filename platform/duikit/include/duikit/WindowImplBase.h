// WindowImplBase: a skinned window. Its default WM_CREATE builds the skin into its paint manager; its
// HandleMessage routes the window messages to overridable hooks, then to the paint manager, then to the
// default procedure. IWindowBase is the same window with the hook names of the menu client's UI library.
#pragma once

#include "UIBuilder.h"
#include "UIManager.h"
#include "UIWindow.h"

namespace DUIKIT_NAMESPACE {

// Lives on the thread of its window; owned by whoever made it (see CWindowWnd). The final message does not
// delete it.
class DUIKIT_API WindowImplBase : public CWindowWnd,
                                  public CNotifyPump,
                                  public INotifyUI,
                                  public IMessageFilterUI,
                                  public IDialogBuilderCallback {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // Leaves the paint manager's filter and notifier lists.
  void OnFinalMessage(HWND hWnd) override;

  // Runs inside WM_CREATE once the skin is attached, before Create returns.
  virtual void InitWindow();
  // IDialogBuilderCallback: the tags of the skin the kit does not know; none by default.
  CControlUI* CreateControl(LPCTSTR pstrClass) override;

  // Message hooks: set bHandled to FALSE to let the message go on to the paint manager and the default.
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Windows with a system caption (WS_CAPTION) are drawn without frame: the client area is the whole window.
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // The skin's size box and caption area: HTCAPTION over the caption except over controls that take clicks.
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Maximises to the monitor's work area; sizes are clamped only by the skin's mininfo and maxinfo.
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Applies the skin's round corners; never consumes the message.
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Builds the skin (GetSkinFolder, GetSkinFile, GetResourceType, GetResourceID), attaches it, adds the window
  // as notifier and calls InitWindow. A skin that cannot be built fails the creation: Create returns NULL.
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Asks ResponseDefaultKeyEvent; a non-zero answer consumes the key.
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Every message without a hook of its own.
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Whether a press on this control may drag the window (labels and layouts may, buttons may not).
  virtual bool IsInStaticControl(CControlUI* pControl);

  virtual CDuiString GetSkinFolder() = 0;
  virtual CDuiString GetSkinFile() = 0;
  virtual UILIB_RESOURCETYPE GetResourceType() const;
  // With UILIB_ZIPRESOURCE: the "ZIPRES" resource, made the process-wide archive under the name "RESID:<id>"
  // unless that archive is already the current one.
  virtual LPCTSTR GetResourceID() const;
  // Keys seen by WM_KEYDOWN: Escape closes the window (answer 1), other keys are not handled (0).
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

  void Notify(TNotifyUI& msg) override;
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 protected:
  CPaintManagerUI m_PaintManager;

 private:
  bool HasSystemCaption() const;
  bool LoadSkinArchive();
};

// The UI library's window base: WindowImplBase whose init hook is Init and whose name, given at construction,
// is the window class name unless GetWindowClassName is overridden.
class DUIKIT_API IWindowBase : public WindowImplBase {
 public:
  explicit IWindowBase(LPCTSTR pstrName = NULL);
  ~IWindowBase() override;

  LPCTSTR GetWindowClassName() const override;
  void InitWindow() override;
  virtual void Init();
  // Multi-language strings are not offered: no path, and choosing a language changes nothing.
  virtual CDuiString GetMLStringsPath();
  void ChooseLanuage();
  // DWM glass is not drawn by this kit (IsWndGlass is always false): nothing to start.
  void StartGlassEffect();

 private:
  CDuiString m_sName;
};

}  // namespace DUIKIT_NAMESPACE
