/*
 * Tests the system-information helpers and desktop link creation against the registry of the Wine
 * prefix. Each test writes the values a helper reads, calls the helper, and checks its result and
 * often its logged lines. The SystemInfo fixture forgets the helpers' caches and deletes both test
 * keys before and after every test, so nothing read in one test carries into the next. RAII
 * helpers restore the computer name values and remove the desktop window with its class.
 * DesktopLinkTest initializes COM for each test and reads each saved link back through IShellLinkW
 * to compare the fields written.
 */
#include "DesktopLink.h"
#include "SystemInfo.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>

#include "LogCapture.h"

namespace {

// Deleted as a whole tree by Clear, so any value a test sets here is gone before the next test.
const wchar_t kSettingsKey[] = L"SOFTWARE\\Halvern Network\\quelmar";
const wchar_t kProbeKey[] = L"Software\\Ketterby";

// ASSERT_EQ inside a void helper returns only from this helper; the calling test goes on after a
// failed write.
void SetDword(const wchar_t* key, const wchar_t* name, DWORD value) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
}

// Each test starts as a process that has queried nothing, without the cafe's settings and the shell's switch.
class SystemInfo : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // RegDeleteTreeW failing on an absent key is ignored, which is the usual case in SetUp.
  static void Clear() {
    ForgetSystemInfoCaches();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSettingsKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProbeKey);
  }
};

// The first call sees no value and gives an empty text. sizeof(version) includes the terminating
// NUL, and the value comes back converted to the ANSI code page rather than as UTF-8.
TEST_F(SystemInfo, ProductVersionInTheAnsiCodePage) {
  EXPECT_EQ(GetProductVersion(), "");
  const wchar_t version[] = L"9.1 \u7248";  // 版
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSettingsKey, L"ProductVersion", REG_SZ, version, sizeof(version)),
            ERROR_SUCCESS);
  EXPECT_EQ(GetProductVersion(), "9.1 \xB0\xE6");
}

// Called twice so the second call, after whatever the first one kept, must give the same text.
TEST_F(SystemInfo, OwnFileVersionFromTheVersionResource) {
  EXPECT_EQ(GetOwnFileVersion(), "3.12.0.456");
  EXPECT_EQ(GetOwnFileVersion(), "3.12.0.456");
}

// The value changes to 0 after the first call, yet the second call still gives true and only one
// line is logged. The flag is read and logged once until ForgetSystemInfoCaches.
TEST_F(SystemInfo, SupportBqIsReadAndLoggedOnce) {
  LogCapture capture;
  SetDword(kSettingsKey, L"SupportBq", 1);
  EXPECT_TRUE(IsSupportBq());
  SetDword(kSettingsKey, L"SupportBq", 0);
  EXPECT_TRUE(IsSupportBq());
  const std::vector<std::string> lines = LogCapture::Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" INFO  [SystemInfo.cpp:"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(":IsSupportBq] SupportBq :1\n"), std::string::npos) << lines[0];
}

// Wine takes the computer name from the registry, so a test can choose it; the machine's name comes back with the
// object.
class ComputerNameChoice {
 public:
  // m_had stays false when a value is absent or does not fit MAX_PATH wide characters. The
  // destructor then deletes that value instead of restoring it.
  ComputerNameChoice() {
    for (int i = 0; i < 2; ++i) {
      DWORD size = sizeof(m_saved[i]);
      m_had[i] = RegGetValueW(HKEY_LOCAL_MACHINE, kKeys[i], L"ComputerName", RRF_RT_REG_SZ, nullptr, m_saved[i],
                              &size) == ERROR_SUCCESS;
    }
  }
  ~ComputerNameChoice() {
    for (int i = 0; i < 2; ++i) {
      if (m_had[i])
        Write(kKeys[i], m_saved[i]);
      else
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKeys[i], L"ComputerName");
    }
  }
  ComputerNameChoice(const ComputerNameChoice&) = delete;
  ComputerNameChoice& operator=(const ComputerNameChoice&) = delete;

  // Writes the same name under both keys, so either key read gives this name.
  void Set(const wchar_t* name) const {
    for (const wchar_t* key : kKeys) Write(key, name);
  }

 private:
  // The size in bytes includes the NUL: "OTHER" takes (5 + 1) * 2 = 12 bytes.
  static void Write(const wchar_t* key, const wchar_t* name) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"ComputerName", REG_SZ, name,
                              static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  static constexpr const wchar_t* kKeys[2] = {L"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                                              L"System\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName"};
  bool m_had[2] = {};
  wchar_t m_saved[2][MAX_PATH] = {};
};

// In the first step, 16 characters plus the NUL need 17 bytes, so the call returns true but clears
// name from "stale" to empty and keeps nothing. The 15-character name fits and is kept, so the
// later "OTHER" is never read.
TEST_F(SystemInfo, ComputerNameIsCachedOnceItIsKnown) {
  const ComputerNameChoice computerName;
  std::string name = "stale";
  computerName.Set(L"NAME-OF-SIXTEEN!");  // does not fit the 16-byte buffer with its NUL
  EXPECT_TRUE(GetComputerNameCached(name));
  EXPECT_EQ(name, "");
  computerName.Set(L"FIFTEEN-CHARS-1");
  EXPECT_TRUE(GetComputerNameCached(name));
  EXPECT_EQ(name, "FIFTEEN-CHARS-1");
  computerName.Set(L"OTHER");
  EXPECT_TRUE(GetComputerNameCached(name));
  EXPECT_EQ(name, "FIFTEEN-CHARS-1");
}

// Default handling only; the window only needs to exist under its class.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The cafe's desktop shell window, with its class; both gone with the object.
class DesktopShellWindow {
 public:
  // EXPECT rather than ASSERT because this is a constructor. If registration fails,
  // CreateWindowExW gives null and Made() reports it to the test.
  DesktopShellWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    EXPECT_TRUE(RegisterClassW(&windowClass)) << "error " << GetLastError();
    m_window =
        CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  // The window is destroyed before the class is unregistered, because a class that still has
  // windows cannot be unregistered.
  ~DesktopShellWindow() {
    if (m_window) DestroyWindow(m_window);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  DesktopShellWindow(const DesktopShellWindow&) = delete;
  DesktopShellWindow& operator=(const DesktopShellWindow&) = delete;

  bool Made() const { return m_window != nullptr; }

 private:
  static constexpr wchar_t kClass[] = L"QV_MsDesktop";
  HWND m_window = nullptr;
};

// Result 2 needs both the window and Farnlow set to 1. Trace: switch without window gives 1, both
// give 2, switch 0 gives 1, key deleted gives 1. Each registry change shows in the very next call.
TEST_F(SystemInfo, DesktopTypeNeedsTheDesktopWindowAndTheSwitch) {
  SetDword(kProbeKey, L"Farnlow", 1);
  EXPECT_EQ(GetDesktopType(), 1);  // no desktop window

  const DesktopShellWindow desktop;
  ASSERT_TRUE(desktop.Made());
  EXPECT_EQ(GetDesktopType(), 2);
  SetDword(kProbeKey, L"Farnlow", 0);
  EXPECT_EQ(GetDesktopType(), 1);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProbeKey);
  EXPECT_EQ(GetDesktopType(), 1);
}

// COM is initialized and uninitialized around each test; Load relies on it for CoCreateInstance.
class DesktopLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    wchar_t desktop[MAX_PATH] = {};
    // TRUE asks the shell to create the desktop folder if it is missing, so m_desktop names a real
    // folder.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
    m_desktop = desktop;
  }
  void TearDown() override { CoUninitialize(); }

  struct LinkFields {
    std::wstring target, arguments, folder, icon;
    int iconIndex = -1;
  };

  // Opens the saved .lnk through IPersistFile and reads its fields into one reused buffer, each
  // getter overwriting the last. SLGP_RAWPATH returns the target as stored. iconIndex starts at -1
  // so a getter that wrote nothing can be told apart from index 0.
  static LinkFields Load(const std::wstring& path) {
    LinkFields fields;
    IShellLinkW* link = nullptr;
    EXPECT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&link))));
    IPersistFile* file = nullptr;
    EXPECT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    EXPECT_TRUE(SUCCEEDED(file->Load(path.c_str(), STGM_READ)));
    wchar_t text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    fields.target = text;
    link->GetArguments(text, MAX_PATH);
    fields.arguments = text;
    link->GetWorkingDirectory(text, MAX_PATH);
    fields.folder = text;
    link->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
    fields.icon = text;
    file->Release();
    link->Release();
    return fields;
  }

  std::wstring m_desktop;
};

// The runner's Unix locale cannot hold non-ASCII file names, so the links made here have ASCII names.
TEST_F(DesktopLinkTest, CreatesTheLinkOnTheDesktop) {
  LogCapture capture;
  ASSERT_TRUE(
      create_link_file(L"C:\\Menu\\VornMenu.exe", L"--mini --no_show_main", L"assistant.lnk", L"C:\\Menu\\mini.ico"));
  const std::wstring path = m_desktop + L"\\assistant.lnk";
  ASSERT_TRUE(std::filesystem::exists(path));
  const LinkFields fields = Load(path);
  EXPECT_EQ(fields.target, L"C:\\Menu\\VornMenu.exe");
  EXPECT_EQ(fields.arguments, L"--mini --no_show_main");
  // The expected working folder is the target's folder with its trailing backslash.
  EXPECT_EQ(fields.folder, L"C:\\Menu\\");
  EXPECT_EQ(fields.icon, L"C:\\Menu\\mini.ico");
  EXPECT_EQ(fields.iconIndex, 0);
  // A non-empty Find result means a logged line contains the given text.
  EXPECT_NE(LogCapture::Find("create_link_file app:C:\\Menu\\VornMenu.exe,argvs:--mini --no_show_main,link_name:"
                             "assistant.lnk,ico:C:\\Menu\\mini.ico\n"),
            "");
  EXPECT_NE(LogCapture::Find(":create_link_file] create_link_file ok\n"), "");
  // Removed so a later run does not find a leftover link.
  std::filesystem::remove(path);
}

// Null arguments and a null icon are saved as empty and logged as empty after argvs: and ico:.
TEST_F(DesktopLinkTest, NullArgumentsAreEmptyTexts) {
  LogCapture capture;
  ASSERT_TRUE(create_link_file(L"C:\\Menu\\VornMenu.exe", nullptr, L"plain.lnk", nullptr));
  EXPECT_EQ(Load(m_desktop + L"\\plain.lnk").arguments, L"");
  EXPECT_NE(LogCapture::Find("argvs:,link_name:plain.lnk,ico:\n"), "");
  std::filesystem::remove(m_desktop + L"\\plain.lnk");
}

// The name points into folders that do not exist, so the save fails. The logged name is in the
// ANSI code page, not UTF-8.
TEST_F(DesktopLinkTest, SaveFailureIsReportedAndTextsAreLoggedInTheAnsiCodePage) {
  LogCapture capture;
  EXPECT_FALSE(
      create_link_file(L"C:\\Menu\\VornMenu.exe", nullptr, L"no\\such\\\u6E38\u620F\u52A9\u624B.lnk", nullptr));
  EXPECT_NE(LogCapture::Find("link_name:no\\such\\\xD3\xCE\xCF\xB7\xD6\xFA\xCA\xD6.lnk,"), "");
  EXPECT_NE(LogCapture::Find(":create_link_file] IPersistFile Save failed\n"), "");
}

TEST_F(DesktopLinkTest, NoDesktopFolderFailsInsteadOfSavingAtTheDriveRoot) {
  const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  wchar_t saved[MAX_PATH] = {};
  DWORD size = sizeof(saved);
  // RRF_NOEXPAND keeps the stored text unexpanded, so it can be written back as REG_EXPAND_SZ
  // exactly as it was. size is in bytes.
  const bool hadValue =
      RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, saved, &size) == ERROR_SUCCESS;
  const wchar_t missing[] = L"C:\\no-desktop-here";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", REG_EXPAND_SZ, missing, sizeof(missing)),
            ERROR_SUCCESS);
  LogCapture capture;
  const bool created = create_link_file(L"C:\\Menu\\VornMenu.exe", nullptr, L"rootlink.lnk", nullptr);
  // The shell setting is restored before any result is checked.
  if (hadValue) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", REG_EXPAND_SZ, saved,
                    static_cast<DWORD>((wcslen(saved) + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop");
  }
  EXPECT_FALSE(created);
  // the name alone is a path from the root of the current drive
  EXPECT_FALSE(std::filesystem::exists(L"\\rootlink.lnk"));
  // Removes a link made at the drive root despite a failure, so it does not remain there.
  std::filesystem::remove(L"\\rootlink.lnk");
  EXPECT_NE(LogCapture::Find(":create_link_file] desktop folder not found\n"), "");
  // The success line must not appear at all.
  EXPECT_EQ(LogCapture::Find("create_link_file ok"), "");
}

}  // namespace
