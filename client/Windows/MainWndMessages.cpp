// The main window's message handler: every private and system message of the window comes through here before
// the UI library's default handling.
#include "MainWndMessages.h"

#include "MainWnd.h"

LRESULT CMainWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return IWindowBase::HandleMessage(uMsg, wParam, lParam);
}
