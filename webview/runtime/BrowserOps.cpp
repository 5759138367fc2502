/*
 * Runs the browser operations that reach a library browser window as messages, and stores caption
 * rectangles as packed window properties. FilterOpMessage is the entry point. A synchronous
 * message runs handele_op_message on the sender's own data. A posted message runs only if
 * PostedOps still records it for the window, and its copy (made by CopyAsyncOpData on the sender's
 * side) is freed by FreeAsyncOpData whether or not it ran. Devtools and zoom requests repost
 * themselves to CEF's UI thread when called from another thread.
 */
#include "BrowserOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/cef_client.h"
#include "include/cef_cookie.h"
#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "IQvCef.h"
#include "JsValueConv.h"
#include "LibMessages.h"
#include "PostedOps.h"
#include "QvLog.h"
#include "StringConv.h"

using namespace QvCefSdk;

// Logs through QVLOG_AS under a fixed source name instead of this file's name.
#define OPLOG(fmt, ...) QVLOG_AS("pch.cpp", fmt, ##__VA_ARGS__)

namespace {

const wchar_t kCaptionRect[] = L"Caption_Rect";
const wchar_t kCaptionRectPadding[] = L"Caption_Rect_Padding";

// Owns a posted call block: the page function's name and copies of the arguments.
struct OwnedJsCall {
  // CopyAsyncOpData points call's function and args at the two members below of the same object,
  // so the block travels by pointer to its OwnedJsCall.
  JsCallArgs call{};
  std::wstring function;
  std::vector<VARIANT> args;
};

// Truncates each side to 16 bits and packs them with left highest: RECT{1,2,3,4} becomes
// 0x0001000200030004, and a side of -1 is kept as 0xFFFF.
uint64_t PackSides(const RECT& rect) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(rect.left)) << 48) |
         (static_cast<uint64_t>(static_cast<uint16_t>(rect.top)) << 32) |
         (static_cast<uint64_t>(static_cast<uint16_t>(rect.right)) << 16) |
         static_cast<uint64_t>(static_cast<uint16_t>(rect.bottom));
}

// The packed value is stored as the property's HANDLE; the result is SetPropW's, nonzero on
// success, or 0 when hwnd is not a window.
int SetSidesProperty(HWND hwnd, const wchar_t* name, const RECT& rect) {
  if (!IsWindow(hwnd)) return 0;
  return SetPropW(hwnd, name, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(PackSides(rect))));
}

// Reverses PackSides, so each side comes back in 0..65535; a missing window or an unset property
// (which reads as 0) gives an all-zero rectangle.
RECT GetSidesProperty(HWND hwnd, const wchar_t* name) {
  RECT rect{0, 0, 0, 0};
  if (!IsWindow(hwnd)) return rect;
  uint64_t value = reinterpret_cast<uintptr_t>(GetPropW(hwnd, name));
  rect.left = static_cast<LONG>((value >> 48) & 0xFFFF);
  rect.top = static_cast<LONG>((value >> 32) & 0xFFFF);
  rect.right = static_cast<LONG>((value >> 16) & 0xFFFF);
  rect.bottom = static_cast<LONG>(value & 0xFFFF);
  return rect;
}

// The message carries -1 in slot 0, followed by each VARIANT converted at index i + 1. It goes to
// the focused frame when there is no main frame, and nowhere when neither exists.
void CallPageFunction(CefRefPtr<CefBrowser> browser, const JsCallArgs* block) {
  if (!block || !block->function) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(block->function);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, -1);
  if (block->args) {
    for (int i = 0; i < block->count; ++i) VariantToListValue(list, i + 1, block->args[i]);
  }
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) frame = browser->GetFocusedFrame();
  if (frame) frame->SendProcessMessage(PID_RENDERER, message);
}

// Maps a percentage to CEF's zoom level as log base 1.2 of percent / 100, so 100 gives 0, 120
// gives 1 and 144 gives 2; zero or negative percentages change nothing.
void ApplyZoomPercent(CefRefPtr<CefBrowser> browser, LPARAM percent) {
  if (percent <= 0) return;
  SetZoomLevel(browser, std::log(static_cast<double>(percent) / 100.0) / std::log(1.2));
}

}  // namespace

// Returns 1 for operations it runs or does not know, the answer for the can_go queries, and the
// browser's window handle for get_host_hwnd. The meaning of data depends on op.
LRESULT handele_op_message(HWND hwnd, CefRefPtr<CefBrowser> browser, int op, LPARAM data) {
  if (!browser) return 0;
  switch (op) {
    case eBrowserOp_refresh:
      OPLOG("handele_op_message eBrowserOp_refresh Reload");
      browser->Reload();
      return 1;
    case eBrowserOp_go_back:
      if (browser->CanGoBack()) browser->GoBack();
      return 1;
    case eBrowserOp_can_go_back:
      return browser->CanGoBack() ? 1 : 0;
    case eBrowserOp_go_forward:
      if (browser->CanGoForward()) browser->GoForward();
      return 1;
    case eBrowserOp_can_go_forward:
      return browser->CanGoForward() ? 1 : 0;
    case eBrowserOp_open_devtool:
      OPLOG("handele_op_message eBrowserOp_open_devtool ShowDevTool");
      ShowDevTool(browser);
      return 1;
    case eBrowserOp_navigate: {
      const wchar_t* url = reinterpret_cast<const wchar_t*>(data);
      // A null URL still counts as done.
      if (!url) return 1;
      OPLOG("handele_op_message eBrowserOp_navigate url[%s]", WideToAnsiOrEmpty(url).c_str());
      if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) frame->LoadURL(url);
      return 1;
    }
    case eBrowserOp_call_js:
      CallPageFunction(browser, reinterpret_cast<const JsCallArgs*>(data));
      return 1;
    case eBrowserOp_set_caption_rect:
      // The caption property goes on hwnd, the window that received the operation, not on the
      // browser's own window.
      if (data) SetCaptionRect(hwnd, *reinterpret_cast<const RECT*>(data));
      return 1;
    case eBrowserOp_get_host_hwnd:
      return reinterpret_cast<LRESULT>(browser->GetHost()->GetWindowHandle());
    case eBrowserOp_set_zoom:
      // Here data is the percentage itself, not a pointer, matching how CopyAsyncOpData passes
      // zoom through.
      ApplyZoomPercent(browser, data);
      return 1;
    case eBrowserOp_set_caption_rect_padding:
      if (data) SetCaptionRectPadding(hwnd, *reinterpret_cast<const RECT*>(data));
      return 1;
    default:
      return 1;
  }
}

LRESULT FilterOpMessage(CefRefPtr<CefBrowser> browser, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) {
  handled = false;
  // The window's last message: what is still queued for it will never arrive.
  if (message == WM_NCDESTROY) PostedOps::instance().closeWindow(hwnd);
  if (message != g_msgSyncBrowserOp && message != g_msgAsyncBrowserOp) return 0;
  handled = true;
  int op = BrowserOpOf(wParam);
  // A synchronous operation reads the sender's data while the sender waits, so nothing is copied
  // or freed here.
  if (message == g_msgSyncBrowserOp) return handele_op_message(hwnd, browser, op, lParam);
  LRESULT result = 0;
  // A posted operation runs only if the record still holds it for this window; otherwise the
  // result is 0. Either way its copy is freed below.
  if (PostedOps::instance().take(hwnd, op, lParam)) {
    LPARAM data = lParam;
    // A call_js copy is an OwnedJsCall, and the operation needs the JsCallArgs inside it.
    if (op == eBrowserOp_call_js && lParam)
      data = reinterpret_cast<LPARAM>(&reinterpret_cast<OwnedJsCall*>(lParam)->call);
    result = handele_op_message(hwnd, browser, op, data);
  }
  FreeAsyncOpData(op, lParam);
  return result;
}

bool AsyncOpDataFits(int op, const void* data, int length) {
  if (!data || length <= 0) return true;
  switch (op) {
    case eBrowserOp_navigate: {
      const wchar_t* url = static_cast<const wchar_t*>(data);
      // Scans length / 2 wide characters for the terminator: 7 bytes scans 3 characters, and an
      // odd trailing byte is ignored.
      const wchar_t* end = url + length / static_cast<int>(sizeof(wchar_t));
      return std::find(url, end, L'\0') != end;
    }
    case eBrowserOp_call_js:
      return length >= static_cast<int>(sizeof(JsCallArgs));
    case eBrowserOp_set_caption_rect:
    case eBrowserOp_set_caption_rect_padding:
      return length >= static_cast<int>(sizeof(RECT));
    default:
      return true;
  }
}

LPARAM CopyAsyncOpData(int op, const void* data, int length) {
  // The zoom percentage travels as the pointer value itself and is checked before the null test,
  // so a percentage of 0 becomes 0.
  if (op == eBrowserOp_set_zoom) return reinterpret_cast<LPARAM>(data);
  if (!data || length <= 0) return 0;
  if (op == eBrowserOp_call_js) {
    const JsCallArgs* source = static_cast<const JsCallArgs*>(data);
    auto* owned = new OwnedJsCall();
    if (source->function) owned->function = source->function;
    if (source->args && source->count > 0) {
      owned->args.resize(source->count);
      for (int i = 0; i < source->count; ++i) {
        VariantInit(&owned->args[i]);
        // VariantCopy gives the copy its own strings and references, so the caller's call block
        // may be released right after posting.
        VariantCopy(&owned->args[i], &source->args[i]);
      }
    }
    // The pointers are set only after args is filled, because resize can move the vector's
    // storage.
    owned->call.function = source->function ? owned->function.c_str() : nullptr;
    owned->call.args = owned->args.empty() ? nullptr : owned->args.data();
    owned->call.count = static_cast<int32_t>(owned->args.size());
    return reinterpret_cast<LPARAM>(owned);
  }
  void* copy = std::malloc(length);
  std::memcpy(copy, data, length);
  return reinterpret_cast<LPARAM>(copy);
}

bool OwnsAsyncOpCopy(int op, LPARAM copy) { return copy && op != eBrowserOp_set_zoom; }

void FreeAsyncOpData(int op, LPARAM copy) {
  if (!OwnsAsyncOpCopy(op, copy)) return;
  if (op == eBrowserOp_call_js) {
    auto* owned = reinterpret_cast<OwnedJsCall*>(copy);
    // Each VARIANT is cleared first, because destroying the vector alone would not release what
    // VariantCopy gave it.
    for (VARIANT& value : owned->args) VariantClear(&value);
    delete owned;
    return;
  }
  std::free(reinterpret_cast<void*>(copy));
}

int TryGlobalOp(int op, bool& handled) {
  // Only the cookie flush is handled; any other op leaves handled false and returns 0.
  handled = op == eBrowserOp_flush_cookies;
  if (!handled) return 0;
  FlushCookieStore();
  return 1;
}

void FlushCookieStore() {
  // With a null callback, the flush is started but not waited for.
  if (CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr)) manager->FlushStore(nullptr);
}

void ShowDevTool(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    // Reposts itself with the same browser and returns at once, so a caller on another thread does
    // not wait for devtools to open.
    CefPostTask(TID_UI, base::BindOnce(&ShowDevTool, browser));
    return;
  }
  OPLOG("call ShowDevTool");
  if (!browser) return;
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  // At most one devtools window per browser; a second request does nothing.
  if (host->HasDevTools()) return;
  CefWindowInfo windowInfo;
  windowInfo.SetAsPopup(nullptr, "dev_tool");
  CefBrowserSettings settings;
  host->ShowDevTools(windowInfo, nullptr, settings, CefPoint());
}

void SetZoomLevel(CefRefPtr<CefBrowser> browser, double level) {
  if (!CefCurrentlyOn(TID_UI)) {
    // Reposts itself to the UI thread with the same level; the log line is written only on the UI
    // thread.
    CefPostTask(TID_UI, base::BindOnce(&SetZoomLevel, browser, level));
    return;
  }
  if (browser) browser->GetHost()->SetZoomLevel(level);
  OPLOG("SetZoomLevel val:%f", level);
}

int SetCaptionRect(HWND hwnd, const RECT& rect) { return SetSidesProperty(hwnd, kCaptionRect, rect); }
int SetCaptionRectPadding(HWND hwnd, const RECT& rect) { return SetSidesProperty(hwnd, kCaptionRectPadding, rect); }
RECT GetCaptionRect(HWND hwnd) { return GetSidesProperty(hwnd, kCaptionRect); }
RECT GetCaptionRectPadding(HWND hwnd) { return GetSidesProperty(hwnd, kCaptionRectPadding); }
