// The library's exports as a host binds them: QvCefSdk.dll loaded by name, every export by name.
#pragma once

#include <windows.h>

#include <string>

#include "IQvCef.h"

struct LibraryExports {
  HMODULE module = nullptr;
  QvCefSdk::FnInit init = nullptr;
  QvCefSdk::FnInitEx initEx = nullptr;
  QvCefSdk::FnUnInitialize unInitialize = nullptr;
  QvCefSdk::FnCloseAll closeAll = nullptr;
  QvCefSdk::FnCreatePopWeb createPopWeb = nullptr;
  QvCefSdk::FnCreateOsrWeb createOsrWeb = nullptr;
  QvCefSdk::FnCreateOsrWeb2 createOsrWeb2 = nullptr;
  QvCefSdk::FnSetOsrTransparentColor setOsrTransparentColor = nullptr;
  QvCefSdk::FnNotifyScreeninfoChanged notifyScreeninfoChanged = nullptr;
  QvCefSdk::FnCreateChildWeb createChildWeb = nullptr;
  QvCefSdk::FnAppendCmdline appendCmdline = nullptr;
  QvCefSdk::FnRegisterJsnativeFunc registerJsnativeFunc = nullptr;
  QvCefSdk::FnRegisterAsyncJsnativeFunc registerAsyncJsnativeFunc = nullptr;
  QvCefSdk::FnSyncOpBrowser syncOpBrowser = nullptr;
  QvCefSdk::FnAsyncOpBrowser asyncOpBrowser = nullptr;
  QvCefSdk::FnSetCaptionRect setCaptionRect = nullptr;
  QvCefSdk::FnSetCaptionRectPadding setCaptionRectPadding = nullptr;
  QvCefSdk::FnGetDpi getDpi = nullptr;
  QvCefSdk::FnGetDpiEx getDpiEx = nullptr;
  QvCefSdk::FnGetDpiFromMonitor getDpiFromMonitor = nullptr;
  QvCefSdk::FnGetDpiFromMonitorEx getDpiFromMonitorEx = nullptr;
  QvCefSdk::FnXMalloc xMalloc = nullptr;
  QvCefSdk::FnXRealloc xRealloc = nullptr;
  QvCefSdk::FnXFree xFree = nullptr;
  // Names of the exports that could not be bound.
  std::string missing;
};

// Loaded once per process; the module stays loaded.
const LibraryExports& Library();
