// The library's registered window messages (registered by name when the library is loaded) and the pump window's
// private messages.
#pragma once

#include <windows.h>
#include <stdint.h>

namespace QvCefSdk {

extern const UINT g_msgCustomTask;         // "qvClient_CustomTask": posted task, wParam carries one reference
extern const UINT g_msgSendCustomTask;     // "qvClient_send_CustomTask": sent task, borrowed
extern const UINT g_msgSyncBrowserOp;      // "qvClient_sync_browserop_CustomTask": (id << 32) | op, data
extern const UINT g_msgAsyncBrowserOp;     // "qvClient_async_browserop_CustomTask": as above, lParam is a heap copy
extern const UINT g_msgScreenInfoChanged;  // "qvClient_screeninfo_changed"

constexpr UINT UM_DELETE_WINDOW_OBJECT = 0x501;   // wParam: a window-kit object to delete
constexpr UINT UM_CHECK_NETWORK_SERVICE = 0x502;  // wParam: watchdog delay in ms, 0 cancels

inline WPARAM MakeBrowserOpWParam(int browserId, int op) {
  return (static_cast<WPARAM>(static_cast<uint32_t>(browserId)) << 32) | static_cast<uint32_t>(op);
}
inline int BrowserOpOf(WPARAM wParam) { return static_cast<int>(static_cast<uint32_t>(wParam & 0xFFFFFFFFu)); }

}  // namespace QvCefSdk
