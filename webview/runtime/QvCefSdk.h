// The 24 exported functions of QvCefSdk.dll, with C linkage (the .def file gives their ordinals). Declared in the
// namespace QvCefSdk so that their log lines name them QvCefSdk::<export>; the linkage keeps the names undecorated.
#pragma once

#include "IQvCef.h"

namespace QvCefSdk {
extern "C" {

int __init(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller);
int __init_ex(IQvBrowserAppEvent* appEvent, IJSCallbackHandler* jsHandler, bool pumpOnCaller, int version);
void un_initialize();
bool close_all(HWND notifyWnd);
void create_osr_web(int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events);
void create_osr_web2(HWND parent, int x, int y, int width, int height, const wchar_t* url, IQvBrowserEvent* events);
void create_pop_web(HWND parent, int x, int y, int width, int height, bool visible, const wchar_t* url,
                    const wchar_t* title, IQvBrowserEvent* events);
void create_child_web(HWND* outWnd, HWND parent, int x, int y, int width, int height, const wchar_t* url,
                      IQvBrowserEvent* events);
int set_osr_transparent_color(unsigned rgb);
void notify_screeninfo_changed();
void append_cmdline(const wchar_t* key, const wchar_t* value);
void register_jsnative_func(const wchar_t* extensionName, const wchar_t* jsCode);
void register_async_jsnative_func(const wchar_t* extensionName, const wchar_t* jsCode);
LRESULT sync_op_browser(HWND browserWnd, int browserId, int op, LPARAM data);
int async_op_browser(HWND browserWnd, int browserId, int op, const void* data, int length);
int set_caption_rect(HWND wnd, int left, int top, int right, int bottom);
int set_caption_rect_padding(HWND wnd, int left, int top, int right, int bottom);
void* x_malloc(size_t size);
void* x_realloc(void* block, size_t size);
void x_free(void* block);

}  // extern "C"
}  // namespace QvCefSdk
