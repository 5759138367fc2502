// Process start and shut-down, and the application object of every process.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"
#include "include/internal/cef_win.h"

// Implemented by the application; one per process.
class CefApp : public virtual CefBaseRefCounted {
 public:
  // In every process before the command line is read; `process_type` is empty in the browser process and
  // "renderer" in a renderer. Called on the thread of CefInitialize / CefExecuteProcess.
  virtual void OnBeforeCommandLineProcessing(const CefString& process_type, CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// -1 in the browser process (no "type" switch); otherwise runs the sub-process to its end and returns its
// exit code (0 or more).
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* windows_sandbox_info);
// Browser process. With multi_threaded_message_loop CEF runs its own UI thread (with a Windows message loop)
// and returns; otherwise the calling thread is the UI thread and runs CefRunMessageLoop.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);
void CefShutdown();
void CefDoMessageLoopWork();
void CefRunMessageLoop();
// Ends CefRunMessageLoop; does nothing with a multi-threaded message loop.
void CefQuitMessageLoop();
void CefSetOSModalLoop(bool osModalLoop);
void CefEnableHighDPISupport();
