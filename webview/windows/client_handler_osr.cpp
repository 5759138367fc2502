/*
 * Sends every render, cursor and accessibility callback from CEF on to the OsrDelegate while it is
 * set, and otherwise answers with a default: false for queries, a 1x1 view, nothing for
 * notifications. The two lifespan callbacks reach both the OsrDelegate and the base ClientHandler,
 * the OsrDelegate first. DetachOsrDelegate always clears the pointer on CEF's UI thread, reposting
 * itself from any other thread, so the clearing is ordered with the callbacks that run on that
 * thread.
 */
#include "client_handler_osr.h"

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {

ClientHandlerOsr::ClientHandlerOsr(IBrowserEvent* delegate, OsrDelegate* osrDelegate, const std::string& startUrl)
    : ClientHandler(delegate, true, startUrl), osr_delegate_(osrDelegate) {}

void ClientHandlerOsr::DetachOsrDelegate() {
  if (!CefCurrentlyOn(TID_UI)) {
    // The task holds a CefRefPtr to this, which keeps the handler alive until it runs; on the UI
    // thread the check passes and the pointer is cleared.
    CefPostTask(TID_UI, base::BindOnce(&ClientHandlerOsr::DetachOsrDelegate, CefRefPtr<ClientHandlerOsr>(this)));
    return;
  }
  osr_delegate_ = nullptr;
}

void ClientHandlerOsr::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  if (osr_delegate_) osr_delegate_->OnAfterCreated(browser);
  // The window object sees the new browser before the base handler does.
  ClientHandler::OnAfterCreated(browser);
}

void ClientHandlerOsr::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  if (osr_delegate_) osr_delegate_->OnBeforeClose(browser);
  // The window object is told of the close before the base handler's own close handling.
  ClientHandler::OnBeforeClose(browser);
}

bool ClientHandlerOsr::GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  return osr_delegate_ && osr_delegate_->GetRootScreenRect(browser, rect);
}

void ClientHandlerOsr::GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  if (osr_delegate_) {
    osr_delegate_->GetViewRect(browser, rect);
    return;
  }
  // Keeps the view non-empty after the delegate is gone; rect.x and rect.y stay as CEF passed them
  // in.
  rect.width = 1;
  rect.height = 1;
}

bool ClientHandlerOsr::GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) {
  return osr_delegate_ && osr_delegate_->GetScreenPoint(browser, viewX, viewY, screenX, screenY);
}

bool ClientHandlerOsr::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
  return osr_delegate_ && osr_delegate_->GetScreenInfo(browser, screen_info);
}

void ClientHandlerOsr::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (osr_delegate_) osr_delegate_->OnPopupShow(browser, show);
}

void ClientHandlerOsr::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  if (osr_delegate_) osr_delegate_->OnPopupSize(browser, rect);
}

void ClientHandlerOsr::OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects,
                               const void* buffer, int width, int height) {
  // With no delegate the frame is dropped, and the buffer is not touched.
  if (osr_delegate_) osr_delegate_->OnPaint(browser, type, dirtyRects, buffer, width, height);
}

void ClientHandlerOsr::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, PaintElementType type,
                                          const RectList& dirtyRects, void* share_handle) {
  if (osr_delegate_) osr_delegate_->OnAcceleratedPaint(browser, type, dirtyRects, share_handle);
}

bool ClientHandlerOsr::StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                                     CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) {
  return osr_delegate_ && osr_delegate_->StartDragging(browser, drag_data, allowed_ops, x, y);
}

void ClientHandlerOsr::UpdateDragCursor(CefRefPtr<CefBrowser> browser, CefRenderHandler::DragOperation operation) {
  if (osr_delegate_) osr_delegate_->UpdateDragCursor(browser, operation);
}

void ClientHandlerOsr::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                                    const RectList& character_bounds) {
  if (osr_delegate_) osr_delegate_->OnImeCompositionRangeChanged(browser, selection_range, character_bounds);
}

bool ClientHandlerOsr::OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, cef_cursor_type_t type,
                                      const CefCursorInfo& custom_cursor_info) {
  // Returns true whether or not a delegate took the cursor, so CEF treats each cursor change as
  // handled and applies none of its own.
  if (osr_delegate_) osr_delegate_->OnCursorChange(browser, cursor, type, custom_cursor_info);
  return true;
}

void ClientHandlerOsr::OnAccessibilityTreeChange(CefRefPtr<CefValue> value) {
  if (osr_delegate_) osr_delegate_->OnAccessibilityTreeChange(value);
}

void ClientHandlerOsr::OnAccessibilityLocationChange(CefRefPtr<CefValue> value) {
  if (osr_delegate_) osr_delegate_->OnAccessibilityLocationChange(value);
}

}  // namespace client
