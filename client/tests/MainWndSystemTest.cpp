// The main window's system messages, the assistant bar's settings arriving while it shows, and the fall-back for
// a failed menu page, on a real CMainWnd: created as the program creates it, over the real QvCefSdk.dll (its
// display scale bent through the library's scale seam), the UI library, the dispatch module and a menu page served
// from a local server. The program is also the executable of its CEF sub-processes.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <io.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AtScopeEnd.h"
#include "BackgroundFetch.h"
#include "BarFixture.h"
#include "BoundedWorker.h"
#include "CafeSettings.h"
#include "ClientSettings.h"
#include "CurlHttpGet.h"
#include "DayFile.h"
#include "DispatchControl.h"
#include "GdiPlus.h"
#include "LibraryEnd.h"
#include "LocalHttpServer.h"
#include "MainWnd.h"
#include "MainWndMessages.h"
#include "MainWndLayout.h"
#include "MiniOsr.h"
#include "OsrHostWindow.h"
#include "OsrTestHost.h"
#include "ProcessTools.h"
#include "QvCefSdkBinding.h"
#include "TestFiles.h"
#include "WaitBounds.h"
#include "WebMgr.h"

namespace {

constexpr DWORD kMainWndStyle = 0x86CB0000;
constexpr WPARAM kTrayIconId = 0x1234;
constexpr LONG_PTR kTrayHiddenStyle = 0x80;

const char kMenuPage[] =
    "<html><head><script>\n"
    "function JsHandleCallback(text) { QVOsrTest.Report('cb:' + text); }\n"
    "window.onload = function() { QVOsrTest.Report('loaded'); };\n"
    "</script></head><body>menu</body></html>\n";

// The lines of this program's day file that contain text. The file is opened with every sharing the writers
// allow and, should another process hold it a moment, tried again: an unreadable file fails the test.
std::vector<std::string> DayLinesWith(const std::string& text) {
  const std::string today = Today();
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring stem = program;
  stem = stem.substr(stem.rfind(L'\\') + 1);
  stem = stem.substr(0, stem.rfind(L'.'));
  const std::wstring path =
      ProgramFolder() + L"log\\" + stem + L"." + std::wstring(today.begin(), today.end()) + L".log";
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 50 && file == INVALID_HANDLE_VALUE; ++attempt) {
    if (attempt) Sleep(20);
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "the day file cannot be read, error " << GetLastError();
    return {};
  }
  std::string content;
  char chunk[65536];
  for (DWORD got = 0; ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0;) content.append(chunk, got);
  CloseHandle(file);
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < content.size();) {
    size_t end = content.find('\n', begin);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(begin, end - begin);
    if (line.find(text) != std::string::npos) lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

size_t LogCount(const std::string& text) { return DayLinesWith(text).size(); }

// The count of the scale poll's newest line in the day file.
int LastPollCount() {
  const std::vector<std::string> lines = DayLinesWith("now dpi:");
  return lines.empty() ? 0 : atoi(lines.back().c_str() + lines.back().find(",count:") + 7);
}

SIZE WindowSize(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char byte : bytes) {
    snprintf(pair, sizeof(pair), "%02x", byte);
    hex += pair;
  }
  return hex.empty() ? "-" : hex;
}

std::string WideBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

// Runs the stand-in neighbouring program, which sends one WM_COPYDATA to window; pumps this thread meanwhile.
// Its exit code; a program that does not start or end within kSmallProgramMs fails the test.
DWORD SendFromAnotherProgram(HWND window, ULONG_PTR dwData, const std::string& bytes) {
  wchar_t command[2048];
  swprintf(command, 2048, L"\"%lsvorn_copydata_sender.exe\" %llx %llx %hs", ProgramFolder().c_str(),
           static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)),
           static_cast<unsigned long long>(dwData), Hex(bytes).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "vorn_copydata_sender.exe does not start, error " << GetLastError();
    return ~0u;
  }
  if (!PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, kSmallProgramMs)) {
    ADD_FAILURE() << "vorn_copydata_sender.exe did not end within " << kSmallProgramMs / 1000 << " s";
    TerminateProcess(process.hProcess, ~0u);
    WaitForSingleObject(process.hProcess, 5000);
  }
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// A window of class className on a thread of its own, which records the WM_COPYDATA blocks it is sent; a hung
// one never looks at its messages. Lives on one test's stack; its thread ends when it goes, or after a minute.
class CopyDataTarget {
 public:
  struct Received {
    HWND sender;
    ULONG_PTR dwData;
    std::string bytes;
  };

  CopyDataTarget(const wchar_t* className, bool hung) : m_hung(hung) {
    m_thread = std::thread([this, className] { Run(className); });
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_changed.wait_for(hold, kStartTime, [this] { return m_started; }))
      ADD_FAILURE() << "the copy-data target's thread did not make its window within 10 s";
    else if (!m_hwnd)
      ADD_FAILURE() << "the copy-data target's window was not made";
  }
  ~CopyDataTarget() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_released = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  CopyDataTarget(const CopyDataTarget&) = delete;
  CopyDataTarget& operator=(const CopyDataTarget&) = delete;

  std::vector<Received> Blocks() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_blocks;
  }

 private:
  static constexpr std::chrono::seconds kStartTime{10};
  static constexpr std::chrono::minutes kLifetime{1};

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CopyDataTarget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
      const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      std::lock_guard<std::mutex> hold(self->m_lock);
      self->m_blocks.push_back({reinterpret_cast<HWND>(wParam), block->dwData,
                                std::string(static_cast<const char*>(block->lpData), block->cbData)});
      return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  bool Released() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_released;
  }

  void Run(const wchar_t* className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    const bool registered = RegisterClassW(&wc) != 0;
    HWND hwnd = registered ? CreateWindowExW(0, className, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                             wc.hInstance, nullptr)
                           : nullptr;
    if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_hwnd = hwnd;
      m_started = true;
    }
    m_changed.notify_all();
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    if (m_hung) {
      // Ends without looking at its messages: the blocks sent meanwhile were given up by their sender.
      std::unique_lock<std::mutex> hold(m_lock);
      if (!m_changed.wait_until(hold, end, [this] { return m_released; }))
        ADD_FAILURE() << "the hung copy-data target was not released within a minute";
    } else {
      while (!Released()) {
        if (std::chrono::steady_clock::now() > end) {
          ADD_FAILURE() << "the copy-data target was not released within a minute";
          break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      }
    }
    if (hwnd) DestroyWindow(hwnd);
    if (registered) UnregisterClassW(className, wc.hInstance);
  }

  bool m_hung;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_started = false;
  HWND m_hwnd = nullptr;
  bool m_released = false;
  std::vector<Received> m_blocks;
  std::thread m_thread;
};

// The posted messages of this thread that reach `window`, seen as they are taken from the queue.
class PostedToWindow {
 public:
  explicit PostedToWindow(HWND window) {
    s_window = window;
    s_seen.clear();
    m_hook = SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
  }
  ~PostedToWindow() { UnhookWindowsHookEx(m_hook); }
  // "message(wParam,lParam)" of each, oldest first.
  const std::vector<std::string>& Seen() const { return s_seen; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->hwnd == s_window && msg->message >= kMainWndMessageBase &&
        msg->message < kMainWndMessageBase + 200)
      s_seen.push_back(std::to_string(msg->message) + "(" + std::to_string(msg->wParam) + "," +
                       std::to_string(msg->lParam) + ")");
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline HWND s_window = nullptr;
  static inline std::vector<std::string> s_seen;
  HHOOK m_hook = nullptr;
};

class MainWndSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (s_window) return;
    // Kept for the whole run: the main window is never destroyed while the program runs.
    s_dispatch = new DispatchControl;
    s_server = StartMenuServer(kMenuPage).release();
    s_window = new CMainWnd;
    s_window->ScanLaunchArgs(L"");
    ASSERT_TRUE(s_window->Create(nullptr, L"VornMenu", kMainWndStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT));
    s_hwnd = s_window->GetHWND();
    CMainWnd::CenterWindow(s_hwnd, nullptr);
    s_window->PlaceCaptionStrip(true);
    ASSERT_TRUE(PumpUntil(
        [] {
          for (int id = 1; id < 64 && !s_browserId; ++id)
            if (CWebMgr::Instance().IsMainBrowser(id)) s_browserId = id;
          return s_browserId && PageReports("loaded") > 0;
        },
        kFirstPageLoadMs))
        << "the menu page did not load within " << kFirstPageLoadMs / 1000 << " s";
  }

  // As at the program's end the window goes, and its browser with it: a close would only hide it to the tray. The
  // assistant bar that tests showed goes before it, as the program's end takes it too.
  static void TearDownTestSuite() {
    if (!IsWindow(s_hwnd)) return;
    if (CMiniOsr::Bar()) {
      EXPECT_TRUE(CloseBar());
    }
    DestroyWindow(s_hwnd);  // the window's object deletes itself
    EXPECT_TRUE(PumpUntil([] { return !CWebMgr::Instance().IsMainBrowser(s_browserId); }, 10000))
        << "the menu page's browser did not close within 10 s of its window's end";
    s_window = nullptr;
    s_hwnd = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(s_window && s_browserId) << "no main window with its menu page"; }
  void TearDown() override {
    if (topBar) DestroyWindow(topBar);
  }

  static size_t PageReports(const std::string& text) {
    size_t count = 0;
    for (const std::string& report : Host().Reports(s_browserId))
      if (report.find(text) != std::string::npos) ++count;
    return count;
  }
  // Events of earlier steps may still be on their way to the menu page, the longer the busier the machine. A mark
  // sent by the window's own road reaches the page after every event the window has sent so far; then waits until
  // a whole second has brought the page no report, for events that come later on their own.
  static void WaitUntilThePageIsQuiet() {
    PumpFor(100);
    ASSERT_TRUE(MarkPageReports(
        s_browserId, "cb:", [](const std::string& mark) { s_window->OnLogicTask("JsHandleCallback", mark, ""); },
        20000));
    size_t seen = SIZE_MAX;
    for (int tries = 0; Host().Reports(s_browserId).size() != seen && tries < 20; ++tries) {
      seen = Host().Reports(s_browserId).size();
      PumpFor(1000);
    }
    ASSERT_EQ(Host().Reports(s_browserId).size(), seen)
        << "the menu page's reports of earlier steps still arriving after 20 s";
  }
  static LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(s_hwnd, message, wParam, lParam);
  }
  static SIZE Enforced(int dpi) { return EnforcedWindowSize(GetSystemMetrics(SM_CXSCREEN), dpi); }
  // 100 %, as the other tests expect, and the main window sized for it as the system's message sizes it.
  static void PutTheScaleBack() {
    SetDisplayScale(100);
    Send(WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  }
  static bool TrayHidden() { return (GetWindowLongPtrW(s_hwnd, GWL_STYLE) & kTrayHiddenStyle) != 0; }
  static void ShowFromTray() {
    Send(WM_TRAYICON_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    ASSERT_TRUE(IsWindowVisible(s_hwnd));
  }
  // The journal entries with that channel and command.
  static std::vector<Json::Value> Requests(const std::string& channel, const std::string& command) {
    std::vector<Json::Value> found;
    for (const Json::Value& entry : s_dispatch->Journal())
      if (entry["channel"].asString() == channel && entry["command"].asString() == command) found.push_back(entry);
    return found;
  }

  static inline CMainWnd* s_window = nullptr;
  static inline HWND s_hwnd = nullptr;
  static inline int s_browserId = 0;
  static inline DispatchControl* s_dispatch = nullptr;
  static inline LocalHttpServer* s_server = nullptr;
  HWND topBar = nullptr;  // a test's stand-in of the sibling program's top bar
};

TEST(EnforcedWindowSize, FollowsTheScreenTierWithThresholdsScaledByTheDisplay) {
  struct Case {
    int width, dpi;
    SIZE size;
  } cases[] = {
      {1920, 100, {1482, 902}},
      {1680, 100, {1482, 902}},
      {1679, 100, {1266, 760}},
      {1366, 100, {1266, 760}},
      {1280, 100, {1266, 760}},
      {1279, 100, {1024, 710}},
      {1024, 100, {1024, 710}},
      {800, 100, {1024, 710}},
      // 150 %: the 1920 screen falls below the scaled 2520 threshold but reaches 1920.
      {1920, 150, {1899, 1140}},
      {2520, 150, {2223, 1353}},
      {1919, 150, {1536, 1065}},
      {1600, 125, {1582, 950}},
      {1599, 125, {1280, 887}},
      {1366, 175, {1792, 1242}},
  };
  for (const Case& c : cases) {
    const SIZE size = EnforcedWindowSize(c.width, c.dpi);
    EXPECT_EQ(size.cx, c.size.cx) << c.width << " at " << c.dpi;
    EXPECT_EQ(size.cy, c.size.cy) << c.width << " at " << c.dpi;
  }
}

TEST_F(MainWndSystem, EverySizeRequestGetsTheEnforcedSize) {
  const SIZE enforced = Enforced(100);
  SetWindowPos(s_hwnd, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(WindowSize(s_hwnd).cx, enforced.cx);
  EXPECT_EQ(WindowSize(s_hwnd).cy, enforced.cy);

  // The proposals as the handler leaves them for the default handling, with the window at its size already.
  struct Case {
    UINT flags;
    int cx, cy;
    UINT wantFlags;
    int wantCx, wantCy;
  } cases[] = {
      {SWP_NOZORDER, 500, 400, SWP_NOZORDER | SWP_NOSIZE, enforced.cx, enforced.cy},
      {SWP_NOSIZE, 500, 400, SWP_NOSIZE, 500, 400},
      {0, 0, 400, 0, 0, 400},
      {0, 500, 0, 0, 500, 0},
  };
  for (const Case& c : cases) {
    WINDOWPOS pos{s_hwnd, nullptr, 10, 20, c.cx, c.cy, c.flags};
    const size_t logged = LogCount("MainWnd Recv WM_WINDOWPOSCHANGING flags:" + std::to_string(c.flags) +
                                   ",cx:" + std::to_string(c.cx) + ",cy:" + std::to_string(c.cy));
    Send(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    EXPECT_EQ(pos.flags, c.wantFlags) << c.flags << " " << c.cx << "x" << c.cy;
    EXPECT_EQ(pos.cx, c.wantCx) << c.flags << " " << c.cx << "x" << c.cy;
    EXPECT_EQ(pos.cy, c.wantCy) << c.flags << " " << c.cx << "x" << c.cy;
    EXPECT_EQ(pos.x, 10);
    EXPECT_EQ(LogCount("MainWnd Recv WM_WINDOWPOSCHANGING flags:" + std::to_string(c.flags) +
                       ",cx:" + std::to_string(c.cx) + ",cy:" + std::to_string(c.cy)),
              logged + 1);
  }
  Send(WM_WINDOWPOSCHANGING, 0, 0);  // no record: nothing to enforce
}

TEST_F(MainWndSystem, ScaleChangeTakesTheNewScaleAndResizes) {
  const size_t changes = LogCount("MainWnd Recv WM_WINDOWPOSCHANGING change");
  const size_t scaled = LogCount("dpi val:150");
  const AtScopeEnd scaleBack(PutTheScaleBack);
  SetDisplayScale(150);
  // The registered message, as the scale poll broadcasts it; its parameters mean nothing.
  Send(RegisteredDpiChangedMessage(), 12, 34);
  EXPECT_EQ(LogCount("dpi val:150"), scaled + 1);
  EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(150).cx);
  EXPECT_EQ(WindowSize(s_hwnd).cy, Enforced(150).cy);
  EXPECT_GT(LogCount("MainWnd Recv WM_WINDOWPOSCHANGING change"), changes) << "the web control is there";
  // Any later size request keeps the scaled size.
  SetWindowPos(s_hwnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(150).cx);

  SetDisplayScale(100);
  const size_t received = LogCount("MainWnd Recv WM_DPICHANGED msg");
  Send(WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  EXPECT_EQ(LogCount("MainWnd Recv WM_DPICHANGED msg"), received + 1);
  EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(100).cx);
  EXPECT_EQ(WindowSize(s_hwnd).cy, Enforced(100).cy);
}

TEST_F(MainWndSystem, DisplayChangeResizesCentresAndReloadsTheMenuPage) {
  // Hidden, the window is centred on the work area.
  Send(WM_CLOSE);
  const size_t loads = PageReports("loaded");
  const size_t received = LogCount("MainWnd Recv WM_DISPLAYCHANGE msg");
  Send(WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(LogCount("MainWnd Recv WM_DISPLAYCHANGE msg"), received + 1);
  EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(100).cx);
  RECT window{};
  GetWindowRect(s_hwnd, &window);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(s_hwnd, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& area = info.rcWork;
  // Centred on the work area, pushed inside it where it is larger.
  const LONG width = window.right - window.left;
  const LONG wantLeft = width > area.right - area.left ? area.left : (area.left + area.right) / 2 - width / 2;
  EXPECT_EQ(window.left, wantLeft);
  EXPECT_TRUE(PumpUntil([&] { return PageReports("loaded") == loads + 1; }, 20000))
      << "the menu page reloads within 20 s";
  ShowFromTray();
}

TEST_F(MainWndSystem, SystemCommandsAndCloseHideShowAndSwitchThePageView) {
  ShowFromTray();
  const auto off = [] { return PageReports("\"switch\" : \"off\""); };
  const auto on = [] { return PageReports("\"switch\" : \"on\""); };
  ASSERT_NO_FATAL_FAILURE(WaitUntilThePageIsQuiet());
  struct Step {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool returns;  // answered 1 without the default handling
    bool visible, iconic, trayMark;
    int offEvents, onEvents;  // page-view events it sends
  } steps[] = {
      {"SC_KEYMENU", WM_SYSCOMMAND, SC_KEYMENU, true, true, false, false, 0, 0},
      {"SC_MINIMIZE", WM_SYSCOMMAND, SC_MINIMIZE, false, true, true, false, 1, 0},
      {"SC_RESTORE", WM_SYSCOMMAND, SC_RESTORE, false, true, false, false, 0, 1},
      // Hidden to the tray: minimised, then hidden.
      {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, true, false, true, true, 1, 0},
      {"tray double click", WM_TRAYICON_NOTIFY, kTrayIconId, false, true, false, false, 0, 1},
      // Closing hides without the tray mark and without muting.
      {"WM_CLOSE", WM_CLOSE, 0, true, false, false, false, 0, 0},
      // Other commands take the default, and the window keeps its size.
      {"SC_MAXIMIZE", WM_SYSCOMMAND, SC_MAXIMIZE, false, true, false, false, 0, 0},
      {"SC_RESTORE after it", WM_SYSCOMMAND, SC_RESTORE, false, true, false, false, 0, 0},
  };
  for (const Step& step : steps) {
    const size_t offBefore = off(), onBefore = on();
    const LPARAM lParam = step.message == WM_TRAYICON_NOTIFY ? WM_LBUTTONDBLCLK : 0;
    const LRESULT result = Send(step.message, step.wParam, lParam);
    if (step.returns) {
      EXPECT_EQ(result, 1) << step.name;
    }
    EXPECT_TRUE(
        PumpUntil([&] { return off() == offBefore + step.offEvents && on() == onBefore + step.onEvents; }, 5000))
        << step.name << ": its page-view events within 5 s";
    PumpFor(200);
    EXPECT_TRUE(IsWindow(s_hwnd)) << step.name;
    EXPECT_EQ(IsWindowVisible(s_hwnd) != FALSE, step.visible) << step.name;
    EXPECT_EQ(IsIconic(s_hwnd) != FALSE, step.iconic) << step.name;
    EXPECT_EQ(TrayHidden(), step.trayMark) << step.name;
    EXPECT_EQ(off(), offBefore + step.offEvents) << step.name;
    EXPECT_EQ(on(), onBefore + step.onEvents) << step.name;
    if (step.visible && !step.iconic) {
      EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(100).cx) << step.name;
      EXPECT_EQ(WindowSize(s_hwnd).cy, Enforced(100).cy) << step.name;
    }
  }
  ShowFromTray();
}

// No "error.html" lies beside this test program: a failed menu page only writes a line and stays.
TEST_F(MainWndSystem, AFailedMenuPageWithoutAnErrorPageBesideTheProgramOnlyWritesALine) {
  ASSERT_NE(_waccess((ProgramFolder() + L"error.html").c_str(), 0), 0);
  // The day file may hold lines of earlier runs.
  const size_t noPage = LogCount("] HomePage Load Error Occured But no Error Deal Page Exist!");
  const size_t fallBacks = LogCount("] HomePage Load Error Occured!");
  const size_t navigations = LogCount("CWebControl::OnBeforeBrowse");
  Send(WM_HOMEPAGE_LOADSTATE, 0, 0);
  EXPECT_EQ(LogCount("] HomePage Load Error Occured But no Error Deal Page Exist!"), noPage + 1);
  EXPECT_EQ(LogCount("] HomePage Load Error Occured!"), fallBacks);
  PumpFor(1000);
  EXPECT_EQ(LogCount("CWebControl::OnBeforeBrowse"), navigations) << "the menu page was navigated away";
}

TEST_F(MainWndSystem, MouseWheelUnknownMessagesAndNullRecordsChangeNothing) {
  EXPECT_EQ(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0), 0);
  EXPECT_EQ(Send(WM_APP + 77, 1, 2), 0);
  const size_t received = LogCount("TesselClien:WM_COPYDATA From TesselBrowser.");
  Send(WM_COPYDATA, 0, 0);
  EXPECT_EQ(LogCount("TesselClien:WM_COPYDATA From TesselBrowser."), received) << "no block: default only";
  const size_t fcReceived = LogCount("fc data receive.");
  COPYDATASTRUCT noBytes{COPYDATA_FC_DATA, 4, nullptr};
  Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&noBytes));
  EXPECT_EQ(LogCount("fc data receive."), fcReceived + 1);
  EXPECT_TRUE(IsWindow(s_hwnd));
}

// The windows of this process's developer tools (the library opens them under this title).
std::vector<HWND> DeveloperToolsWindows() {
  std::vector<HWND> own;
  for (HWND window : TopWindowsTitled(L"dev_tool")) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) own.push_back(window);
  }
  return own;
}

// Closes them as their user does, so that the next test's tools open afresh.
void CloseDeveloperTools() {
  for (HWND window : DeveloperToolsWindows()) EXPECT_TRUE(Post(window, WM_CLOSE));
  EXPECT_TRUE(PumpUntil([] { return DeveloperToolsWindows().empty(); }, 5000))
      << "the developer tools were still open 5 s after their close";
}

TEST_F(MainWndSystem, KeysF4AsksTheGameChannelAndF12NeedsTheDebugMarker) {
  ASSERT_TRUE(s_dispatch->ClearJournal());
  Send(WM_KEYDOWN, VK_F4, 0);
  Send(WM_KEYDOWN, VK_F5, 0);
  const std::vector<Json::Value> asked = Requests("GameInfo", "fafa");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["call"].asString(), "SendMsg");
  EXPECT_EQ(asked[0]["data"].asString(), "");
  EXPECT_TRUE(asked[0]["verified"].asBool()) << "a fresh CheckData";
  EXPECT_EQ(s_dispatch->Journal().size(), 1u) << "other keys ask nothing";

  const std::wstring marker = ProgramFolder() + L"qvdebug";
  DeleteFileW(marker.c_str());
  const AtScopeEnd toolsClosed(CloseDeveloperTools);
  // The library logs each browser operation it runs; 5 opens the developer tools.
  const LogTail library(ProgramFolder(), L"QvCefSdk");
  const std::string openTools = "browserid[" + std::to_string(s_browserId) + "],eop[5]";
  Send(WM_KEYDOWN, VK_F12, 0);
  PumpFor(1000);
  EXPECT_EQ(library.Count(openTools), 0) << "no marker, no tools";
  std::ofstream(marker.c_str()).close();
  Send(WM_KEYDOWN, VK_F12, 0);
  EXPECT_TRUE(PumpUntil([&] { return library.Count(openTools) == 1; }, 5000))
      << "the menu page's tools open within 5 s";
  EXPECT_TRUE(PumpUntil([] { return !DeveloperToolsWindows().empty(); }, 5000))
      << "the developer tools' window within 5 s";
  DeleteFileW(marker.c_str());
}

// The page's "FC_OPEN_DEVTOOL" and its siblings pass the same gate as F12.
TEST_F(MainWndSystem, PageRequestForDeveloperToolsNeedsTheDebugMarker) {
  const std::wstring marker = ProgramFolder() + L"qvdebug";
  DeleteFileW(marker.c_str());
  const AtScopeEnd toolsClosed(CloseDeveloperTools);
  const LogTail library(ProgramFolder(), L"QvCefSdk");
  const std::string openTools = "browserid[" + std::to_string(s_browserId) + "],eop[5]";
  const size_t refused = LogCount("developer tools refused, no qvdebug marker");
  for (WPARAM view : {0, 1, 2}) Send(WM_FC_OPEN_DEVTOOL, view, 0);
  PumpFor(1000);
  EXPECT_EQ(library.Count(openTools), 0) << "no marker, no tools";
  EXPECT_EQ(LogCount("developer tools refused, no qvdebug marker"), refused + 3);
  std::ofstream(marker.c_str()).close();
  Send(WM_FC_OPEN_DEVTOOL, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return library.Count(openTools) == 1; }, 5000))
      << "the menu page's tools open within 5 s";
  EXPECT_TRUE(PumpUntil([] { return !DeveloperToolsWindows().empty(); }, 5000))
      << "the developer tools' window within 5 s";
  DeleteFileW(marker.c_str());
}

TEST_F(MainWndSystem, PipeCheckTickAsksAgainWhileThePipeIsNotReady) {
  PostedToWindow posted(s_hwnd);
  const size_t logged = LogCount("PIPE NOT READY,timeout,try again");
  Send(WM_TIMER, TIMER_PIPE_CHECK, 0);
  EXPECT_EQ(LogCount("PIPE NOT READY,timeout,try again"), logged + 1);
  PumpFor(300);
  EXPECT_EQ(posted.Seen(), std::vector<std::string>{std::to_string(WM_PIPE_NOT_EXIST) + "(0,0)"});
  Send(WM_TIMER, 0x4321, 0);  // another id: the default only
  PumpFor(200);
  EXPECT_EQ(posted.Seen().size(), 1u);
}

TEST_F(MainWndSystem, NetBarTickAsksForTheNetBarInformationAndHandsItToThePage) {
  ASSERT_TRUE(s_dispatch->ClearJournal());
  const size_t events = PageReports("\"Info\" : \"netbarInfo\"");
  Send(WM_TIMER, TIMER_NETBAR_INFO, 0);
  const std::vector<Json::Value> asked = Requests("SysInfo", "opt=getnetbarinfo");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0]["verified"].asBool());
  EXPECT_TRUE(PumpUntil([&] { return PageReports("\"Info\" : \"netbarInfo\"") == events + 1; }, 10000))
      << "the module's answer reaches the menu page within 10 s";
}

TEST_F(MainWndSystem, TrayCallbackShowsOnTheLeftButtonOfItsOwnIconOnly) {
  struct Case {
    WPARAM id;
    LPARAM mouse;
    bool shows;
  } cases[] = {
      {kTrayIconId, WM_LBUTTONDOWN, true}, {kTrayIconId, WM_LBUTTONDBLCLK, true}, {kTrayIconId, WM_RBUTTONUP, false},
      {kTrayIconId, WM_MOUSEMOVE, false},  {0x4321, WM_LBUTTONDOWN, false},       {0, WM_LBUTTONDBLCLK, false},
  };
  for (const Case& c : cases) {
    Send(WM_SYSCOMMAND, SC_CLOSE);
    ASSERT_FALSE(IsWindowVisible(s_hwnd));
    Send(WM_TRAYICON_NOTIFY, c.id, c.mouse);
    EXPECT_EQ(IsWindowVisible(s_hwnd) != FALSE, c.shows) << c.id << " " << c.mouse;
    EXPECT_EQ(TrayHidden(), !c.shows) << c.id << " " << c.mouse;
  }
  ShowFromTray();
}

TEST_F(MainWndSystem, TrayIconStaysInTheNotificationArea) {
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = s_hwnd;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_TIP;
  wcscpy_s(icon.szTip, L"\u6E38\u620F\u9009\u5355");
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon)) << "added at start-up";
  s_window->SetTrayIcon(true);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &icon)) << "removed";
  s_window->SetTrayIcon(false);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon)) << "added again";
}

// What the main window asks the shell to open while it lives: this program's import of ShellExecuteW answers
// without opening anything, with a result and an error code the log line must carry. Lives on the test thread,
// on one test's stack.
class ShellOpenRecorder {
 public:
  static constexpr INT_PTR kResult = 42;
  static constexpr DWORD kError = ERROR_NO_ASSOCIATION;

  ShellOpenRecorder() {
    s_calls.clear();
    m_previous =
        RedirectImport(GetModuleHandleW(nullptr), "shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&Record));
    EXPECT_NE(m_previous, nullptr) << "the program imports no ShellExecuteW";
  }
  ~ShellOpenRecorder() {
    if (m_previous) RedirectImport(GetModuleHandleW(nullptr), "shell32.dll", "ShellExecuteW", m_previous);
  }
  ShellOpenRecorder(const ShellOpenRecorder&) = delete;
  ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;

  // "window|verb|file|parameters|folder|show" of each call, "-" for a null text or window.
  static const std::vector<std::wstring>& Calls() { return s_calls; }
  static std::wstring Call(const wchar_t* verb, const std::wstring& file, INT show) {
    return std::wstring(L"-|") + verb + L"|" + file + L"|-|-|" + std::to_wstring(show);
  }

 private:
  static HINSTANCE WINAPI Record(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                                 INT show) {
    const auto text = [](LPCWSTR value) { return value ? std::wstring(value) : std::wstring(L"-"); };
    s_calls.push_back((window ? std::to_wstring(reinterpret_cast<INT_PTR>(window)) : std::wstring(L"-")) + L"|" +
                      text(verb) + L"|" + text(file) + L"|" + text(parameters) + L"|" + text(folder) + L"|" +
                      std::to_wstring(show));
    SetLastError(kError);
    return reinterpret_cast<HINSTANCE>(kResult);
  }

  static inline std::vector<std::wstring> s_calls;
  void* m_previous = nullptr;
};

// The item of the open tray menu at a point of its client area: its text and the position it reports. The
// kit keeps each window's object in the window's user data.
std::pair<std::wstring, std::wstring> MenuItemAt(HWND menu, POINT point) {
  auto* window = reinterpret_cast<UiLib::CWindowWnd*>(GetWindowLongPtrW(menu, GWLP_USERDATA));
  if (!window) return {};
  UiLib::CControlUI* control = static_cast<UiLib::CMenuWnd*>(window)->GetPaintManager().FindControl(point);
  auto* item = control ? static_cast<UiLib::CMenuElementUI*>(control->GetInterface(DUI_CTR_MENUELEMENT)) : nullptr;
  if (!item) return {};
  return {item->GetText().GetData(), item->GetLocation().GetData()};
}

TEST_F(MainWndSystem, TrayMenuOffersItsFourItemsAndReportsTheChoice) {
  ShellOpenRecorder shell;
  struct Case {
    const wchar_t* text;
    std::vector<std::string> posted;  // what the choice posts to the main window
    std::wstring opened;              // the site the choice opens, or none
  } cases[] = {
      {L"\u6E38\u620F\u9009\u5355", {std::to_string(WM_SHOWMAINWINDOW) + "(0,0)"}, L""},
      {L"\u6E38\u620F\u52A9\u624B", {std::to_string(WM_MINIWIN_SHOW) + "(1,0)"}, L""},
      {L"\u6211\u7684\u4E91\u76D8", {}, CloudDriveSiteUrl()},
      {L"\u5173\u4E8EQuelmar", {}, ProductSiteUrl()},
  };
  // Of the messages posted to the main window, those a choice may post (a pipe re-check may post meanwhile).
  const auto choicePosts = [](const std::vector<std::string>& seen) {
    std::vector<std::string> posts;
    for (const std::string& message : seen)
      if (message.rfind(std::to_string(WM_SHOWMAINWINDOW) + "(", 0) == 0 ||
          message.rfind(std::to_string(WM_MINIWIN_SHOW) + "(", 0) == 0)
        posts.push_back(message);
    return posts;
  };
  const std::string shellLine = "TesselClien:ShellExecuteW,ret:" + std::to_string(ShellOpenRecorder::kResult) +
                                " errcode:" + std::to_string(ShellOpenRecorder::kError);
  for (int item = 0; item < 4; ++item) {
    const Case& c = cases[item];
    SCOPED_TRACE("item " + std::to_string(item));
    PostedToWindow posted(s_hwnd);
    const size_t opened = ShellOpenRecorder::Calls().size();
    const size_t logged = LogCount(shellLine);
    SetCursorPos(300, 200);
    Send(WM_TRAYICON_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
    HWND menu = FindWindowW(L"DuiKitMenu", nullptr);
    ASSERT_NE(menu, nullptr) << "no menu, or one with a shadow";
    // Items of 26 pixels under an inset of 2, the four of them in their order.
    const auto centre = [](int row) { return POINT{60, 2 + 26 * row + 13}; };
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(MenuItemAt(menu, centre(row)), std::make_pair(std::wstring(cases[row].text), std::to_wstring(row)))
          << "row " << row;
    EXPECT_EQ(MenuItemAt(menu, centre(4)).first, L"") << "nothing below the fourth item";
    SendMessageW(menu, WM_MOUSEMOVE, 0, MAKELPARAM(centre(item).x, centre(item).y));
    SendMessageW(menu, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre(item).x, centre(item).y));
    SendMessageW(menu, WM_LBUTTONUP, 0, MAKELPARAM(centre(item).x, centre(item).y));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(menu); }, 5000)) << "the menu closes on a choice within 5 s";
    PumpFor(300);
    EXPECT_EQ(choicePosts(posted.Seen()), c.posted);
    if (c.opened.empty()) {
      EXPECT_EQ(ShellOpenRecorder::Calls().size(), opened) << "no site opened";
      EXPECT_EQ(LogCount(shellLine), logged);
    } else {
      ASSERT_EQ(ShellOpenRecorder::Calls().size(), opened + 1);
      EXPECT_EQ(ShellOpenRecorder::Calls().back(), ShellOpenRecorder::Call(L"open", c.opened, SW_SHOW));
      EXPECT_EQ(LogCount(shellLine), logged + 1) << "the shell's answer is logged";
    }
  }
  ShowFromTray();
}

TEST_F(MainWndSystem, GameTraceMessageTellsTheGameChannelThatAGameEnded) {
  ASSERT_TRUE(s_dispatch->ClearJournal());
  const size_t logged = LogCount("] opt=GameQuitNotify&game=");
  Send(RegisterWindowMessageW(L"GameTraceProcInfomation"), 5, 6);
  const std::vector<Json::Value> told = Requests("GameInfo", "opt=GameQuitNotify&game=");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0]["call"].asString(), "SendMsg");
  EXPECT_TRUE(told[0]["verified"].asBool());
  EXPECT_EQ(LogCount("] opt=GameQuitNotify&game="), logged + 1);
}

TEST_F(MainWndSystem, CopyDataFromAnotherProgramReachesTheMenuPage) {
  struct Case {
    const char* name;
    ULONG_PTR dwData;
    std::string bytes;
    const char* pageGets;  // "cb:" + this (a page event holding it, when not exact), or nothing
    const char* logged;
    bool exact = true;
  } cases[] = {
      {"fc text", COPYDATA_FC_DATA, std::string("abc", 4), "abc", "fc data receive."},
      {"fc text cut at its NUL", COPYDATA_FC_DATA, std::string("ab\0cd", 5), "ab", "fc data receive."},
      {"fc text without NUL", COPYDATA_FC_DATA, "xyz-no-nul", "xyz-no-nul", "fc data receive."},
      {"fc JSON as written", COPYDATA_FC_DATA, std::string("{\"fn\":\"f\"}", 11), "{\"fn\":\"f\"}", "] {\"fn\":\"f\"}"},
      {"sync cookie", 0, WideBytes(L"SyncCookie"), nullptr, "TesselClien:WM_COPYDATA From TesselBrowser SyncCookie"},
      {"other text", 0, WideBytes(L"showTab(2)"), "\"fn\" : \"client_run_js\",\n   \"pars\" : \"showTab(2)\"",
       "TesselClien:WM_COPYDATA From TesselBrowser showTab(2)", false},
      {"empty fc block as a text", COPYDATA_FC_DATA, std::string(), "\"pars\" : \"\"",
       "TesselClien:WM_COPYDATA From TesselBrowser.", false},
  };
  ASSERT_NO_FATAL_FAILURE(WaitUntilThePageIsQuiet());
  for (const Case& c : cases) {
    const size_t reports = Host().Reports(s_browserId).size();
    const size_t logged = LogCount(c.logged);
    EXPECT_EQ(SendFromAnotherProgram(s_hwnd, c.dwData, c.bytes), 0u) << c.name;
    EXPECT_EQ(LogCount(c.logged), logged + 1) << c.name;
    if (c.pageGets) {
      EXPECT_TRUE(PumpUntil([&] { return Host().Reports(s_browserId).size() > reports; }, 10000))
          << c.name << ": a report of the menu page within 10 s";
      const std::vector<std::string> all = Host().Reports(s_browserId);
      ASSERT_GT(all.size(), reports) << c.name;
      if (c.exact) {
        EXPECT_EQ(all[reports], std::string("cb:") + c.pageGets) << c.name;
      } else {
        EXPECT_NE(all[reports].find(c.pageGets), std::string::npos) << c.name << ": " << all[reports];
      }
    } else {
      PumpFor(1000);
      EXPECT_EQ(Host().Reports(s_browserId).size(), reports) << c.name;
    }
  }
}

// A page's "FC_DATA_SEND" parameters as the page bridge hands them over; the handler frees the copy.
void SendFcData(HWND window, const std::string& parameters) {
  SendMessageW(window, WM_FC_DATA_SEND, reinterpret_cast<WPARAM>(new std::string(parameters)), 0);
}

TEST_F(MainWndSystem, FcDataGoesToTheTargetWindowByCopyData) {
  CopyDataTarget target(L"vorn_fc_target", false);
  struct Case {
    std::string text;
    bool sent;
    std::string bytes;
  } cases[] = {
      {"target=vorn_fc_target&data=hello", true, std::string("hello", 6)},
      {"data=x&target=vorn_fc_target", true, std::string("x", 2)},
      {"target=vorn_fc_target", true, std::string(1, '\0')},
      {"data=hello", false, ""},
      {"target=&data=hello", false, ""},
      {"target=vorn_no_such_class&data=hello", false, ""},
  };
  for (const Case& c : cases) {
    const size_t before = target.Blocks().size();
    const size_t asked = LogCount("] " + c.text);
    const size_t found = LogCount("fc send data find manager window");
    const size_t told = LogCount("fc send data information");
    SendFcData(s_hwnd, c.text);
    EXPECT_EQ(LogCount("fc send data information"), told + 1) << c.text;
    EXPECT_EQ(LogCount("] " + c.text), asked + 1) << c.text;
    EXPECT_EQ(LogCount("fc send data find manager window"), found + (c.sent ? 1 : 0)) << c.text;
    const std::vector<CopyDataTarget::Received> blocks = target.Blocks();
    ASSERT_EQ(blocks.size(), before + (c.sent ? 1 : 0)) << c.text;
    if (!c.sent) continue;
    EXPECT_EQ(blocks.back().dwData, COPYDATA_FC_DATA) << c.text;
    EXPECT_EQ(blocks.back().bytes, c.bytes) << c.text;
    EXPECT_EQ(blocks.back().sender, s_hwnd) << c.text;
  }
}

TEST_F(MainWndSystem, FcDataToAHungTargetGivesUpWithinSeconds) {
  CopyDataTarget hung(L"vorn_fc_hung", true);
  const size_t found = LogCount("fc send data find manager window");
  const DWORD start = GetTickCount();
  SendFcData(s_hwnd, "target=vorn_fc_hung&data=hello");
  EXPECT_LT(GetTickCount() - start, 6000u) << "the main thread was held by the hung target";
  EXPECT_EQ(LogCount("fc send data find manager window"), found + 1);
  EXPECT_TRUE(hung.Blocks().empty());
}

// A start with "--mini" shows the assistant bar at once; the settings that the menu service gives later put it at
// the bottom and do not show it now: the bar moves to that edge and its hide is told as any hide is.
TEST_F(MainWndSystem, BarSettingsFetchedAfterAMiniStartMoveTheBarAndTellItsHide) {
  Send(WM_MINIWIN_HIDE);  // hidden as after a start: the tray menu's choice may have shown it
  const AtScopeEnd barBackAtTheTop([] { Send(WM_XMINICFG_SET, 0, 1); });
  topBar = ShowSiblingTopBar();
  ASSERT_NE(topBar, nullptr) << "the sibling program's top bar";
  Send(WM_MINIWIN_SHOW, 1, 0);
  ASSERT_TRUE(PumpUntil([] { return CMiniOsr::Bar() && CMiniOsr::Bar()->IsVisible(); }, kFirstPageLoadMs))
      << "the bar shows within " << kFirstPageLoadMs / 1000 << " s";
  CMiniOsr* bar = CMiniOsr::Bar();
  const HWND barWnd = bar->GetHostWnd();
  RECT shown{};
  GetWindowRect(barWnd, &shown);
  EXPECT_EQ(shown.top, 0);
  EXPECT_FALSE(IsWindowVisible(topBar));
  Host().ClearReports();
  const size_t hides = LogCount("&event_type=1&");

  LocalHttpServer settings({{200,
                             "{\"status\": \"success\", \"data\": {\"position\": 2, "
                             "\"desktop_icon_show_status\": 0, \"show_status\": 0}}"}});
  BoundedWorker fetch([address = settings.Url("/tessel_v5/api/mini/config?gid=1")] { _getMiniXCfg(s_hwnd, address); });
  ASSERT_TRUE(fetch.Await("the bar settings fetch", 30000));
  PumpFor(500);

  RECT docked{};
  GetWindowRect(barWnd, &docked);
  EXPECT_EQ(docked.bottom, WorkArea().bottom - WorkArea().top);
  EXPECT_EQ(docked.bottom - docked.top, shown.bottom - shown.top);
  EXPECT_EQ(docked.left, shown.left);
  EXPECT_FALSE(IsWindowVisible(barWnd));
  const auto pageHeard = [&](const char* first, const char* second) {
    return PumpUntil(
        [&] {
          for (const std::string& report : Host().Reports(bar->GetBrowserId()))
            if (report.find(first) != std::string::npos && report.find(second) != std::string::npos) return true;
          return false;
        },
        5000);
  };
  EXPECT_TRUE(pageHeard("\"Info\" : \"WndRePosition\"", "\"position\" : \"bottom\""))
      << "the bar's page hears of its move to the bottom within 5 s";
  EXPECT_TRUE(pageHeard("\"Info\" : \"WndShow\"", "\"visible\" : \"0\""))
      << "the bar's page hears of its hide within 5 s";
  EXPECT_TRUE(IsWindowVisible(topBar)) << "the sibling top bar comes back";
  EXPECT_EQ(LogCount("&event_type=1&"), hides + 1) << "the hide is reported";
}

TEST_F(MainWndSystem, ScalePollBroadcastsAChangeAndEndsAfterItsLastTick) {
  // The poll starts afresh, its real timer then ticking too seldom to count: the test's ticks are the only ones.
  s_window->StartDpiPoll();
  SetTimer(s_hwnd, TIMER_DPI_POLL, 0x7FFFFFFF, nullptr);
  const AtScopeEnd pollEndedAndScaleBack([] {
    KillTimer(s_hwnd, TIMER_DPI_POLL);
    PutTheScaleBack();
  });
  const size_t polled = LogCount("now dpi:100 ,count:");
  Send(WM_TIMER, TIMER_DPI_POLL, 0);
  ASSERT_EQ(LogCount("now dpi:100 ,count:"), polled + 1);
  const size_t received = LogCount("MainWnd Recv WM_DPICHANGED msg");
  const size_t broadcasts = LogCount("dpi changed,HWND_BROADCAST");
  const LogTail library(ProgramFolder(), L"QvCefSdk");
  SetDisplayScale(125);
  Send(WM_TIMER, TIMER_DPI_POLL, 0);
  EXPECT_EQ(LogCount("dpi changed,HWND_BROADCAST"), broadcasts + 1);
  EXPECT_EQ(library.Count("call notify_screeninfo_changed..."), 1) << "the library's windows are told";
  EXPECT_TRUE(PumpUntil([&] { return LogCount("MainWnd Recv WM_DPICHANGED msg") == received + 1; }, 5000))
      << "the broadcast reaches the main window within 5 s";
  EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(125).cx);
  Send(WM_TIMER, TIMER_DPI_POLL, 0);
  EXPECT_EQ(LogCount("dpi changed,HWND_BROADCAST"), broadcasts + 1) << "the same scale again";
  EXPECT_EQ(library.Count("call notify_screeninfo_changed..."), 1);

  for (int tick = 0; tick < 400 && LastPollCount() < 301; ++tick) Send(WM_TIMER, TIMER_DPI_POLL, 0);
  ASSERT_EQ(LastPollCount(), 301);
  EXPECT_NE(DayLinesWith("now dpi:").back().find("now dpi:125 ,count:301"), std::string::npos);
  EXPECT_FALSE(KillTimer(s_hwnd, TIMER_DPI_POLL)) << "the poll killed its timer";
  SetTimer(s_hwnd, TIMER_DPI_POLL, 0x7FFFFFFF, nullptr);
  KillTimer(s_hwnd, TIMER_DPI_POLL);

  // A later scale change still arrives as the system's message.
  SetDisplayScale(100);
  Send(WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  EXPECT_EQ(WindowSize(s_hwnd).cx, Enforced(100).cx);
}

}  // namespace

int main(int argc, char** argv) {
  HMODULE library = LoadLibraryW(L"QvCefSdk.dll");
  if (!library || !InstallScaleSeam(library)) {
    fprintf(stderr, "QvCefSdk.dll is not beside the test program or imports no scale query\n");
    return 1;
  }
  const int result = LoadQvCefSdk(&Host(), &Host(), true, false);
  if (result >= 0) return result;
  // The assistant bar's settings come from the registry, so no settings fetch runs.
  for (const wchar_t* name : {L"ShowMiniMenuDeskIcon", L"ShowMiniMenuOnStart", L"ShowPosition"}) {
    if (const testing::AssertionResult written = WriteCafeDword(name, 0); !written) {
      fprintf(stderr, "%s\n", written.message());
      ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser, QvCefSdkApi().un_initialize);
      return 1;
    }
  }
  UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  Gdiplus::GdiplusStartupInput gdiplusInput;
  ULONG_PTR gdiplusToken = 0;
  Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
  CoInitialize(nullptr);
  CurlGlobalInit();
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  // a browser that a test left open fails the run
  const bool closed =
      ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().sync_op_browser, QvCefSdkApi().un_initialize);
  CurlGlobalCleanup();
  return closed ? failed : 1;
}
