/*
 * Provides the shared pieces of the host tests. Host() and StartupLog() are built on their first
 * call and kept for the process. HostedPage makes its host window when constructed. Open calls
 * createChildWeb and takes the browser id from the "created" event. The destructor calls Close,
 * which destroys the host window and, if a browser was heard of, waits for "closed". As a result,
 * every page's browser must close within 10 s of the test's end.
 */
#include "HostTestHost.h"

#include <gtest/gtest.h>

#include "PumpWait.h"
#include "TestText.h"

namespace {

const wchar_t kHostWindowClass[] = L"qvcef_host_test_window";

}  // namespace

TestScriptHost& Host() {
  // The host is built on the first call from three library exports, and that same object is
  // answered on every later call.
  static TestScriptHost host(
      ScriptHostExports{Library().registerJsnativeFunc, Library().registerAsyncJsnativeFunc, Library().appendCmdline});
  return host;
}

const LogTail& StartupLog() {
  static const LogTail log(ModuleFolder(nullptr), L"QvCefSdk");
  return log;
}

HostedPage::HostedPage() {
  RegisterTestWindowClass(kHostWindowClass, DefWindowProcW);
  host = CreateWindowExW(0, kHostWindowClass, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 660, 500, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!host) ADD_FAILURE() << "the host window was not created: error " << GetLastError();
}

HostedPage::~HostedPage() { EXPECT_TRUE(Close()) << "the page's browser did not close within 10 s"; }

bool HostedPage::Open(const std::wstring& url) {
  if (!host) return false;
  Library().createChildWeb(&web, host, 0, 0, 640, 460, url.c_str(), &sink);
  // Fails if no window came back, or if no "created" event arrived within 10 s.
  if (!web || !sink.WaitFor("created", 1, 10000)) return false;
  SinkEvent created;
  sink.Find("created", &created);
  id = created.browserId;
  return true;
}

bool HostedPage::Close() {
  if (!IsWindow(host)) return true;
  // One heard of on CEF's UI thread only is closing too, and its sink must outlive it.
  bool hadBrowser = sink.Count("aftercreated") > 0 || sink.Count("created") > 0;
  DestroyWindow(host);
  // A page with no browser heard of closes at once and answers true.
  return !hadBrowser || sink.WaitFor("closed", 1, 10000);
}

HWND HostedPage::RenderWidget() const {
  // The render widget is the first child of the first child of the CefBrowserWindow; this answers
  // null if any level is missing.
  HWND browserWnd = FindWindowExW(web, nullptr, L"CefBrowserWindow", nullptr);
  HWND first = browserWnd ? GetWindow(browserWnd, GW_CHILD) : nullptr;
  return first ? GetWindow(first, GW_CHILD) : nullptr;
}
