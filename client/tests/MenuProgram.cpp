/*
 * Test helpers that run the built VornMenu.exe from a private copy of its program folder and
 * inspect what it does. MenuProgramFolder copies the folder under the temp path, places fixtures
 * in it and reads its logs. MenuProcess starts the program with that copy as its working
 * directory, then polls for its windows and exit. Host paths are reached through the Z: drive, so
 * these helpers expect Z: to map the host root. The later functions plant folder links, as a
 * junction or else a host symbolic link, and check afterwards whether the link is gone or still a
 * link.
 */
#include "MenuProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DayFile.h"
#include "WaitBounds.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so a file that cannot be opened yields empty text.
std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Widens each byte by a plain cast, so only ASCII paths map correctly. For example, "/tmp/a"
// becomes "Z:\tmp\a".
std::wstring WindowsPathOf(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* c = unixPath; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path;
}

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  const wchar_t* title;
  HWND found;
};

// Returning FALSE stops EnumWindows at the first match. A null title matches any caption, and
// names longer than 255 characters are cut short before comparing.
BOOL CALLBACK MatchWindow(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<WindowSearch*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[256] = {}, text[256] = {};
  GetClassNameW(window, name, 256);
  GetWindowTextW(window, text, 256);
  if (owner == s->processId && wcscmp(name, s->className) == 0 && (!s->title || wcscmp(text, s->title) == 0)) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::wstring BuiltMenuFolder() { return WindowsPathOf(VORN_MENU_FOLDER); }
std::wstring FixtureFolder() { return WindowsPathOf(VORN_FIXTURE_FOLDER); }

// The process id and tick count keep concurrent runs apart: stem "menu", pid 42 and tick 1000 give
// "<temp>menu-42-1000", since GetTempPathW ends in a backslash. The copied log folder is then
// removed so the logs read later come only from this run.
MenuProgramFolder::MenuProgramFolder(const std::wstring& stem) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  m_path = std::wstring(temp) + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount());
  std::error_code error;
  fs::copy(fs::path(BuiltMenuFolder()), fs::path(m_path), fs::copy_options::recursive, error);
  EXPECT_FALSE(error) << "copying the program folder: " << error.message();
  fs::remove_all(fs::path(m_path) / "log", error);
}

void MenuProgramFolder::Put(const std::wstring& source, const std::wstring& name) const {
  std::error_code error;
  fs::copy_file(fs::path(source), fs::path(File(name)), fs::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "copying a fixture: " << error.message();
}

// Joins every file in the log folder in directory order. The error-code iterator turns a missing
// folder into empty text instead of an exception.
std::string MenuProgramFolder::LogText() const {
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(m_path) / "log", error)) text += FileText(entry.path());
  return text;
}

std::string MenuProgramFolder::ClientDayFile() const {
  return FileText(fs::path(m_path) / "log" / ("VornMenu." + Today() + ".log"));
}

// The quoted program path comes first because the child reads it as argv[0]. The command line is
// passed as writable data because CreateProcessW may modify it.
MenuProcess::MenuProcess(const MenuProgramFolder& folder, const std::wstring& arguments) {
  const std::wstring program = folder.File(L"VornMenu.exe");
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.Path().c_str(), &startup, &m_process))
      << "error " << GetLastError();
}

// A process still running is killed before its handles are closed.
MenuProcess::~MenuProcess() {
  if (!m_process.hProcess) return;
  if (Wait(0) == STILL_ACTIVE) Terminate();
  CloseHandle(m_process.hThread);
  CloseHandle(m_process.hProcess);
}

// A timeout or failed wait reports STILL_ACTIVE, so an exit code of 259 reads the same as still
// running.
DWORD MenuProcess::Wait(DWORD timeoutMs) const {
  if (WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(m_process.hProcess, &code);
  return code;
}

// Termination is asynchronous, so this waits up to 10 s for the process to actually end.
void MenuProcess::Terminate() {
  TerminateProcess(m_process.hProcess, 0);
  EXPECT_EQ(WaitForSingleObject(m_process.hProcess, 10000), WAIT_OBJECT_0)
      << "VornMenu.exe " << m_process.dwProcessId << " did not end within 10 s of its termination";
}

// Polls every 50 ms. A timeout of 0 makes a single search, and the unsigned tick subtraction stays
// correct across tick wraparound.
HWND MenuProcess::WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  for (;;) {
    WindowSearch search{m_process.dwProcessId, className, title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found || GetTickCount() - start > timeoutMs) return search.found;
    Sleep(50);
  }
}

// Accepts a visible CaptionWnd owned by mainWnd whose client origin sits on the main window's
// top-left corner. It must be 0 or 2 px narrower than the main window and shorter than 29 px by
// the same amount. For example, main width 800 and strip 798x27 give 2 and 2, which is accepted; a
// strip of 800x28 gives 0 and 1, which is rejected.
HWND MenuProcess::WaitForCaptionStripOver(HWND mainWnd, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND strip = WaitForWindow(L"CaptionWnd", nullptr, 0);
    RECT main{}, placed{};
    POINT corner{};
    GetWindowRect(mainWnd, &main);
    if (strip && IsWindowVisible(strip) && GetWindow(strip, GW_OWNER) == mainWnd && GetWindowRect(strip, &placed) &&
        ClientToScreen(strip, &corner) && corner.x == main.left && corner.y == main.top) {
      const int narrower = (main.right - main.left) - (placed.right - placed.left);
      const int lower = 29 - (placed.bottom - placed.top);
      if ((narrower == 0 || narrower == 2) && narrower == lower) return strip;
    }
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(50);
  }
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteTextFile(const std::wstring& path, const std::string& text) {
  std::ofstream file(fs::path(path), std::ios::binary);
  file << text;
  EXPECT_TRUE(file.good()) << "writing a test file";
}

// Success means the Tessel_Client semaphore can no longer be opened; until then it checks every
// 100 ms.
bool WaitForNoInstance(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HANDLE semaphore = OpenSemaphoreW(SYNCHRONIZE, FALSE, L"Tessel_Client");
    if (!semaphore) return true;
    CloseHandle(semaphore);
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(100);
  }
}

namespace {

// Mirrors the mount-point reparse buffer: an 8-byte header, four name offset and length words,
// then the substitute name followed by the print name inside paths.
struct MountPointData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  wchar_t paths[MAX_PATH * 2];
};

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target;
  MountPointData data{};
  data.tag = IO_REPARSE_TAG_MOUNT_POINT;
  data.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data.printOffset = static_cast<WORD>(data.substituteLength + sizeof(wchar_t));
  wcscpy_s(data.paths, substitute.c_str());
  data.dataLength = static_cast<WORD>(8 + data.printOffset + sizeof(wchar_t));
  DWORD returned = 0;
  const bool made = DeviceIoControl(handle, 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, &data, data.dataLength + 8,
                                    nullptr, 0, &returned, nullptr) != FALSE;
  CloseHandle(handle);
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

// Uses Wine's kernel32 export to get the host path, and returns empty text when that export is
// absent or the call fails. The returned buffer is freed from the process heap.
std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  char* unixPath = toUnix ? toUnix(path.c_str()) : nullptr;
  std::string text = unixPath ? unixPath : "";
  if (unixPath) HeapFree(GetProcessHeap(), 0, unixPath);
  return text;
}

// Fallback that runs the host's ln on Unix paths. It gives up when either path has no Unix form.
bool MakeHostSymbolicLink(const std::wstring& link, const std::wstring& target) {
  const std::string unixLink = UnixPathOf(link);
  const std::string unixTarget = UnixPathOf(target);
  if (unixLink.empty() || unixTarget.empty()) return false;
  std::wstring commandLine = L"/bin/ln -s " + std::wstring(unixTarget.begin(), unixTarget.end()) + L" " +
                             std::wstring(unixLink.begin(), unixLink.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\ln", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  // Wine gives no waitable handle for a host program: wait for the link itself.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Polls every 50 ms, up to the kSmallProgramMs bound, until the link shows up.
  const ULONGLONG until = GetTickCount64() + kSmallProgramMs;
  while (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < until) Sleep(50);
  const bool made = GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
  EXPECT_TRUE(made) << "the host's ln made no link " << unixLink << " within " << kSmallProgramMs / 1000 << " s";
  return made;
}

}  // namespace

// Tries a junction first and a host symbolic link second. It succeeds only if the result reports
// the reparse-point attribute.
bool PlantFolderLink(const std::wstring& link, const std::wstring& target) {
  if (!MakeJunction(link, target) && !MakeHostSymbolicLink(link, target)) return false;
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// True when the link has been removed or is still a reparse point, so it is false only when a real
// file or directory has taken its place.
bool LinkGoneOrUntouched(const std::wstring& link) {
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
