// The CEF client of a windowless browser: the library's client handler plus CEF's render, cursor and
// accessibility callbacks, which it hands to an OsrDelegate (the host window object).
#pragma once

#include <string>

#include "client_handler.h"
#include "include/cef_accessibility_handler.h"
#include "include/cef_render_handler.h"

namespace client {

// Called by CEF on its UI and IO threads; owned by its client::BrowserWindowOsrWin and by CEF.
class ClientHandlerOsr : public ClientHandler, public CefRenderHandler, public CefAccessibilityHandler {
 public:
  // What the render callbacks reach; CEF's UI thread.
  class OsrDelegate {
   public:
    // Both lifespan callbacks reach the delegate before the base ClientHandler handles them.
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
    // Returning false, as ClientHandlerOsr does without a delegate, leaves CEF to use the view
    // rectangle instead.
    virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    // Must leave rect with a non-zero size; without a delegate ClientHandlerOsr fills in 1x1
    // itself.
    virtual void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    // Converts a view point to screen coordinates; false means no conversion was made.
    virtual bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) = 0;
    virtual bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) = 0;
    virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
    virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
    // buffer holds width * height pixels of 4 bytes each, BGRA, and is only valid during the call;
    // dirtyRects names the parts that changed.
    virtual void OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                         const CefRenderHandler::RectList& dirtyRects, const void* buffer, int width, int height) = 0;
    // The one callback with a default body, which ignores the shared texture; every other member
    // but the destructor must be implemented.
    virtual void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                                    const CefRenderHandler::RectList& dirtyRects, void* share_handle) {}
    // True means the delegate started the drag itself.
    virtual bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                               CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) = 0;
    virtual void UpdateDragCursor(CefRefPtr<CefBrowser> browser, CefRenderHandler::DragOperation operation) = 0;
    virtual void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                              const CefRenderHandler::RectList& character_bounds) = 0;
    // Has no result; ClientHandlerOsr reports every cursor change to CEF as handled.
    virtual void OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, cef_cursor_type_t type,
                                const CefCursorInfo& custom_cursor_info) = 0;
    virtual void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) = 0;
    virtual void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) = 0;
    // Virtual, so a delegate can be destroyed through this interface.
    virtual ~OsrDelegate() {}
  };

  // startUrl is UTF-8.
  ClientHandlerOsr(IBrowserEvent* delegate, OsrDelegate* osrDelegate, const std::string& startUrl);

  // CEF's UI thread (posts itself there from elsewhere): no render callback reaches the delegate afterwards.
  void DetachOsrDelegate();

  // CefClient
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  // Forwards to the OsrDelegate when set, then always to the base ClientHandler.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefRenderHandler
  CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() override { return this; }
  // Each of the query methods here returns false without a delegate.
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  // Falls back to a 1x1 view when no delegate is attached.
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX, int& screenY) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  // Forwarded untouched to the delegate, or dropped when none is attached.
  void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects, const void* buffer,
               int width, int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirtyRects,
                          void* share_handle) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser, CefRenderHandler::DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const CefRange& selection_range,
                                    const RectList& character_bounds) override;

  // CefDisplayHandler
  bool OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor, cef_cursor_type_t type,
                      const CefCursorInfo& custom_cursor_info) override;

  // CefAccessibilityHandler
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override;
  // Tree and location changes are forwarded as they arrive, or dropped without a delegate.
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override;

 private:
  // The one reference count of the object is client::ClientHandler's.
  OsrDelegate* osr_delegate_;
};

}  // namespace client
