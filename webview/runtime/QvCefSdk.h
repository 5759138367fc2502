// The 24 exported functions of QvCefSdk.dll, with C linkage (the .def file gives their ordinals). Declared in the
// namespace QvCefSdk so that their log lines name them QvCefSdk::<export>; the linkage keeps the names undecorated.
#pragma once

#include <type_traits>

#include "IQvCef.h"

namespace QvCefSdk {
extern "C" {

// Returns what CefExecuteProcess gives: 0 or more in a CEF sub-process, and a negative value in
// the browser process once CEF is up and the pump window is ready. It also returns -1 when the
// browser app already exists. With pumpOnCaller, the calling thread's message loop must pump the
// library's window.
int __init(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller);
// __init runs only when version equals SDK_VERSION. Otherwise the call logs, shows a message box
// and returns -1.
int __init_ex(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller, int version);
// Quits CEF's message loop, then shuts CEF down.
void un_initialize();
// Returns true straight from browser_mgr's check. Otherwise it starts closing the browsers and
// returns false.
bool close_all(HWND notifyWnd);
// Each window-creating export may be called from any thread: off the pump thread it is rerun there
// while the caller waits.
void create_osr_web(int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events);
void create_osr_web2(HWND parent, int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events);
void create_pop_web(HWND parent, int x, int y, int width, int height, bool visible, const wchar_t* url,
                    const wchar_t* title, IQvBrowserEvent* events);
// The new window's handle is written to outWnd only when outWnd is not null.
void create_child_web(HWND* outWnd, HWND parent, int x, int y, int width, int height, const wchar_t* url,
                      IQvBrowserEvent* events);
int set_osr_transparent_color(unsigned rgb);
void notify_screeninfo_changed();
void append_cmdline(const wchar_t* key, const wchar_t* value);
void register_jsnative_func(const wchar_t* extensionName, const wchar_t* jsCode);
void register_async_jsnative_func(const wchar_t* extensionName, const wchar_t* jsCode);
// Global operations are answered at once. Otherwise browserWnd is used while it is still a window,
// and after that the browser is found by browserId.
LRESULT sync_op_browser(HWND browserWnd, int browserId, int op, LPARAM data);
// Returns 1 when the operation was posted or run, and 0 when it was refused. The data is copied
// before posting, so the caller may free its buffer once the call returns.
int async_op_browser(HWND browserWnd, int browserId, int op, const void* data, int length);
int set_caption_rect(HWND wnd, int left, int top, int right, int bottom);
int set_caption_rect_padding(HWND wnd, int left, int top, int right, int bottom);
int get_dpi_ex(int* scales, int count);
int get_dpi();
int get_dpi_from_monitor_ex(int* scales, int count);
int get_dpi_from_monitor();
void* x_malloc(size_t size);
void* x_realloc(void* block, size_t size);
void x_free(void* block);

}  // extern "C"

// Hosts bind the exports through the signatures of IQvCef.h: each must be the export's own.
static_assert(std::is_same_v<decltype(&__init), FnInit>);
static_assert(std::is_same_v<decltype(&__init_ex), FnInitEx>);
static_assert(std::is_same_v<decltype(&un_initialize), FnUnInitialize>);
static_assert(std::is_same_v<decltype(&close_all), FnCloseAll>);
static_assert(std::is_same_v<decltype(&create_osr_web), FnCreateOsrWeb>);
static_assert(std::is_same_v<decltype(&create_osr_web2), FnCreateOsrWeb2>);
static_assert(std::is_same_v<decltype(&create_pop_web), FnCreatePopWeb>);
static_assert(std::is_same_v<decltype(&create_child_web), FnCreateChildWeb>);
static_assert(std::is_same_v<decltype(&set_osr_transparent_color), FnSetOsrTransparentColor>);
static_assert(std::is_same_v<decltype(&notify_screeninfo_changed), FnNotifyScreeninfoChanged>);
static_assert(std::is_same_v<decltype(&append_cmdline), FnAppendCmdline>);
static_assert(std::is_same_v<decltype(&register_jsnative_func), FnRegisterJsnativeFunc>);
static_assert(std::is_same_v<decltype(&register_async_jsnative_func), FnRegisterAsyncJsnativeFunc>);
static_assert(std::is_same_v<decltype(&sync_op_browser), FnSyncOpBrowser>);
static_assert(std::is_same_v<decltype(&async_op_browser), FnAsyncOpBrowser>);
static_assert(std::is_same_v<decltype(&set_caption_rect), FnSetCaptionRect>);
static_assert(std::is_same_v<decltype(&set_caption_rect_padding), FnSetCaptionRectPadding>);
static_assert(std::is_same_v<decltype(&get_dpi_ex), FnGetDpiEx>);
static_assert(std::is_same_v<decltype(&get_dpi), FnGetDpi>);
static_assert(std::is_same_v<decltype(&get_dpi_from_monitor_ex), FnGetDpiFromMonitorEx>);
static_assert(std::is_same_v<decltype(&get_dpi_from_monitor), FnGetDpiFromMonitor>);
static_assert(std::is_same_v<decltype(&x_malloc), FnXMalloc>);
static_assert(std::is_same_v<decltype(&x_realloc), FnXRealloc>);
// Changing an export here without its Fn type in IQvCef.h, or the reverse, stops the build at
// these checks.
static_assert(std::is_same_v<decltype(&x_free), FnXFree>);

}  // namespace QvCefSdk
