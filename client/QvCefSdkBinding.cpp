/*
 * Loads the web-view library once per process and fills one shared table of its exports by name;
 * QvCefSdkApi hands out that table to every caller, and LoadQvCefSdk must run first, since until
 * then every pointer is null.
 */
#include "QvCefSdkBinding.h"

namespace {

// Zero-initialised as a namespace-scope object, so all slots start null.
QvCefSdkBinding g_binding;

template <typename Fn>
void Bind(Fn& slot, const char* name) {
  // GetProcAddress answers null for an absent export, which leaves that slot null; the cast
  // through void* turns the FARPROC into the slot's typed pointer.
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_binding.module, name)));
}

void BindAll() {
  Bind(g_binding.init, "__init");
  Bind(g_binding.init_ex, "__init_ex");
  Bind(g_binding.un_initialize, "un_initialize");
  Bind(g_binding.close_all, "close_all");
  Bind(g_binding.create_pop_web, "create_pop_web");
  Bind(g_binding.create_osr_web, "create_osr_web");
  Bind(g_binding.create_osr_web2, "create_osr_web2");
  Bind(g_binding.set_osr_transparent_color, "set_osr_transparent_color");
  Bind(g_binding.notify_screeninfo_changed, "notify_screeninfo_changed");
  Bind(g_binding.create_child_web, "create_child_web");
  Bind(g_binding.append_cmdline, "append_cmdline");
  Bind(g_binding.register_jsnative_func, "register_jsnative_func");
  Bind(g_binding.register_async_jsnative_func, "register_async_jsnative_func");
  Bind(g_binding.sync_op_browser, "sync_op_browser");
  Bind(g_binding.async_op_browser, "async_op_browser");
  Bind(g_binding.set_caption_rect, "set_caption_rect");
  Bind(g_binding.set_caption_rect_padding, "set_caption_rect_padding");
  Bind(g_binding.get_dpi, "get_dpi");
  Bind(g_binding.get_dpi_ex, "get_dpi_ex");
  Bind(g_binding.get_dpi_from_monitor, "get_dpi_from_monitor");
  Bind(g_binding.get_dpi_from_monitor_ex, "get_dpi_from_monitor_ex");
  Bind(g_binding.x_malloc, "x_malloc");
  Bind(g_binding.x_realloc, "x_realloc");
  Bind(g_binding.x_free, "x_free");
}

}  // namespace

const QvCefSdkBinding& QvCefSdkApi() { return g_binding; }

int LoadQvCefSdk(QvCefSdk::IQvBrowserAppEvent* appEvent, QvCefSdk::IJSCallbackHandler* jsHandler, bool pumpOnCaller,
                 bool skipInit) {
  // On later calls the module and the bound pointers are kept and only initialisation runs again.
  if (!g_binding.module) {
    g_binding.module = LoadLibraryW(L"QvCefSdk.dll");
    // The module stays null after a failed load, so a later call tries loading again.
    if (!g_binding.module) return 0;
    BindAll();
  }
  if (skipInit) return 1;
  // -1 when the library lacks __init_ex.
  if (!g_binding.init_ex) return -1;
  return g_binding.init_ex(appEvent, jsHandler, pumpOnCaller, QvCefSdk::SDK_VERSION);
}
