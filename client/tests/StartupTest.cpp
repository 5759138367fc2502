// VornMenu.exe started as a real process under Wine, from a program folder of its own: the first start from
// nothing, CEF sub-process starts, a second start with "vorn_fatal", a missing library, a skin that is missing
// or cannot be built and the crash filter.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "CafeSettings.h"
#include "ClientRegistryKeys.h"
#include "DispatchJournal.h"
#include "LocalHttpServer.h"
#include "MenuProgram.h"
#include "PumpWait.h"
#include "ScreenPixels.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
// The sample reply's text, "示例网吧 · 编号 1 · 营业中", as the page puts it into the answer page's address.
const std::string kSampleAnswer =
    "%E7%A4%BA%E4%BE%8B%E7%BD%91%E5%90%A7%20%C2%B7%20%E7%BC%96%E5%8F%B7%201%20%C2%B7%20%E8%90%A5%E4%B8%9A%E4%B8%AD";

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += static_cast<char>(c);
  return narrow;
}

// Holds the single-instance semaphore as a running browser process would.
class RunningInstance {
 public:
  RunningInstance() : m_semaphore(CreateSemaphoreW(nullptr, 1, 1, L"Tessel_Client")) {}
  ~RunningInstance() { CloseHandle(m_semaphore); }

 private:
  HANDLE m_semaphore;
};

std::string ReadSampleFile(const char* path) {
  FILE* file = fopen(path, "rb");
  EXPECT_NE(file, nullptr) << path;
  std::string text;
  char chunk[4096];
  for (size_t got; file && (got = fread(chunk, 1, sizeof(chunk), file)) > 0;) text.append(chunk, got);
  if (file) fclose(file);
  return text;
}

// Waits for a log line holding text; the whole log when it came, else empty.
std::string WaitForLogLine(const MenuProgramFolder& folder, const std::string& text, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::string log = folder.LogText();
    if (log.find(text) != std::string::npos) return log;
    if (GetTickCount() - start > timeoutMs) return std::string();
    Sleep(100);
  }
}

std::wstring ReadClientValue(const wchar_t* name) {
  wchar_t text[1024] = {};
  DWORD size = sizeof(text);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu", name, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS)
    return std::wstring();
  return text;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForNoInstance(30000)) << "an earlier client is still running";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Halvern Network\\quelmar");
    m_dispatchPort = UseOwnDispatchPort();
  }

  uint16_t m_dispatchPort = 0;
};

TEST_F(Startup, FirstStartFromNothingToTheMenuPageLoaded) {
  const auto menuServer = StartMenuServer(ReadSampleFile(VORN_SAMPLE_MENU_PAGE), true);
  const std::string serverIp = menuServer->Address();
  const std::string homePage = "http://" + serverIp + ":8048/tessel_v5/index.html?usessl=1";

  MenuProgramFolder folder(L"first-start");
  folder.Put(FixtureFolder() + L"\\Tessel_LoginServer.exe", L"Tessel_LoginServer.exe");
  // the run command's reply file, by which the dispatch module answers the sample page's request
  WriteTextFile(folder.File(L"QV_DispatchModule.json"), ReadSampleFile(VORN_SAMPLE_REPLY_FILE));
  const std::wstring outside = folder.File(L"outside");
  fs::create_directories(fs::path(outside));
  WriteTextFile(outside + L"\\keep.txt", "not the client's");
  fs::create_directories(fs::path(folder.File(L"tmp\\sub\\deeper")));
  WriteTextFile(folder.File(L"tmp\\navigate.tmp"), "old");
  WriteTextFile(folder.File(L"tmp\\sub\\deeper\\cache.bin"), "old");
  ASSERT_TRUE(PlantFolderLink(folder.File(L"tmp\\link"), outside));

  const DWORD startTick = GetTickCount();
  MenuProcess menu(folder, L"");
  ASSERT_TRUE(menu.Started());
  HWND mainWnd = menu.WaitForWindow(L"Tessel_ClientWnd", L"\u6E38\u620F\u9009\u5355", kStartTimeoutMs);
  ASSERT_NE(mainWnd, nullptr) << folder.LogText();
  EXPECT_GE(GetTickCount() - startTick, 3000u) << "the first start waits 3 s after clearing tmp";

  // tmp was cleared without following the link (which Wine cannot remove); CEF makes its cache folder again.
  EXPECT_FALSE(FileExists(folder.File(L"tmp\\navigate.tmp")));
  EXPECT_FALSE(FileExists(folder.File(L"tmp\\sub")));
  EXPECT_TRUE(LinkGoneOrUntouched(folder.File(L"tmp\\link")));
  EXPECT_TRUE(FileExists(outside + L"\\keep.txt"));

  // The companion is a process of its own, started just before the main window: it may not have run yet.
  EXPECT_TRUE(WaitUntil([&] { return FileExists(folder.File(L"companion-ran.txt")); }, kStartTimeoutMs))
      << "the companion program was not started, or did not run within " << kStartTimeoutMs / 1000 << " s";
  EXPECT_EQ(ReadClientValue(L"pannocclient_path"), folder.Path() + L"\\PannocClient\\PannocClient.exe");

  const Json::Value entries = WaitForJournalEntry(m_dispatchPort, "SysInfo", "", 20000);
  char handleText[32];
  snprintf(handleText, sizeof(handleText), "0x%x", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(mainWnd)));
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const SIZE base = width >= 1680 ? SIZE{1482, 902} : width >= 1280 ? SIZE{1266, 760} : SIZE{1024, 710};
  const std::string initSize =
      "opt=SetInitSize&width=" + std::to_string(base.cx - 2) + "&height=" + std::to_string(base.cy - 2);
  struct Expected {
    const char* channel;
    std::string command;
    std::string data;
  };
  const Expected expected[] = {
      {"GameInfo", "SetWnd", handleText},
      {"UserInfo", "SetWnd", handleText},
      {"GameInfo", "SetHomePage", "http://" + serverIp + ":8048/tessel_v5/index.html"},
      {"SysInfo", initSize, ""},
  };
  ASSERT_GE(entries.size(), 4u) << entries.toStyledString();
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i]["call"].asString(), "SendMsg") << i;
    EXPECT_EQ(entries[i]["channel"].asString(), expected[i].channel) << i;
    EXPECT_EQ(entries[i]["command"].asString(), expected[i].command) << i;
    EXPECT_EQ(entries[i]["data"].asString(), expected[i].data) << i;
    EXPECT_TRUE(entries[i]["verified"].asBool()) << i;
    EXPECT_EQ(entries[i]["check_time"], entries[0]["check_time"]) << "one CheckData for the whole start-up";
  }
  for (const Json::Value& entry : entries) EXPECT_NE(entry["call"].asString(), "PostMsg") << "no ssgamerun start";

  // A normal start shows the window during its first placement; the entry centres it on the work area.
  EXPECT_TRUE(IsWindowVisible(mainWnd));
  RECT rect{};
  GetWindowRect(mainWnd, &rect);
  EXPECT_EQ(rect.right - rect.left, base.cx);
  EXPECT_EQ(rect.bottom - rect.top, base.cy);
  EXPECT_EQ(GetWindowLongPtrW(mainWnd, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);

  // Until its page starts loading (held back here) the caption strip lies over the main window.
  ASSERT_TRUE(menuServer->WaitForRequest(kMenuPagePath, kStartTimeoutMs));
  const HWND strip = menu.WaitForCaptionStripOver(mainWnd, kHeldPageLookMs);
  EXPECT_NE(strip, nullptr) << "no caption strip over the main window before its page started loading";
  ASSERT_EQ(folder.LogText().find("BrowserStartLoad"), std::string::npos);
  menuServer->Release();

  // The web control's child window loads the cafe's menu page.
  const std::string log = WaitForLogLine(
      folder, "CWebControl::OnLoadEnd http_code:200, home:" + homePage + ",target_url:" + homePage, kStartTimeoutMs);
  ASSERT_FALSE(log.empty()) << folder.LogText();
  EXPECT_TRUE(WaitForWindowGone(strip, 5000)) << "the strip closes when the page starts loading";
  EXPECT_EQ(menu.WaitForWindow(L"CaptionWnd", nullptr, 0), nullptr);
  EXPECT_NE(log.find("TesselClien:SetHomePage:" + homePage), std::string::npos);

  // A click on the page: its request goes through the page bridge to the dispatch module, whose answer through
  // the listener opens the page that shows it.
  HWND browser = FindWindowExW(FindWindowExW(mainWnd, nullptr, L"qv_cef_sdk_child_web_wnd", nullptr), nullptr,
                               L"CefBrowserWindow", nullptr);
  ASSERT_NE(browser, nullptr);
  // The page's own widget, below the browser window's host.
  HWND widget = GetWindow(GetWindow(browser, GW_CHILD), GW_CHILD);
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(PostMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200)));
  ASSERT_TRUE(PostMessageW(widget, WM_LBUTTONUP, 0, MAKELPARAM(200, 200)));
  bool answered = false;
  for (int i = 0; i < 200 && !answered; ++i, Sleep(50))
    for (const HttpRequest& request : menuServer->Requests())
      answered |= request.text.rfind("GET /tessel_v5/answer.html?answer=" + kSampleAnswer + " ", 0) == 0;
  EXPECT_TRUE(answered) << "the page's bridge request got no answer\n" << folder.LogText().substr(log.size());
  int posts = 0;
  for (const Json::Value& entry : WaitForJournalEntry(m_dispatchPort, "SysInfo", "opt=GetNetbarInfo&task_id=1", 0))
    posts +=
        entry["call"] == "PostMsg" && entry["command"] == "opt=GetNetbarInfo&task_id=1" && entry["verified"].asBool();
  EXPECT_EQ(posts, 1) << "the page's request was not posted to the dispatch module";
  EXPECT_NE(log.find("[WinMain.cpp:"), std::string::npos);
  EXPECT_NE(log.find(":wWinMain] _tWinMain lpCmdLine[" + std::to_string(menu.Id()) + "]:"), std::string::npos);
  EXPECT_NE(log.find(":CMainWnd::CMainWnd] dpi val:100"), std::string::npos);
  EXPECT_NE(log.find("TesselClien:SetMainWnd Handle To GameInfoChannel"), std::string::npos);
  EXPECT_NE(log.find("TesselClien:SetHomePage To GameUpdateWnd"), std::string::npos);
  EXPECT_NE(log.find("Read MIni Config from reg failed,will try to read from clouds"), std::string::npos);
}

void SetCafeText(const wchar_t* name, const std::wstring& value) {
  EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

bool SameColour(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The cafe's server is down: nothing listens at its address. The menu page's connection error takes the main
// window to the error page beside the program, with the cafe's settings in its query; the page's text shows
// in the main window and the page's requests reach the dispatch module.
TEST_F(Startup, WithTheCafesServerDownTheMainWindowShowsTheErrorPageBesideTheProgram) {
  const std::string serverIp = StartMenuServer(std::string())->Address();
  SetCafeText(L"NetbarId", L"88");
  SetCafeText(L"OEMID", L"oem7");
  SetCafeText(L"ProductVersion", L"5.1");
  ASSERT_TRUE(WriteCafeDword(L"SupportBq", 1));
  const std::string homePage =
      "http://" + serverIp + ":8048/tessel_v5/index.html?gid=88&oemid=oem7&support=bramli&ver=5.1&usessl=1";
  const std::string query = "?gid=88&oemid=oem7&ver=5.1&support=bramli";

  MenuProgramFolder folder(L"server-down");
  // The program's own error page, which also asks the dispatch module for something through its bridge.
  std::string errorPage = ReadSampleFile(Narrow(folder.File(L"error.html")).c_str());
  const size_t bodyEnd = errorPage.find("</body>");
  ASSERT_NE(bodyEnd, std::string::npos) << errorPage;
  errorPage.insert(bodyEnd,
                   "<script>QVTesselAsyn.TesselCommunicateAsyn('SysInfo', "
                   "'opt=GetNetbarInfo&task_id=error-page');</script>\n");
  WriteTextFile(folder.File(L"error.html"), errorPage);

  MenuProcess menu(folder, L"");
  HWND mainWnd = menu.WaitForWindow(L"Tessel_ClientWnd", L"\u6E38\u620F\u9009\u5355", kStartTimeoutMs);
  ASSERT_NE(mainWnd, nullptr) << folder.LogText();
  const std::string log = WaitForLogLine(
      folder, "CWebControl::OnLoadEnd http_code:200, home:" + homePage + ",target_url:file:///", kStartTimeoutMs);
  ASSERT_FALSE(log.empty()) << "the error page did not load\n" << folder.LogText();
  // In order: the failure, the fall-back with the address beside the program, the policy keeping it in place,
  // its load.
  const std::string lines[] = {
      "CWebControl::OnLoadError url[" + homePage + "],errcode[-102],info[ERR_CONNECTION_REFUSED]",
      "] HomePage Load Error Occured!",
      "] " + Narrow(folder.File(L"error.html")) + query,
      "CWebControl::OnBeforeBrowse url[file:///",
      "/error.html" + query + "],bdeal[0]",
      "CWebControl::OnLoadEnd http_code:200, home:" + homePage + ",target_url:file:///",
      "/error.html" + query,
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line;
    if (at == std::string::npos) break;
  }

  const Json::Value entries =
      WaitForJournalEntry(m_dispatchPort, "SysInfo", "opt=GetNetbarInfo&task_id=error-page", 20000);
  int posts = 0;
  for (const Json::Value& entry : entries)
    posts += entry["call"] == "PostMsg" && entry["command"] == "opt=GetNetbarInfo&task_id=error-page" &&
             entry["verified"].asBool();
  EXPECT_EQ(posts, 1) << "the error page's request did not reach the dispatch module";

  // The page in the main window: the error page's dark ground with its light text at the top, not the engine's
  // light grey error page.
  HWND browser = FindWindowExW(FindWindowExW(mainWnd, nullptr, L"qv_cef_sdk_child_web_wnd", nullptr), nullptr,
                               L"CefBrowserWindow", nullptr);
  ASSERT_NE(browser, nullptr);
  RECT page{};
  GetWindowRect(browser, &page);
  const Rgb ground{0x1E, 0x24, 0x30};
  Rgb below{};
  RECT text{};
  bool shown = false;
  for (int i = 0; i < 300 && !shown; ++i, Sleep(100)) {
    // Painted again each round: what the page is, not whether one paint came through on a busy machine.
    RedrawWindow(browser, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const ScreenPixels pixels(page);
    below = pixels.At(pixels.Width() / 2, pixels.Height() - 20);
    text = pixels.BrightBox(0xC0);
    shown = SameColour(below, ground) && text.right > text.left && text.bottom < pixels.Height() / 2;
  }
  EXPECT_TRUE(shown) << "the error page is not what the main window shows: ground " << int(below.r) << ","
                     << int(below.g) << "," << int(below.b) << ", light text from " << text.left << "," << text.top
                     << " to " << text.right << "," << text.bottom;
}

// The lines of a start up to the page's "Init", each under the source unit and function that the day file is
// read by.
TEST_F(Startup, DayFileLinesOfAStartNameTheirUnitAndFunction) {
  const auto menuServer = StartMenuServer(
      "<html><head><script>window.onload = function() {"
      "  QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=Init&version=3.19.7.25&ename=day'); };"
      "</script></head><body><p>menu</p></body></html>");
  MenuProgramFolder folder(L"day-file");
  MenuProcess menu(folder, L"");
  ASSERT_TRUE(menu.Started());
  // The page's load end and its "Init" come in either order.
  ASSERT_FALSE(WaitForLogLine(folder, "website init finish", kStartTimeoutMs).empty()) << folder.LogText();
  ASSERT_FALSE(WaitForLogLine(folder, "CWebControl::OnLoadEnd http_code:200", kStartTimeoutMs).empty())
      << folder.LogText();

  struct Line {
    const char* unit;
    const char* function;
    const char* text;  // the line's text up to its first argument
  };
  const Line lines[] = {
      {"WinMain", "wWinMain", "_tWinMain lpCmdLine["},
      {"MainWnd", "CMainWnd::CMainWnd", "dpi val:100"},
      {"MainWndPlacement", "CMainWnd::CalWindowSize", "GET:"},
      {"MainWnd", "CMainWnd::HandleMessage", "MainWnd Recv WM_WINDOWPOSCHANGING flags:"},
      {"MainWnd", "CMainWnd::HandleMessage", "website init finish"},
      {"MainWndCreate", "CMainWnd::CreateControl", "TesselClien:SetHomePage:http://"},
      {"MainWndCreate", "CMainWnd::Init", "TesselClien:SetMainWnd Handle To GameInfoChannel"},
      {"MainWndCreate", "CMainWnd::Init", "TesselClien:SetHomePage To GameUpdateWnd"},
      {"MainWndCreate", "CMainWnd::Init", "Read MIni Config from reg failed,will try to read from clouds"},
      {"WebControl", "UiLib::CWebControl::DoInit", "CWebControl::DoInit url:"},
      {"WebControl", "UiLib::CWebControl::OnLoadEnd", "CWebControl::OnLoadEnd http_code:200, home:"},
      {"PcNameWnd", "CPcNameWnd::CPcNameWnd", "CPcNameWnd RegisterClassExW Ok"},
      {"BackgroundFetch", "_getNoticeBardata", "NetNoticeWnd OpenFile:"},
      {"BackgroundFetch", "_getMiniXCfg", "_getMiniXCfg start lparams:"},
      {"MiniOsr", "CMiniOsr::SetServerAddr", "CMiniOsr::SetServerAddr:http://"},
      {"TesselJSEventLogic", "CTesselJSEventLogic::DoJsPost", "FrameCommand:opt=Init&version=3.19.7.25"},
      {"TesselJSEventLogic", "CTesselJSEventLogic::DoJsPost",
       "init version:3.19.7.25,stand version:3.19.7.24,support:support"},
  };
  // The lines of the program's workers may come after the page's load end.
  std::string log;
  EXPECT_TRUE(WaitUntil(
      [&] {
        log = folder.LogText();
        for (const Line& line : lines)
          if (log.find(line.text) == std::string::npos) return false;
        return true;
      },
      20000))
      << "not every line came within 20 s of the page's load end";
  for (const Line& line : lines) {
    const std::string escaped = std::regex_replace(line.text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    const std::regex pattern(std::string(R"(\d\d:\d\d:\d\d\.\d{3} INFO  \[)") + line.unit + R"(\.cpp:\d+:)" +
                             line.function + R"(\] )" + escaped);
    EXPECT_TRUE(std::regex_search(log, pattern)) << line.unit << " " << line.function << " " << line.text;
  }
}

TEST_F(Startup, GameStartWithoutTheMenuStaysHiddenAndHandsTheDecryptedArgumentOver) {
  const auto menuServer = StartMenuServer("<html><body><p>menu</p></body></html>", true);
  MenuProgramFolder folder(L"ssgamerun");
  // "-shortcut:C:\\Games\\a.exe -param:x" under the development launch-argument key.
  MenuProcess menu(folder, L"9diolttb+kj08z3AJMR/+GcN4wn9GXO3V9z6vONkyzVU2IavnyzQPw== ssgamerun");
  HWND mainWnd = menu.WaitForWindow(L"Tessel_ClientWnd", nullptr, kStartTimeoutMs);
  ASSERT_NE(mainWnd, nullptr) << folder.LogText();
  const Json::Value entries =
      WaitForJournalEntry(m_dispatchPort, "SysInfo", "opt=shortcut&addr=C:\\Games\\a.exe&param=x", 20000);
  bool posted = false, shortcut = false;
  for (const Json::Value& entry : entries) {
    posted |= entry["call"].asString() == "PostMsg" && entry["channel"].asString() == "GameInfo" &&
              entry["command"].asString() == "-shortcut:C:\\Games\\a.exe -param:x" && entry["data"].asString().empty();
    shortcut |= entry["call"].asString() == "SendMsg" &&
                entry["command"].asString() == "opt=shortcut&addr=C:\\Games\\a.exe&param=x";
  }
  EXPECT_TRUE(posted) << entries.toStyledString();
  EXPECT_TRUE(shortcut) << entries.toStyledString();
  EXPECT_FALSE(IsWindowVisible(mainWnd)) << "a silent start keeps the window hidden";

  // Until its page starts loading (held back here) the caption strip is there, owned by the main window, and
  // hidden with it.
  ASSERT_TRUE(menuServer->WaitForRequest(kMenuPagePath, kStartTimeoutMs));
  const HWND strip = menu.WaitForWindow(L"CaptionWnd", nullptr, 0);
  ASSERT_NE(strip, nullptr) << "no caption strip before the page started loading";
  EXPECT_EQ(GetWindow(strip, GW_OWNER), mainWnd);
  EXPECT_FALSE(IsWindowVisible(strip)) << "no caption strip over a hidden window";
  ASSERT_EQ(folder.LogText().find("BrowserStartLoad"), std::string::npos);
  menuServer->Release();

  const std::string homePage = menuServer->Url(std::string(kMenuPagePath) + "?usessl=1");
  const std::string log = WaitForLogLine(
      folder, "CWebControl::OnLoadEnd http_code:200, home:" + homePage + ",target_url:" + homePage, kStartTimeoutMs);
  ASSERT_FALSE(log.empty()) << folder.LogText();
  EXPECT_TRUE(WaitForWindowGone(strip, 5000)) << "the strip closes when the page starts loading";
  EXPECT_EQ(menu.WaitForWindow(L"CaptionWnd", nullptr, 0), nullptr);
  EXPECT_FALSE(IsWindowVisible(mainWnd)) << "the page's load leaves a silent start hidden";
  EXPECT_NE(log.find("TesselClien:ssgamerun straight to GameInfoChannel without Menu"), std::string::npos);
  EXPECT_NE(log.find("PreLoad WebControl"), std::string::npos);
}

TEST_F(Startup, SubProcessStartsReturnTheLibrarysExitCodeAndLeaveTmpAlone) {
  MenuProgramFolder folder(L"sub-process");
  folder.Put(FixtureFolder() + L"\\Tessel_LoginServer.exe", L"Tessel_LoginServer.exe");
  fs::create_directories(fs::path(folder.File(L"tmp")));
  WriteTextFile(folder.File(L"tmp\\keep.txt"), "cache");
  RunningInstance browserProcess;
  struct Case {
    std::wstring arguments;
    DWORD exitCode;  // what the library's sub-process run answers
  } cases[] = {
      {L"--type=renderer --cef-channel=\\\\.\\pipe\\vorn-no-such-channel", 1},
      {L"--type=gpu-process", 0},
  };
  for (const Case& c : cases) {
    MenuProcess process(folder, c.arguments);
    EXPECT_EQ(process.Wait(kStartTimeoutMs), c.exitCode) << Narrow(c.arguments);
    EXPECT_NE(folder.LogText().find("_tWinMain lpCmdLine[" + std::to_string(process.Id()) + "]:" + Narrow(c.arguments)),
              std::string::npos);
  }
  EXPECT_TRUE(FileExists(folder.File(L"tmp\\keep.txt")));
  EXPECT_FALSE(FileExists(folder.File(L"companion-ran.txt")));
}

TEST_F(Startup, SecondStartWithVornFatalEndsWithZeroAndLeavesTmpAlone) {
  MenuProgramFolder folder(L"vorn-fatal");
  fs::create_directories(fs::path(folder.File(L"tmp")));
  WriteTextFile(folder.File(L"tmp\\keep.txt"), "cache");
  RunningInstance firstInstance;
  MenuProcess second(folder, L"-vorn_fatal");
  EXPECT_EQ(second.Wait(kStartTimeoutMs), 0u);
  EXPECT_TRUE(FileExists(folder.File(L"tmp\\keep.txt")));
  EXPECT_EQ(second.WaitForWindow(L"Tessel_ClientWnd", nullptr, 0), nullptr);
}

TEST_F(Startup, WithoutTheLibraryFileTheStartEndsWithZeroAfterTheFirstLogLine) {
  MenuProgramFolder folder(L"no-library");
  ASSERT_TRUE(DeleteFileW(folder.File(L"QvCefSdk.dll").c_str()));
  folder.Put(FixtureFolder() + L"\\Tessel_LoginServer.exe", L"Tessel_LoginServer.exe");
  MenuProcess menu(folder, L"");
  EXPECT_EQ(menu.Wait(kStartTimeoutMs), 0u);
  EXPECT_NE(folder.LogText().find("_tWinMain lpCmdLine["), std::string::npos);
  EXPECT_FALSE(FileExists(folder.File(L"companion-ran.txt")));
}

TEST_F(Startup, SkinThatIsMissingOrCannotBeBuiltShowsTheErrorBoxAndThenTheProcessEnds) {
  struct Case {
    const wchar_t* program;  // the fixture folder of the program built so
    const char* logLine;
  } cases[] = {
      {L"broken_skin", "TesselClien:skin Client\\MainSkin.xml cannot be built"},
      {L"no_skin_archive", "TesselClien:skin archive RESID:109 missing or empty"},
  };
  for (const Case& c : cases) {
    MenuProgramFolder folder(c.program);
    folder.Put(FixtureFolder() + L"\\" + c.program + L"\\VornMenu.exe", L"VornMenu.exe");
    MenuProcess menu(folder, L"");
    HWND box = menu.WaitForWindow(L"#32770", L"\u5F02\u5E38\u4FE1\u606F", kStartTimeoutMs);
    ASSERT_NE(box, nullptr) << Narrow(c.program) << "\n" << folder.LogText();
    wchar_t text[128] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    EXPECT_STREQ(text, L"\u521D\u59CB\u5316\u754C\u9762\u8D44\u6E90\u5931\u8D25\uFF01");
    // The user answers the box.
    ASSERT_TRUE(PostMessageW(box, WM_COMMAND, IDOK, 0)) << Narrow(c.program);
    EXPECT_EQ(menu.Wait(30000), 0u) << "the process lingers after the error box";
    EXPECT_NE(folder.LogText().find(c.logLine), std::string::npos) << folder.LogText();
  }
}

TEST_F(Startup, CrashFilterWritesADumpNamedAfterTheProgramAndTheTime) {
  MenuProgramFolder folder(L"crash");
  folder.Put(FixtureFolder() + L"\\crashing_sdk\\QvCefSdk.dll", L"QvCefSdk.dll");
  RunningInstance skipTheWait;
  SYSTEMTIME before{};
  GetSystemTime(&before);
  MenuProcess menu(folder, L"");
  // Under Wine writing the dump alone takes 10 to 20 s on a quiet machine, inside Wine's debug helper, and over a
  // minute beside the whole suite.
  EXPECT_EQ(menu.Wait(180000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  SYSTEMTIME after{};
  GetSystemTime(&after);
  auto stamp = [](const SYSTEMTIME& t) {
    char text[32];
    snprintf(text, sizeof(text), "VornMenu%04d%02d%02d%02d%02d%02d.dmp", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return std::string(text);
  };
  std::string dump;
  for (const auto& entry : fs::directory_iterator(fs::path(folder.Path())))
    if (entry.path().extension() == ".dmp") dump = entry.path().filename().string();
  ASSERT_FALSE(dump.empty()) << "no dump in the program folder";
  EXPECT_GE(dump, stamp(before));
  EXPECT_LE(dump, stamp(after));
  char magic[4] = {};
  FILE* file = _wfopen((folder.Path() + L"\\" + std::wstring(dump.begin(), dump.end())).c_str(), L"rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fread(magic, 1, 4, file), 4u);
  fclose(file);
  EXPECT_EQ(std::string(magic, 4), "MDMP");
}

}  // namespace
