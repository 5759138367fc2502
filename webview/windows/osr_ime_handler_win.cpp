/*
 * Keeps the IME composition state of one window: whether it is composing, the caret index, and the
 * composition range with per-character bounds from the renderer. Finishing or cancelling tells the
 * IME only while composing, then resets the state. MoveImeWindow places the candidate window at
 * the caret character's bounds, but only while the window has focus. Every IMM call goes through
 * WithInputContext, which pairs getting and releasing the context and skips windows that have
 * none.
 */
#include "osr_ime_handler_win.h"

#include <imm.h>

namespace client {

namespace {

// ImmGetContext ... ImmReleaseContext around `use`, skipped without a context.
template <typename Use>
void WithInputContext(HWND hwnd, Use use) {
  HIMC context = ImmGetContext(hwnd);
  if (!context) return;
  use(context);
  ImmReleaseContext(hwnd, context);
}

}  // namespace

OsrImeHandlerWin::OsrImeHandlerWin(HWND hwnd) : range_(0, 0), hwnd_(hwnd) {}

OsrImeHandlerWin::~OsrImeHandlerWin() = default;

// IACE_DEFAULT gives the window back its default input context, turning the IME on.
void OsrImeHandlerWin::EnableIme() { ImmAssociateContextEx(hwnd_, nullptr, IACE_DEFAULT); }

void OsrImeHandlerWin::DisableIme() {
  // The open composition is committed first, while the window still has a context to notify.
  FinishImeComposition();
  // A null context with no flags leaves the window with no input context, so the IME is off for
  // it.
  ImmAssociateContextEx(hwnd_, nullptr, 0);
}

void OsrImeHandlerWin::CancelIme() {
  if (!composing_) return;
  NotifyComposition(CPS_CANCEL);
  ResetImeComposition();
}

void OsrImeHandlerWin::FinishImeComposition() {
  if (!composing_) return;
  NotifyComposition(CPS_COMPLETE);
  ResetImeComposition();
}

void OsrImeHandlerWin::ResetImeComposition() {
  composing_ = false;
  // -1 means no explicit caret; MoveImeWindow then uses the start of the composition range.
  caret_index_ = -1;
}

void OsrImeHandlerWin::NotifyComposition(DWORD action) {
  WithInputContext(hwnd_, [action](HIMC context) { ImmNotifyIME(context, NI_COMPOSITIONSTR, action, 0); });
}

void OsrImeHandlerWin::UpdateImeComposition(const CefRange& range, const std::vector<CefRect>& bounds) {
  range_ = range;
  bounds_ = bounds;
  MoveImeWindow();
}

void OsrImeHandlerWin::MoveImeWindow() {
  if (GetFocus() != hwnd_) return;
  int index = caret_index_;
  const int start = static_cast<int>(range_.from);
  // With range start 10, caret -1 becomes 10 then 0, so bounds_[0]; caret 12 gives 2; a caret
  // below 10, say 5, is left as 5.
  if (index == -1) index = start;
  if (index >= start) index -= start;
  // Out-of-range indices, including empty bounds, leave the candidate window where it was.
  if (index < 0 || index >= static_cast<int>(bounds_.size())) return;
  const CefRect& rect = bounds_[index];
  WithInputContext(hwnd_, [&rect](HIMC context) {
    CANDIDATEFORM form = {};
    form.dwIndex = 0;
    // CFS_EXCLUDE keeps the candidate window outside rcArea, so it doesn't cover the caret
    // character.
    form.dwStyle = CFS_EXCLUDE;
    form.ptCurrentPos = {rect.x, rect.y};
    form.rcArea = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    ImmSetCandidateWindow(context, &form);
  });
}

}  // namespace client
