/*
 * Runs the painters' frame timer on CEF's UI thread. SetBrowser starts it when external begin
 * frames are on. Each firing reposts itself through a weak pointer, so a task still queued when
 * the painter is destroyed does nothing. Each firing also sends the browser an external begin
 * frame; without external begin frames, a pending firing instead ends the cycle by calling Render.
 */
#include "osr_render_handler_win.h"

#include <algorithm>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "util_win.h"

namespace client {

OsrRenderHandlerWin::OsrRenderHandlerWin(const OsrRenderSettings& settings, HWND hwnd)
    : settings_(settings), hwnd_(hwnd), weak_ptrs_(this) {}

OsrRenderHandlerWin::~OsrRenderHandlerWin() {
  weak_ptrs_.InvalidateWeakPtrs();
  browser_ = nullptr;
}

void OsrRenderHandlerWin::SetBrowser(CefRefPtr<CefBrowser> browser) {
  browser_ = browser;
  if (browser_ && settings_.external_begin_frames) StartBeginFrameTimer();
}

void OsrRenderHandlerWin::StartBeginFrameTimer() {
  if (frame_pending_) return;
  CHECK(settings_.begin_frame_rate > 0);
  const float interval_us = (1.0f / settings_.begin_frame_rate) * 1000000.0f;
  TriggerBeginFrame(0, interval_us);
}

// frame_pending_ stays set while a firing is queued, which turns StartBeginFrameTimer into a
// no-op. The first call passes 0 as the last time, so now minus 0 exceeds the interval and the
// first wait is the whole interval: 33333 us at 30 fps, posted as 33 ms.
void OsrRenderHandlerWin::TriggerBeginFrame(uint64_t last_time_us, float interval_us) {
  if (frame_pending_ && !settings_.external_begin_frames) {
    frame_pending_ = false;
    Render();
    return;
  }
  const uint64_t now = NowMicroseconds();
  const float wait_us = std::min(static_cast<float>(now - last_time_us), interval_us);
  frame_pending_ = true;
  CefPostDelayedTask(TID_UI,
                     CefCreateClosureTask(base::BindOnce(&OsrRenderHandlerWin::TriggerBeginFrame,
                                                         weak_ptrs_.GetWeakPtr(), now, interval_us)),
                     static_cast<int64_t>(wait_us / 1000));
  if (settings_.external_begin_frames && browser_) browser_->GetHost()->SendExternalBeginFrame();
}

}  // namespace client
