// The application's handler in the browser process.
#pragma once

#include "include/cef_base.h"
#include "include/cef_client.h"
#include "include/cef_command_line.h"
#include "include/cef_preference.h"

// Implemented by the application.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnRegisterCustomPreferences(cef_preferences_type_t type, CefRawPtr<CefPreferenceRegistrar> registrar) {}
  // UI thread, once the context exists (after CefInitialize).
  virtual void OnContextInitialized() {}
  // Launcher thread, before a sub-process starts; the switches added reach the child.
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {}
  virtual void OnScheduleMessagePumpWork(int64 delay_ms) {}
  // UI thread: the client of a browser that CEF creates without one.
  virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }
};
