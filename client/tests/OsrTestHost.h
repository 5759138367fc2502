// What the end-to-end tests of the notice window and the assistant bar share: the library started from
// "QvCefSdk.dll" as the client starts it, a page object that lets test pages report to the test, a display-scale
// seam, an owner window that records the messages the windows post, a stand-in of the sibling program's top bar,
// the process's day file, and bounded waits, checked posts and closes of host windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "Control/WebControl.h"
#include "IQvCef.h"
#include "ScreenCapture.h"

// The host objects handed to the library. In a renderer the app object registers "QVOsrTest.Report(text)";
// in the browser process every such report arrives in DoJsPost and is kept with its browser id.
class OsrTestHost : public QvCefSdk::IQvBrowserAppEvent, public QvCefSdk::IJSCallbackHandler {
 public:
  void OnWebKitInitialized() override;
  bool DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) override;

  // The texts reported so far by pages of that browser, oldest first.
  std::vector<std::string> Reports(int browserId);
  // Whether a page of any browser has reported that text.
  bool AnyReported(const std::string& text);
  void ClearReports();

 private:
  std::mutex m_lock;
  std::vector<std::pair<int, std::string>> m_reports;
};
OsrTestHost& Host();

// The page with a script added that reports "loaded" once the page's load has ended: its timer runs after the
// page's scripts, and their end ends the load of a page without frames or other scripts.
std::string ReportingLoaded(std::string page);

// Points module's import of function from dll at replacement; the previous target, or null when the module
// imports no such function.
void* RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement);

// The display scale, in percent, that the library reads from now on (its import of GetScaleFactorForMonitor is
// pointed at the test before the library starts).
bool InstallScaleSeam(HMODULE library);
void SetDisplayScale(int percent);

// A hidden top-level window of the test thread that records the messages posted to it; a WM_EXECUTEJS_CALLBACK
// text is kept and released as the main window releases it.
struct PostedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string text;
};
class OwnerWindow {
 public:
  OwnerWindow();
  ~OwnerWindow();
  HWND hwnd() const { return m_hwnd; }
  std::vector<PostedMessage> Messages(UINT message) const;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND m_hwnd = nullptr;
  std::vector<PostedMessage> m_messages;
};

// A visible window of the sibling program's top bar, which the assistant bar hides while it shows; the caller
// destroys it.
HWND ShowSiblingTopBar();

// A window the test made, destroyed with the object.
struct WindowDestroyer {
  void operator()(HWND hwnd) const { DestroyWindow(hwnd); }
};
using OwnedWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// The lines of this program's day file that contain text, among those written since the last mark (the day file
// keeps the lines of earlier runs).
void MarkDayFile();
std::vector<std::string> DayFileLinesWith(const std::string& text);
// Fails the test for every text that no line since the mark contains.
void ExpectDayFileLines(std::initializer_list<const char*> texts);

// How a wait lets the test thread's messages flow: all of them, or only those that other threads send (posted
// ones wait, as while the thread is busy at its own work).
enum class Pumping { AllMessages, SentOnly };
// Waits at most timeoutMs until done() holds; a time-out fails with what was awaited.
testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done, DWORD timeoutMs,
                                 Pumping pumping = Pumping::AllMessages);
// PostMessageW, failing with the message and the window when the post fails.
testing::AssertionResult Post(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Hands a page a mark of its own by send(mark) and waits at most timeoutMs until the page of browserId has reported
// it back as reportPrefix + mark. Calls into a page reach it in the order they were made, so every event told it
// before has been heard by then. *reportsUpToMark, when given, gets the number of its reports up to the mark.
testing::AssertionResult MarkPageReports(int browserId, const std::string& reportPrefix,
                                         const std::function<void(const std::string& mark)>& send, DWORD timeoutMs,
                                         size_t* reportsUpToMark = nullptr);
// Closes a host window's browser: waits for the window that hostWnd() answers to exist, posts it WM_CLOSE and
// waits until hostWnd() answers null, as its owner does once it has heard the browser closed.
testing::AssertionResult CloseHostWindow(const std::string& what, const std::function<HWND()>& hostWnd);

// Closes the notice window's browser as CloseHostWindow does, then lets its window object go; one whose browser did
// not close may still be called by it, so it is left to it and the test fails.
class COsrWnd;
void CloseNoticeWindow(std::unique_ptr<COsrWnd>& notice);

// Waits until the screen shows colour at (x, y); answers whether it did.
bool WaitForScreenPixel(int x, int y, uint32_t colour, DWORD timeoutMs = 5000);
