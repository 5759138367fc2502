/*
 * Registers the library's named window messages once the module loads. Every process of the
 * session gets the same id for the same name, so the library and its client agree on the ids.
 */
#include "LibMessages.h"

namespace QvCefSdk {

const UINT g_msgCustomTask = RegisterWindowMessageW(L"qvClient_CustomTask");
const UINT g_msgSendCustomTask = RegisterWindowMessageW(L"qvClient_send_CustomTask");
const UINT g_msgSyncBrowserOp = RegisterWindowMessageW(L"qvClient_sync_browserop_CustomTask");
const UINT g_msgAsyncBrowserOp = RegisterWindowMessageW(L"qvClient_async_browserop_CustomTask");
const UINT g_msgScreenInfoChanged = RegisterWindowMessageW(L"qvClient_screeninfo_changed");

}  // namespace QvCefSdk
