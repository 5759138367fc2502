/*
 * Creates the library's hidden message window and runs it, either on the caller's thread or on a
 * detached thread of its own, then dispatches what other threads send it. Its init hook records
 * the window and its thread in PumpTasks before the ready event is set. Task messages are handed
 * back to PumpTasks to run. A UM_CHECK_NETWORK_SERVICE message arms or cancels a one-shot timer,
 * and when that timer fires every browser is reloaded.
 */
#include "MsgPumpWnd.h"

#include <thread>

#include "LibraryLogger.h"

#include "LibMessages.h"
#include "PumpTasks.h"
#include "QvLog.h"
#include "browser_mgr.h"

using namespace QvCefSdk;

namespace {
constexpr UINT_PTR kWatchdogTimer = 291;
}

LPCTSTR CMsgPumpWnd::GetWindowClassName() const { return L"qv_cef_sdk_msgwnd"; }

DuiLib::CDuiString CMsgPumpWnd::GetSkinFolder() { return L"Skin"; }

DuiLib::CDuiString CMsgPumpWnd::GetSkinFile() { return L"MsgPumpWnd.xml"; }

DuiLib::UILIB_RESOURCETYPE CMsgPumpWnd::GetResourceType() const { return DuiLib::UILIB_ZIPRESOURCE; }

LPCTSTR CMsgPumpWnd::GetResourceID() const { return MAKEINTRESOURCEW(101); }

void CMsgPumpWnd::InitWindow() { RecordPumpWindow(GetHWND(), GetCurrentThreadId()); }

LRESULT CMsgPumpWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
  return (wParam == VK_RETURN || wParam == VK_ESCAPE) ? 1 : 0;
}

LRESULT CMsgPumpWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every move is turned into a hide without activation or z-order change, so the window never
  // shows or takes focus even though it is created WS_VISIBLE.
  if (message == WM_WINDOWPOSCHANGING && lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    pos->flags &= ~SWP_SHOWWINDOW;
    pos->flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
  } else if (message == g_msgCustomTask) {
    RunPostedTask(wParam);
    return 1;
  } else if (message == g_msgSendCustomTask) {
    RunSentTask(wParam);
    return 1;
  } else if (message == WM_TIMER && wParam == kWatchdogTimer) {
    // The timer fires once: it is killed before the reload, so a later check must arm it again.
    KillTimer(GetHWND(), kWatchdogTimer);
    QVLOG("CefService maybe Crashd,will ReloadAll");
    browser_mgr::instance().reloadAll();
  } else if (message == UM_CHECK_NETWORK_SERVICE) {
    // A positive delay arms the watchdog, and arming it again under the same id restarts the
    // countdown. Zero or a negative value cancels it.
    if (static_cast<int>(wParam) > 0) {
      QVLOG("UM_CHECK_NETWORK_SERVICE delay_millisec:%d", static_cast<int>(wParam));
      SetTimer(GetHWND(), kWatchdogTimer, static_cast<UINT>(wParam), nullptr);
    } else {
      KillTimer(GetHWND(), kWatchdogTimer);
    }
  } else if (message == UM_DELETE_WINDOW_OBJECT) {
    // wParam carries a window object handed over for deletion. It is deleted here, on the pump
    // thread, only after the messages queued ahead of it have been handled.
    delete reinterpret_cast<DuiLib::WindowImplBase*>(wParam);
  }
  // Every message except the two task messages also reaches the base handler, including those
  // handled above.
  return DuiLib::WindowImplBase::HandleMessage(message, wParam, lParam);
}

void CMsgPumpWnd::NotifyCefServiceCrash(int delay) {
  if (delay > 0) QVLOG("NotifyCefServiceCrash delay_millisec:%d", delay);
  PostPumpMessage(UM_CHECK_NETWORK_SERVICE, static_cast<WPARAM>(delay), 0);
}

namespace QvCefSdk {
namespace {

// Null when the kit could not build the window (its init hook then never ran).
CMsgPumpWnd* CreatePumpWindow(int x, int y, int width, int height) {
  DuiLib::CPaintManagerUI::SetInstance(GetSelfModuleHandle());
  auto* wnd = new CMsgPumpWnd();
  wnd->Create(nullptr, L"cef_msg_wnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, x, y, width, height);
  // The init hook records the window during Create, so a null PumpWindow means Create never
  // reached InitWindow.
  return PumpWindow() ? wnd : nullptr;
}

}  // namespace

void _on_win_thread() {
  QVLOG("%s", "_on_win_thread start");
  CMsgPumpWnd* wnd = CreatePumpWindow(0, 0, 1, 1);
  // The event is set even when there is no window, so that WaitForPumpReady in __init never blocks
  // for ever.
  SignalPumpReady();
  QVLOG("_on_win_thread pump window[%lld] ready", reinterpret_cast<long long>(PumpWindow()));
  // ShowModal runs this thread's message loop for as long as the window lives.
  if (wnd) wnd->ShowModal(SW_HIDE);
}

void StartMainThread(bool pumpOnCaller) {
  if (pumpOnCaller) {
    // Here the window is modeless, so the caller's own message loop must pump it.
    CreatePumpWindow(0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    SignalPumpReady();
    if (HWND wnd = PumpWindow()) ShowWindow(wnd, SW_HIDE);
    return;
  }
  // This is a function-local static, so the thread starts on the first call only. It is detached
  // at once, is no longer joinable afterwards, and every later call does nothing.
  static std::thread pumpThread(&_on_win_thread);
  if (pumpThread.joinable()) pumpThread.detach();
}

}  // namespace QvCefSdk
