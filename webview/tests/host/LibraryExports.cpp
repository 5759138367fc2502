/*
 * Loads QvCefSdk.dll by name and binds each export listed in Load to a typed pointer in one
 * LibraryExports value, collecting the names of the exports that fail. Library keeps that value as
 * the single copy that the whole process shares.
 */
#include "LibraryExports.h"

namespace {

template <typename Fn>
void Bind(HMODULE module, const char* name, Fn& target, std::string& missing) {
  // GetProcAddress yields a generic FARPROC, and the cast through void* turns it into the export's
  // own pointer type. A failed lookup leaves the pointer null.
  target = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  // Names are joined with commas and none comes first. If __init and close_all both fail, missing
  // ends up as "__init,close_all".
  if (!target) missing += std::string(missing.empty() ? "" : ",") + name;
}

LibraryExports Load() {
  LibraryExports e;
  e.module = LoadLibraryW(L"QvCefSdk.dll");
  // Without the module no export is looked up, so every pointer stays null and missing names only
  // the DLL.
  if (!e.module) {
    e.missing = "QvCefSdk.dll";
    return e;
  }
  Bind(e.module, "__init", e.init, e.missing);
  Bind(e.module, "__init_ex", e.initEx, e.missing);
  Bind(e.module, "un_initialize", e.unInitialize, e.missing);
  Bind(e.module, "close_all", e.closeAll, e.missing);
  Bind(e.module, "create_pop_web", e.createPopWeb, e.missing);
  Bind(e.module, "create_osr_web", e.createOsrWeb, e.missing);
  Bind(e.module, "create_osr_web2", e.createOsrWeb2, e.missing);
  Bind(e.module, "set_osr_transparent_color", e.setOsrTransparentColor, e.missing);
  Bind(e.module, "notify_screeninfo_changed", e.notifyScreeninfoChanged, e.missing);
  Bind(e.module, "create_child_web", e.createChildWeb, e.missing);
  Bind(e.module, "append_cmdline", e.appendCmdline, e.missing);
  Bind(e.module, "register_jsnative_func", e.registerJsnativeFunc, e.missing);
  Bind(e.module, "register_async_jsnative_func", e.registerAsyncJsnativeFunc, e.missing);
  Bind(e.module, "sync_op_browser", e.syncOpBrowser, e.missing);
  Bind(e.module, "async_op_browser", e.asyncOpBrowser, e.missing);
  Bind(e.module, "set_caption_rect", e.setCaptionRect, e.missing);
  Bind(e.module, "set_caption_rect_padding", e.setCaptionRectPadding, e.missing);
  Bind(e.module, "get_dpi", e.getDpi, e.missing);
  Bind(e.module, "get_dpi_ex", e.getDpiEx, e.missing);
  Bind(e.module, "get_dpi_from_monitor", e.getDpiFromMonitor, e.missing);
  Bind(e.module, "get_dpi_from_monitor_ex", e.getDpiFromMonitorEx, e.missing);
  Bind(e.module, "x_malloc", e.xMalloc, e.missing);
  Bind(e.module, "x_realloc", e.xRealloc, e.missing);
  Bind(e.module, "x_free", e.xFree, e.missing);
  return e;
}

}  // namespace

const LibraryExports& Library() {
  // A function-local static is built on the first call only, and C++ runs that initialization once
  // even when threads race to the first call. Nothing here unloads the module afterwards.
  static const LibraryExports exports = Load();
  return exports;
}
