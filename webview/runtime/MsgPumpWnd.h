// The library's hidden pump window: runs tasks posted or sent to the main thread, deletes window objects whose
// browser has closed and runs the network-service watchdog.
#pragma once

#include "UIlib.h"

// Lives on the library's main thread, which it defines; created once per browser process and never deleted.
class CMsgPumpWnd : public DuiLib::WindowImplBase {
 public:
  LPCTSTR GetWindowClassName() const override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitWindow() override;
  DuiLib::CDuiString GetSkinFolder() override;
  DuiLib::CDuiString GetSkinFile() override;
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
  DuiLib::UILIB_RESOURCETYPE GetResourceType() const override;
  LPCTSTR GetResourceID() const override;

  // Any thread: arms the watchdog with delay > 0 (milliseconds), cancels it with 0.
  static void NotifyCefServiceCrash(int delay);
};

namespace QvCefSdk {
// Makes the library's main thread: the calling thread (its own loop then pumps the pump window), or a detached
// pump thread running _on_win_thread. Either way the pump-ready event is set once the window exists.
void StartMainThread(bool pumpOnCaller);
void _on_win_thread();
}  // namespace QvCefSdk
