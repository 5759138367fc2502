// Places the IME candidate window beside the text composed in a windowless page.
// Lives on CEF's UI thread; owned by its client::OsrWindowWin.
#pragma once

#include <windows.h>

#include <vector>

#include "include/internal/cef_types_wrappers.h"

namespace client {

class OsrImeHandlerWin {
 public:
  explicit OsrImeHandlerWin(HWND hwnd);
  virtual ~OsrImeHandlerWin();

  virtual void EnableIme();
  virtual void DisableIme();
  virtual void CancelIme();

  // `bounds` in device pixels relative to the window's client area.
  void UpdateImeComposition(const CefRange& range, const std::vector<CefRect>& bounds);
  void MoveImeWindow();
  void FinishImeComposition();
  void ResetImeComposition();

 private:
  void NotifyComposition(DWORD action);

  bool composing_ = false;
  std::vector<CefRect> bounds_;
  int caret_index_ = -1;
  CefRange range_;
  HWND hwnd_;
};

}  // namespace client
