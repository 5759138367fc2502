// What the host tests share: the library's exports, the process's host objects, web windows made through
// create_child_web, and the orderly end.
#pragma once

#include <windows.h>

#include <string>

#include "LibraryEnd.h"
#include "LibraryExports.h"
#include "RecordingSink.h"
#include "TestFiles.h"
#include "TestScriptHost.h"

TestScriptHost& Host();
// The library's log from before the library was loaded.
const LogTail& StartupLog();
int RunHostScenario(const std::string& name);

// A top-level host window with one child web window made by create_child_web; owned by one test.
class HostedPage {
 public:
  HostedPage();
  ~HostedPage();
  // create_child_web, then waits for OnBroserCreated.
  bool Open(const std::wstring& url);
  bool WaitForLoads(int count, DWORD timeoutMs = 10000) { return sink.WaitFor("loadend", count, timeoutMs); }
  // Destroys the host window and waits for OnBrowserClosed.
  bool Close();
  // The render widget inside CEF's browser window.
  HWND RenderWidget() const;

  RecordingSink sink;
  HWND host = nullptr;
  HWND web = nullptr;
  int id = 0;
};
