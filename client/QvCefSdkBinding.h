// The web-view library bound by name: one function pointer per export, filled once per process.
#pragma once

#include <windows.h>

#include "IQvCef.h"

// Process-wide, written once by LoadQvCefSdk on the main thread before any other thread calls through it.
struct QvCefSdkBinding {
  HMODULE module = nullptr;
  QvCefSdk::FnInit init = nullptr;
  QvCefSdk::FnInitEx init_ex = nullptr;
  QvCefSdk::FnUnInitialize un_initialize = nullptr;
  QvCefSdk::FnCloseAll close_all = nullptr;
  QvCefSdk::FnCreatePopWeb create_pop_web = nullptr;
  QvCefSdk::FnCreateOsrWeb create_osr_web = nullptr;
  QvCefSdk::FnCreateOsrWeb2 create_osr_web2 = nullptr;
  QvCefSdk::FnSetOsrTransparentColor set_osr_transparent_color = nullptr;
  QvCefSdk::FnNotifyScreeninfoChanged notify_screeninfo_changed = nullptr;
  QvCefSdk::FnCreateChildWeb create_child_web = nullptr;
  QvCefSdk::FnAppendCmdline append_cmdline = nullptr;
  QvCefSdk::FnRegisterJsnativeFunc register_jsnative_func = nullptr;
  QvCefSdk::FnRegisterAsyncJsnativeFunc register_async_jsnative_func = nullptr;
  QvCefSdk::FnSyncOpBrowser sync_op_browser = nullptr;
  QvCefSdk::FnAsyncOpBrowser async_op_browser = nullptr;
  QvCefSdk::FnSetCaptionRect set_caption_rect = nullptr;
  QvCefSdk::FnSetCaptionRectPadding set_caption_rect_padding = nullptr;
  QvCefSdk::FnGetDpi get_dpi = nullptr;
  QvCefSdk::FnGetDpiEx get_dpi_ex = nullptr;
  QvCefSdk::FnGetDpiFromMonitor get_dpi_from_monitor = nullptr;
  QvCefSdk::FnGetDpiFromMonitorEx get_dpi_from_monitor_ex = nullptr;
  QvCefSdk::FnXMalloc x_malloc = nullptr;
  QvCefSdk::FnXRealloc x_realloc = nullptr;
  QvCefSdk::FnXFree x_free = nullptr;
};

// The bound exports; a pointer stays null while the library is not loaded or lacks that export.
const QvCefSdkBinding& QvCefSdkApi();

// Loads "QvCefSdk.dll" once and binds every export by name. 0 when the library cannot be loaded, 1 when
// skipInit is set, else the result of __init_ex (>= 0: a finished sub-process's exit code; < 0: browser process).
int LoadQvCefSdk(QvCefSdk::IQvBrowserAppEvent* appEvent, QvCefSdk::IJSCallbackHandler* jsHandler, bool pumpOnCaller,
                 bool skipInit);
