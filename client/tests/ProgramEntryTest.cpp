// The single-instance policy with real processes: the stand-in program plays the running client and the new
// start, both as "VornMenu.exe" in a program folder of their own.
#include <windows.h>

#include <gtest/gtest.h>

#include "DayFile.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "CodePage.h"
#include "ProgramProcesses.h"
#include "StatReceiver.h"
#include "WaitBounds.h"
#include "Windows/MainWndMessages.h"

namespace {

namespace fs = std::filesystem;

// What the program entry's day-file lines hold before their text.
const std::string kEntryTag = ":OnProgramEntry] ";

// The program's processes now, as "id<-parent", for a failure's message.
std::string ProcessesSeen() {
  std::string text = "VornMenu.exe processes (id<-parent):";
  for (const ProgramProcess& p : ProgramProcesses())
    text += " " + std::to_string(p.id) + "<-" + std::to_string(p.parent);
  return text;
}

fs::path ThisFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// A program folder with the stand-in as VornMenu.exe and its "tmp" folder; every process of the program is
// ended with it.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeFolder(L"vorn-entry-" + std::to_wstring(GetCurrentProcessId())); }
  void MakeFolder(const std::wstring& name) {
    m_folder = fs::temp_directory_path() / name;
    fs::remove_all(m_folder);
    fs::create_directories(m_folder / "tmp");
    fs::copy_file(ThisFolder() / "vorn_entry_probe.exe", m_folder / "VornMenu.exe");
    m_out = (m_folder / "first.txt").wstring();
  }
  void TearDown() override {
    EndEveryProgramProcess();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  // The running client; its id once it is ready.
  DWORD StartFirst(const wchar_t* chain, int subProcesses, bool minimized = false, bool hung = false) {
    ProbeFirstOptions options;
    options.chain = chain;
    options.subProcesses = subProcesses;
    options.minimized = minimized;
    options.hung = hung;
    options.outPath = m_out;
    return StartProbeFirst((m_folder / "VornMenu.exe").wstring(), options);
  }

  struct SecondStart {
    DWORD exitCode = 99;
    DWORD id = 0;
    std::chrono::milliseconds took{0};
  };
  // A new start with these arguments and sub-processes of its own; its exit code is OnProgramEntry's answer.
  SecondStart RunSecond(const std::wstring& arguments, int ownSubProcesses = 0) {
    SetEnvironmentVariableW(L"VORN_PROBE_ROLE", L"second");
    SetEnvironmentVariableW(L"VORN_PROBE_SUBPROCESSES", std::to_wstring(ownSubProcesses).c_str());
    const auto start = std::chrono::steady_clock::now();
    const PROCESS_INFORMATION second = StartProgram((m_folder / "VornMenu.exe").wstring(), arguments);
    SetEnvironmentVariableW(L"VORN_PROBE_ROLE", nullptr);  // what this program starts later plays no role
    SecondStart result;
    result.id = second.dwProcessId;
    EXPECT_EQ(WaitForSingleObject(second.hProcess, kSmallProgramMs), WAIT_OBJECT_0);
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    GetExitCodeProcess(second.hProcess, &result.exitCode);
    CloseHandle(second.hProcess);
    return result;
  }

  // What the running client's windows received, as "message wParam lParam" lines, after a moment to handle them.
  // The messages the first instance has written down, once `expected` have come (or 10 s have passed) and a
  // moment more has shown that no further one follows.
  std::vector<std::string> FirstReceived(size_t expected) const {
    const DWORD began = GetTickCount();
    while (ReadReceived().size() < expected && GetTickCount() - began < 10000) Sleep(50);
    Sleep(300);
    return ReadReceived();
  }
  std::vector<std::string> ReadReceived() const {
    std::ifstream in{fs::path(m_out)};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::string Message(UINT message, int wParam) {
    return std::to_string(message) + " " + std::to_string(wParam) + " 0";
  }

  // The program entry's lines of the day file, whole, and their texts.
  std::vector<std::string> EntryLines() const {
    std::ifstream in(m_folder / "log" / ("VornMenu." + Today() + ".log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find(kEntryTag) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> texts;
    for (const std::string& line : EntryLines()) texts.push_back(line.substr(line.find(kEntryTag) + kEntryTag.size()));
    return texts;
  }
  // When the entry logged its first line that begins with text, by its own clock; 0 when it logged none.
  ULONGLONG LoggedAt(const std::string& text) const {
    for (const std::string& line : EntryLines()) {
      if (line.compare(line.find(kEntryTag) + kEntryTag.size(), text.size(), text) == 0) return LineTimeMs(line);
    }
    return 0;
  }
  bool Logged(const std::string& text) const { return LoggedAt(text) != 0; }

  std::string Navigate() const {
    std::ifstream in(m_folder / "tmp" / "navigate.tmp", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path m_folder;
  std::wstring m_out;
};

StatReceiverOptions StatisticsProgram() {
  StatReceiverOptions options;
  options.block = "Global\\VornStatReport";  // the development default
  options.windowClass = "VornEntryStatReceiver";
  return options;
}

bool IsStartReport(const std::string& record) {
  return std::string(record.c_str() + 20) == "tessel_menu_click" &&
         std::string(record.c_str() + 148)
                 .find("&action=1&type=1&reason=\xE4\xB8\xBB\xE9\x80\x89\xE5\x8D\x95\xE5\xB1\x95\xE7\xA4\xBA&") !=
             std::string::npos;
}

}  // namespace

TEST_F(EntryTest, AloneTheStartIsReportedAndGoesOn) {
  StatReceiver statistics(StatisticsProgram());
  ASSERT_TRUE(statistics.Ready()) << "the statistics stand-in's window: " << statistics.WhyNotReady();
  const SecondStart start = RunSecond(L"");
  EXPECT_EQ(start.exitCode, 1u);
  EXPECT_TRUE(LogLines().empty());
  ASSERT_EQ(statistics.Records(1, 5000).size(), 1u);
  EXPECT_TRUE(IsStartReport(statistics.Records()[0]));
}

TEST_F(EntryTest, HandsOverToAWorkingInstance) {
  StatReceiver statistics(StatisticsProgram());
  const DWORD first = StartFirst(L"full", 1);
  const std::vector<DWORD> firstChildren = ChildrenOf(first);
  ASSERT_EQ(firstChildren.size(), 1u);
  const SecondStart start = RunSecond(L"");
  EXPECT_EQ(start.exitCode, 0u);
  EXPECT_EQ(FirstReceived(1), std::vector<std::string>{Message(WM_SHOWMAINWINDOW, 0)});
  EXPECT_TRUE(Alive(first));
  EXPECT_TRUE(Alive(firstChildren[0]));
  const HWND mainWnd = FindWindowW(L"Tessel_ClientWnd", nullptr);
  const std::vector<std::string> expected = {
      "Old Menu Exist",
      "Old Wnd Exist",
      "Old Browser Exist",
      "HWND:" + std::to_string(reinterpret_cast<intptr_t>(mainWnd)) + " POST",
      "before WM_SHOWMAINWINDOW",
      "after WM_SHOWMAINWINDOW",
      "before SetForegroundWindow",
      "after SetForegroundWindow",
  };
  EXPECT_EQ(LogLines(), expected);
  ASSERT_EQ(statistics.Records(1, 5000).size(), 1u) << "a start that hands over is reported too";
  EXPECT_TRUE(IsStartReport(statistics.Records()[0]));
}

TEST_F(EntryTest, ShortcutGoesThroughTheHandOverFile) {
  StatReceiver statistics(StatisticsProgram());
  StartFirst(L"full", 1);
  const SecondStart start = RunSecond(L"-shortcut:C:\\Games\\x.exe -param:abc");
  EXPECT_EQ(start.exitCode, 0u);
  EXPECT_EQ(Navigate(), "addr=C:\\Games\\x.exe&param=abc");
  EXPECT_EQ(FirstReceived(1), std::vector<std::string>{Message(WM_SHOWMAINWINDOW, 1)});
  EXPECT_TRUE(statistics.Records().empty()) << "a shortcut start is not reported";

  // A second shortcut replaces the file; without "param" its value is empty.
  RunSecond(L"-shortcut:D:\\y.exe");
  EXPECT_EQ(Navigate(), "addr=D:\\y.exe&param=");
}

TEST_F(EntryTest, ShortcutStillShowsWhenTheFileCannotBeWritten) {
  fs::remove_all(m_folder / "tmp");
  StartFirst(L"full", 1);
  EXPECT_EQ(RunSecond(L"-shortcut:C:\\Games\\x.exe -param:abc").exitCode, 0u);
  EXPECT_FALSE(fs::exists(m_folder / "tmp" / "navigate.tmp"));
  EXPECT_EQ(FirstReceived(1), std::vector<std::string>{Message(WM_SHOWMAINWINDOW, 1)});
}

TEST_F(EntryTest, ShortcutFromAFolderTooLongForTheNarrowPathWritesNoOtherFile) {
  TearDown();
  // 250 bytes of folder path in GBK: the hand-over file's 267-byte path would be cut inside its own name
  const size_t base = WideToFileApiAnsiStr((fs::temp_directory_path() / L"x").wstring()).size() - 1;
  ASSERT_LT(base, 200u);
  std::wstring name((250 - base) / 2, L'\u83DC');
  if ((250 - base) % 2) name += L'x';
  MakeFolder(name);
  ASSERT_EQ(WideToFileApiAnsiStr(m_folder.wstring()).size(), 250u);
  StartFirst(L"full", 1);
  EXPECT_EQ(RunSecond(L"-shortcut:C:\\Games\\x.exe").exitCode, 0u);
  EXPECT_TRUE(fs::is_empty(m_folder / "tmp"));
  EXPECT_EQ(FirstReceived(1), std::vector<std::string>{Message(WM_SHOWMAINWINDOW, 1)});
}

TEST_F(EntryTest, DesktopLinkOfTheAssistantBarNeitherRestoresNorShows) {
  StartFirst(L"full", 1, true);
  const HWND mainWnd = FindWindowW(L"Tessel_ClientWnd", nullptr);
  ASSERT_TRUE(IsIconic(mainWnd));
  EXPECT_EQ(RunSecond(L"--mini --no_show_main").exitCode, 0u);
  EXPECT_EQ(FirstReceived(1), std::vector<std::string>{Message(WM_MINIWIN_SHOW, 1)});
  EXPECT_TRUE(IsIconic(mainWnd));
  EXPECT_FALSE(Logged("before ShowWindow"));
  EXPECT_TRUE(Logged("before SetForegroundWindow"));
}

TEST_F(EntryTest, MinimisedInstanceIsRestoredAndShown) {
  StartFirst(L"full", 1, true);
  const HWND mainWnd = FindWindowW(L"Tessel_ClientWnd", nullptr);
  EXPECT_EQ(RunSecond(L"--mini").exitCode, 0u);
  // The restore is the old instance's own work, done when its thread takes its messages.
  EXPECT_EQ(FirstReceived(2), (std::vector<std::string>{Message(WM_MINIWIN_SHOW, 1), Message(WM_SHOWMAINWINDOW, 0)}));
  EXPECT_FALSE(IsIconic(mainWnd));
  EXPECT_TRUE(Logged("before ShowWindow"));
  EXPECT_TRUE(Logged("after ShowWindow"));
}

TEST_F(EntryTest, HungMinimisedInstanceDoesNotHoldTheNewStart) {
  const DWORD first = StartFirst(L"full", 1, true, true);
  const SecondStart start = RunSecond(L"");
  EXPECT_EQ(start.exitCode, 0u) << "the new start waits for the hung instance";
  // The hand-over by the new start's own clock, without its process's start: a wait for the hung instance would
  // last until the test gave up on the start.
  const ULONGLONG handOver = LoggedAt("Old Menu Exist"), handedOver = LoggedAt("after SetForegroundWindow");
  ASSERT_NE(handOver, 0u);
  ASSERT_NE(handedOver, 0u);
  EXPECT_LT(handedOver - handOver, kSmallProgramMs / 10);
  EXPECT_TRUE(Alive(first)) << "a hung instance with its sub-process is handed over to, not ended";
  const std::vector<std::string> lines = LogLines();
  const auto after = std::find(lines.begin(), lines.end(), "after ShowWindow");
  ASSERT_NE(after, lines.end());
  EXPECT_EQ(*(after - 1), "before ShowWindow");
  EXPECT_EQ(lines.back(), "after SetForegroundWindow");
}

TEST_F(EntryTest, BrowserWithoutSubProcessIsReplaced) {
  const DWORD first = StartFirst(L"full", 0);
  const SecondStart start = RunSecond(L"");
  EXPECT_EQ(start.exitCode, 1u);
  EXPECT_TRUE(GoneWithin(first, 10000));
  EXPECT_TRUE(FirstReceived(0).empty());
  EXPECT_FALSE(Logged("Old Browser Exist"));
}

TEST_F(EntryTest, IncompleteWindowChainIsReplacedAndOwnSubProcessesStay) {
  for (const wchar_t* chain : {L"web", L"none"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(chain)));
    const DWORD first = StartFirst(chain, 1);
    const DWORD firstChild = ChildrenOf(first).at(0);
    const SecondStart start = RunSecond(L"", 1);
    EXPECT_EQ(start.exitCode, 1u);
    EXPECT_TRUE(GoneWithin(first, 10000));
    EXPECT_TRUE(GoneWithin(firstChild, 10000));
    const std::vector<DWORD> ownChildren = ChildrenOf(start.id);
    EXPECT_EQ(ownChildren.size(), 1u) << "the new start's sub-process stays; " << ProcessesSeen();
    const std::string self = std::to_string(start.id);
    EXPECT_TRUE(Logged("Single instance Reboot[" + self + "]"));
    EXPECT_TRUE(Logged("Old Prc Terminal PID:" + std::to_string(first) + ",HANDLE:"));
    EXPECT_TRUE(Logged("Old Prc Terminal Ok:" + std::to_string(first)));
    EXPECT_TRUE(Logged("Old Prc Terminal Ok:" + std::to_string(firstChild)));
    EXPECT_TRUE(Logged("Kill process res:1,Keep this process[" + self + "]"));
    EXPECT_EQ(Logged("Old Wnd Exist"), std::wstring(chain) == L"web");
    TearDown();
    SetUp();
  }
}

TEST_F(EntryTest, ForcedRestartEndsTheOldInstanceButNotItsOwnSubProcesses) {
  const DWORD first = StartFirst(L"full", 1);
  const DWORD firstChild = ChildrenOf(first).at(0);
  const SecondStart start = RunSecond(L"ForceReStart", 1);
  EXPECT_EQ(start.exitCode, 1u);
  EXPECT_GE(start.took.count(), 1000);
  EXPECT_TRUE(GoneWithin(first, 10000));
  EXPECT_TRUE(GoneWithin(firstChild, 10000));
  EXPECT_EQ(ChildrenOf(start.id).size(), 1u) << ProcessesSeen();
  EXPECT_TRUE(FirstReceived(0).empty());
  EXPECT_TRUE(Logged("Kill process res:0,Keep this process[" + std::to_string(start.id) + "]"))
      << "nothing was left for the no-window path";
}

TEST_F(EntryTest, ForcedRestartWordsAreCaseSensitive) {
  struct Case {
    const wchar_t* arguments;
    DWORD exitCode;
  };
  for (const Case& c : {Case{L"forcerestart", 0}, Case{L"ForceReStart --x", 0}, Case{L"--x ForceRestartSilent", 1}}) {
    const DWORD first = StartFirst(L"full", 1);
    const SecondStart start = RunSecond(c.arguments);
    EXPECT_EQ(start.exitCode, c.exitCode) << testing::PrintToString(std::wstring(c.arguments));
    if (c.exitCode == 0) {
      EXPECT_TRUE(Alive(first)) << "handed over to";
    } else {
      EXPECT_TRUE(GoneWithin(first, 10000)) << "replaced";
    }
    TearDown();
    SetUp();
  }
}
