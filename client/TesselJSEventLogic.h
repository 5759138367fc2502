// The client's page-request dispatcher: every request a page sends through QVTesselAsyn.TesselCommunicateAsyn
// reaches DoJsPost, which carries out a "FrameCommand" itself or hands the request to the main window for the
// dispatch module. Answers go to the page function "JsHandleCallback" through the browser table.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "IQvCef.h"

// One per process, made by the program entry before the library starts and kept to the end. DoJsPost runs on
// CEF's UI thread of the browser process, the other three operations in renderers; the main window's handle
// is set once on the main thread.
class CTesselJSEventLogic : public QvCefSdk::IJSCallbackHandler {
 public:
  bool DoJsSend(int browserId, const char* functionName, const VARIANT* args, int argCount, VARIANT* result) override;
  bool OnBeforeJsCallback(int browserId, const char* messageName, const char* functionName, VARIANT*& extraArgs,
                          int& extraCount) override;
  void OnAfterJsCallback(int browserId, const char* messageName, const char* functionName, VARIANT* result) override;
  bool DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) override;

  // Calls function(argument) in the browser of that id; texts in the ANSI code page.
  static void CallJs(const std::string& function, const std::string& argument, int browserId);
  // The generic reply {"fn": "clientMsg_handle", "task_id", "pars": {"Info": info, "data": null}}.
  static void ReplyClientMsg(const std::string& info, const std::string& taskId, int browserId);

  void SetMainWnd(HWND mainWnd) { m_hMainWnd = mainWnd; }

 private:
  std::atomic<HWND> m_hMainWnd{nullptr};
};

// Whether a page of that version can take the web update window: four numeric pieces, at least 3.19.7.24.
bool IsWebUpWndSupported(const std::string& pageVersion);
