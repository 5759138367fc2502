// Second starts of the real VornMenu.exe: the hand-over to a working instance, the forced restart (also with
// pages that ask the client at once), and the take-over from broken instances (the single-instance stand-in
// plays those, as "VornMenu.exe" of another folder).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "DispatchJournal.h"
#include "LocalHttpServer.h"
#include "MenuProgram.h"
#include "NoticeFile.h"
#include "ProgramProcesses.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kStartTimeoutMs = 60000;

// The window chain of a working instance inside the main window of that process.
bool HasBrowserChain(HWND mainWnd) {
  HWND web = FindWindowExW(mainWnd, nullptr, L"qv_cef_sdk_child_web_wnd", nullptr);
  return web && FindWindowExW(web, nullptr, L"CefBrowserWindow", nullptr);
}

// A running VornMenu.exe with its page's window chain and at least one CEF sub-process.
bool WaitUntilWorking(const MenuProcess& menu, HWND& mainWnd) {
  mainWnd = menu.WaitForWindow(L"Tessel_ClientWnd", nullptr, kStartTimeoutMs);
  const DWORD start = GetTickCount();
  while (mainWnd && (!HasBrowserChain(mainWnd) || ChildrenOf(menu.Id()).empty())) {
    if (GetTickCount() - start > kStartTimeoutMs) return false;
    Sleep(100);
  }
  return mainWnd != nullptr;
}

class SecondStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForNoInstance(30000)) << "an earlier client is still running";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Halvern Network\\quelmar");
    m_dispatchPort = UseOwnDispatchPort();
  }
  void TearDown() override {
    EndEveryProgramProcess();
    EXPECT_TRUE(WaitForNoInstance(30000)) << "the single-instance semaphore is still held 30 s after the test";
  }

  uint16_t m_dispatchPort = 0;
};

}  // namespace

TEST_F(SecondStart, HandsOverToTheRunningClientAndEndsWithZero) {
  MenuProgramFolder folder(L"hand-over");
  MenuProcess first(folder, L"");
  HWND mainWnd = nullptr;
  ASSERT_TRUE(WaitUntilWorking(first, mainWnd)) << folder.LogText();
  const std::vector<DWORD> subProcesses = ChildrenOf(first.Id());

  ShowWindow(mainWnd, SW_HIDE);  // as the tray leaves it
  ASSERT_FALSE(IsWindowVisible(mainWnd));

  MenuProcess second(folder, L"");
  EXPECT_EQ(second.Wait(kStartTimeoutMs), 0u);
  EXPECT_EQ(first.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  const DWORD start = GetTickCount();
  while (!IsWindowVisible(mainWnd) && GetTickCount() - start < 10000) Sleep(50);
  EXPECT_TRUE(IsWindowVisible(mainWnd)) << "the running client shows its window";
  for (DWORD id : subProcesses) EXPECT_TRUE(Alive(id));
  EXPECT_EQ(second.WaitForWindow(L"Tessel_ClientWnd", nullptr, 0), nullptr) << "no window of its own";
  const std::string log = folder.LogText();
  for (const char* line : {"Old Menu Exist", "Old Wnd Exist", "Old Browser Exist", "before WM_SHOWMAINWINDOW",
                           "after SetForegroundWindow"}) {
    EXPECT_NE(log.find(std::string(":OnProgramEntry] ") + line), std::string::npos) << line;
  }
}

TEST_F(SecondStart, ShortcutIsHandedOverThroughTheFileAndTheDispatchModule) {
  MenuProgramFolder folder(L"shortcut");
  MenuProcess first(folder, L"");
  HWND mainWnd = nullptr;
  ASSERT_TRUE(WaitUntilWorking(first, mainWnd)) << folder.LogText();

  MenuProcess second(folder, L"-shortcut:C:\\Games\\x.exe -param:abc");
  EXPECT_EQ(second.Wait(kStartTimeoutMs), 0u);
  std::ifstream file(fs::path(folder.File(L"tmp\\navigate.tmp")), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "addr=C:\\Games\\x.exe&param=abc");
  const Json::Value entries = WaitForJournalEntry(m_dispatchPort, "SysInfo", "opt=Navigate2", 20000);
  EXPECT_FALSE(entries.empty()) << "the running client asks the dispatch module to navigate";
}

TEST_F(SecondStart, ForcedRestartReplacesTheRunningClient) {
  MenuProgramFolder folder(L"force-restart");
  MenuProcess first(folder, L"");
  HWND oldWnd = nullptr;
  ASSERT_TRUE(WaitUntilWorking(first, oldWnd)) << folder.LogText();
  // Held still, the old sub-processes cannot end on their own once their browser process has gone: only an end
  // from outside, as the restart's, ends them.
  std::vector<std::unique_ptr<HeldProcess>> oldSubProcesses;
  for (DWORD id : ChildrenOf(first.Id())) oldSubProcesses.push_back(std::make_unique<HeldProcess>(id));

  MenuProcess second(folder, L"ForceReStart");
  HWND newWnd = nullptr;
  ASSERT_TRUE(WaitUntilWorking(second, newWnd)) << folder.LogText();
  EXPECT_EQ(first.Wait(10000), 0u) << "terminated with exit code 0";
  for (const auto& old : oldSubProcesses)
    EXPECT_EQ(old->Wait(10000), 0u) << "sub-process " << old->Id() << " is terminated with exit code 0";
  EXPECT_TRUE(WaitForWindowGone(oldWnd, 5000));
  EXPECT_FALSE(ChildrenOf(second.Id()).empty()) << "its own sub-processes live";
  EXPECT_EQ(second.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_NE(folder.LogText().find(":OnProgramEntry] Single instance Reboot[" + std::to_string(second.Id()) + "]"),
            std::string::npos);
}

TEST_F(SecondStart, BrokenInstancesAreReplaced) {
  struct Case {
    const char* what;
    const wchar_t* chain;
    int subProcesses;
  };
  for (const Case& c : {Case{"no window chain", L"none", 1}, Case{"a browser without sub-process", L"full", 0}}) {
    const fs::path brokenFolder = fs::temp_directory_path() / ("vorn-broken-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(brokenFolder);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    fs::copy_file(fs::path(self).parent_path() / "vorn_entry_probe.exe", brokenFolder / "VornMenu.exe",
                  fs::copy_options::overwrite_existing);
    ProbeFirstOptions broken;
    broken.chain = c.chain;
    broken.subProcesses = c.subProcesses;
    broken.outPath = (brokenFolder / "received.txt").wstring();
    const DWORD old = StartProbeFirst((brokenFolder / "VornMenu.exe").wstring(), broken);
    const std::vector<DWORD> oldSubProcesses = ChildrenOf(old);

    MenuProgramFolder folder(L"take-over");
    MenuProcess menu(folder, L"");
    HWND mainWnd = nullptr;
    EXPECT_TRUE(WaitUntilWorking(menu, mainWnd)) << c.what << "\n" << folder.LogText();
    EXPECT_TRUE(GoneWithin(old, 10000)) << c.what;
    for (DWORD id : oldSubProcesses) EXPECT_TRUE(GoneWithin(id, 10000)) << c.what;
    EXPECT_EQ(menu.Wait(0), static_cast<DWORD>(STILL_ACTIVE)) << c.what;
    TearDown();
    std::error_code ignored;
    fs::remove_all(brokenFolder, ignored);
    SetUp();
  }
}

namespace {

// The menu page and the bar's page (the same document, the bar's address asks for "a=mini") and the notice page
// each ask the client in the first line of their script, before anything else of the page has loaded. The
// notice page then opens a popup, which the library makes and which asks the same at once.
const char kMenuAndBarPage[] =
    "<html><head><script>"
    "QVTesselAsyn.TesselCommunicateAsyn('FrameCommand',"
    "  'opt=Init&page=' + (location.href.indexOf('a=mini') >= 0 ? 'bar' : 'menu'));"
    "</script></head><body>menu</body></html>";
const char kNoticePage[] =
    "<html><head><script>QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=Init&page=notice');"
    "window.open('first-popup.html');</script></head><body>notice</body></html>";
const char kPopupPage[] =
    "<html><head><script>QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=Init&page=popup');</script>"
    "</head><body>popup</body></html>";
const char* const kFirstRequests[] = {"FrameCommand:opt=Init&page=menu", "FrameCommand:opt=Init&page=bar",
                                      "FrameCommand:opt=Init&page=notice"};
const char kRefused[] = "DoJsPost ignored,browserid:";

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// How many of the four pages have been heard: their first request taken or refused.
int PagesHeard(const std::string& lines) {
  int heard = Count(lines, kRefused);
  for (const char* request : kFirstRequests) heard += Count(lines, request) > 0;
  return heard;
}

// The client's lines from `from` on, once its four pages have been heard and, when the menu page's request was
// taken, the page-ready line that it brings has come (a refused menu page gets a few seconds for it).
std::string LinesOfOneStart(const MenuProgramFolder& folder, size_t from) {
  const DWORD start = GetTickCount();
  DWORD allHeard = 0;
  for (;;) {
    const std::string lines = folder.ClientDayFile().substr(from);
    if (!allHeard && PagesHeard(lines) >= 4) allHeard = GetTickCount();
    const bool settled = Count(lines, kFirstRequests[0]) > 0 ? Count(lines, "website init finish") > 0
                                                             : GetTickCount() - allHeard > 3000;
    if ((allHeard && settled) || GetTickCount() - start > kStartTimeoutMs) return lines;
    Sleep(100);
  }
}

}  // namespace

// A forced restart skips the first start's wait: its pages may speak before the main thread has heard of their
// browsers.
TEST_F(SecondStart, ForcedRestartsTakeTheFirstRequestOfEachOfTheirPages) {
  HttpReply barSettings;
  barSettings.path = "/tessel_v5/api/mini/config";
  barSettings.body = R"({"status":"success","data":{"position":1,"desktop_icon_show_status":0}})";
  const auto menuServer = StartMenuServer(kMenuAndBarPage, false, {barSettings});
  const NoticeFile notice(R"({"title": "t", "content": "c", "do_status": 1})");
  MenuProgramFolder folder(L"forced-restarts");
  WriteTextFile(folder.File(L"notoce-ui-new\\client_web.html"), kNoticePage);
  WriteTextFile(folder.File(L"notoce-ui-new\\first-popup.html"), kPopupPage);
  {
    // An instance runs all along, as at every forced restart.
    const std::unique_ptr<void, decltype(&CloseHandle)> running(CreateSemaphoreW(nullptr, 1, 1, L"Tessel_Client"),
                                                                &CloseHandle);
    std::unique_ptr<MenuProcess> previous;
    for (int i = 0; i < 4; ++i) {
      const std::string arguments = i % 2 ? "ForceRestartSilent" : "ForceReStart";
      SCOPED_TRACE("start " + std::to_string(i) + " " + arguments);
      const size_t from = folder.ClientDayFile().size();
      auto menu = std::make_unique<MenuProcess>(folder, std::wstring(arguments.begin(), arguments.end()));
      ASSERT_TRUE(menu->Started());
      const std::string lines = LinesOfOneStart(folder, from);
      for (const char* request : kFirstRequests) EXPECT_EQ(Count(lines, request), 1) << request;
      EXPECT_EQ(Count(lines, kRefused), 1) << "only the popup is refused";
      EXPECT_EQ(Count(lines, "FrameCommand:opt=Init&page=popup"), 0);
      EXPECT_EQ(Count(lines, "website init finish"), 1);
      if (previous) {
        EXPECT_EQ(previous->Wait(10000), 0u) << "the forced restart ended the instance before it";
      }
      previous = std::move(menu);
    }
  }
}
