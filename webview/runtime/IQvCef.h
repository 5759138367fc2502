// The interface of QvCefSdk.dll as its host sees it: the host-implemented interfaces, the browser operation codes,
// the call block of operation 7, the interface version and the signatures of the 24 exports (bound by name).
// Compiled by the library and by its hosts; the slot order of every interface is part of the binary contract.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <stddef.h>
#include <stdint.h>

namespace QvCefSdk {

// (main version << 8) | sub-version, passed by the host to __init_ex.
constexpr int SDK_VERSION = (1 << 8) | 1;

enum eBrowserOp : int {
  eBrowserOp_refresh = 0,
  eBrowserOp_go_back = 1,
  eBrowserOp_can_go_back = 2,
  eBrowserOp_go_forward = 3,
  eBrowserOp_can_go_forward = 4,
  eBrowserOp_open_devtool = 5,
  eBrowserOp_navigate = 6,
  eBrowserOp_call_js = 7,
  eBrowserOp_set_caption_rect = 8,
  eBrowserOp_get_host_hwnd = 9,
  eBrowserOp_set_zoom = 10,
  eBrowserOp_flush_cookies = 11,
  eBrowserOp_set_caption_rect_padding = 12,
};

// Data of eBrowserOp_call_js: a call of the page's global function `function` with `count` arguments.
// Borrowed for the operation; the arguments stay the caller's, who clears them afterwards.
struct JsCallArgs {
  const wchar_t* function;
  VARIANT* args;
  int32_t count;
};

// One per browser, owned by the host window that asked for the browser; must outlive OnBrowserClosed.
// Every HWND is the library window hosting the browser; texts are borrowed for the call.
class IQvBrowserEvent {
 public:
  virtual void OnReserved() {}
  virtual void OnBroserCreated(HWND hwnd, int browserId) {}
  virtual void OnBrowserClosing(HWND hwnd, int browserId) {}
  virtual void OnBrowserClosed(HWND hwnd, int browserId) {}
  virtual void OnLoadingStateChange(HWND hwnd, int browserId, bool isLoading, bool canGoBack, bool canGoForward) {}
  virtual void OnLoadStart(HWND hwnd, int browserId, const wchar_t* frameUrl) {}
  virtual void OnLoadEnd(HWND hwnd, int browserId, const wchar_t* frameUrl, int httpStatusCode) {}
  virtual void OnLoadError(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* frameUrl,
                           const wchar_t* failedUrl, int errorCode, const wchar_t* errorText) {}
  virtual void OnAddressChange(HWND hwnd, int browserId, const wchar_t* url) {}
  virtual void OnTitleChange(HWND hwnd, int browserId, const wchar_t* title) {}
  virtual void OnLoadingProgressChange(HWND hwnd, int browserId, double progress) {}
  virtual bool OnPreKeyEvent(HWND hwnd, int browserId, HWND msgWnd, UINT message, WPARAM wParam, LPARAM lParam,
                             DWORD time, POINT pt) {
    return false;
  }
  virtual void OnOsrWindowCreated(HWND hostWnd) {}
  virtual void OnAfterCreated(HWND hwnd, int browserId) {}
  virtual bool OnBeforePopup(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* targetUrl,
                             const wchar_t* frameUrl, const wchar_t* frameName) {
    return false;
  }
  virtual bool OnBeforeBrowse(HWND hwnd, int browserId, const wchar_t* mainFrameUrl, const wchar_t* requestUrl,
                              const wchar_t* referrerUrl, const wchar_t* frameUrl, const wchar_t* frameName,
                              bool isRedirect) {
    return false;
  }
  virtual bool IsCaptionPoint(HWND hwnd, POINT clientPoint) { return false; }
  virtual bool OnBeforeResourceLoad(int browserId, bool isMainFrame, const wchar_t* frameName, const wchar_t* frameUrl,
                                    const wchar_t* method, int resourceType, const wchar_t* requestUrl) {
    return false;
  }
  virtual void OnResourceLoadComplete(int browserId, bool isMainFrame, const wchar_t* frameName,
                                      const wchar_t* frameUrl, const wchar_t* requestUrl, int requestStatus,
                                      int httpStatusCode) {}
};

// One per process, owned by the host for the life of the process.
class IQvBrowserAppEvent {
 public:
  virtual void OnWebKitInitialized() {}
  virtual void OnContextInitialized() {}
  virtual void OnBeforeCommandLineProcessing(const char* processType) {}
  virtual IQvBrowserEvent* GetPopupEventSink() { return nullptr; }
};

// One per process, owned by the host for the life of the process. The library ignores the bool results.
// Argument arrays and result VARIANTs belong to the library and are cleared after each call.
class IJSCallbackHandler {
 public:
  virtual bool DoJsSend(int browserId, const char* functionName, const VARIANT* args, int argCount, VARIANT* result) {
    return true;
  }
  virtual bool OnBeforeJsCallback(int browserId, const char* messageName, const char* functionName, VARIANT*& extraArgs,
                                  int& extraCount) {
    return true;
  }
  virtual void OnAfterJsCallback(int browserId, const char* messageName, const char* functionName, VARIANT* result) {}
  virtual bool DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) { return true; }
};

// Signatures of the exports, for hosts that bind them with GetProcAddress by name.
using FnInit = int (*)(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller);
using FnInitEx = int (*)(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller, int version);
using FnUnInitialize = void (*)();
using FnCloseAll = bool (*)(HWND notifyWnd);
using FnCreateOsrWeb = void (*)(int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events);
using FnCreateOsrWeb2 = void (*)(HWND parent, int x, int y, int width, int height, const wchar_t* url,
                                 IQvBrowserEvent* events);
using FnCreatePopWeb = void (*)(HWND parent, int x, int y, int width, int height, bool visible, const wchar_t* url,
                                const wchar_t* title, IQvBrowserEvent* events);
using FnCreateChildWeb = void (*)(HWND* outWnd, HWND parent, int x, int y, int width, int height, const wchar_t* url,
                                  IQvBrowserEvent* events);
using FnSetOsrTransparentColor = int (*)(unsigned rgb);
using FnNotifyScreeninfoChanged = void (*)();
using FnAppendCmdline = void (*)(const wchar_t* key, const wchar_t* value);
using FnRegisterJsnativeFunc = void (*)(const wchar_t* extensionName, const wchar_t* jsCode);
using FnRegisterAsyncJsnativeFunc = void (*)(const wchar_t* extensionName, const wchar_t* jsCode);
using FnSyncOpBrowser = LRESULT (*)(HWND browserWnd, int browserId, int op, LPARAM data);
using FnAsyncOpBrowser = int (*)(HWND browserWnd, int browserId, int op, const void* data, int length);
using FnSetCaptionRect = int (*)(HWND wnd, int left, int top, int right, int bottom);
using FnSetCaptionRectPadding = int (*)(HWND wnd, int left, int top, int right, int bottom);
using FnGetDpi = int (*)();
using FnGetDpiEx = int (*)(int* scales, int count);
using FnGetDpiFromMonitor = int (*)();
using FnGetDpiFromMonitorEx = int (*)(int* scales, int count);
using FnXMalloc = void* (*)(size_t size);
using FnXRealloc = void* (*)(void* block, size_t size);
using FnXFree = void (*)(void* block);

}  // namespace QvCefSdk
