// VornMenu.exe run as a process for one test: a fresh program folder laid out as the real one (the program
// file or a test build of it, the three DLLs, the local pages), the started process, its windows and its log.
#pragma once

#include <windows.h>

#include <string>

// The built program folder (build/client/VornMenu) and the test fixtures' folder, as Windows paths.
std::wstring BuiltMenuFolder();
std::wstring FixtureFolder();

// Owned by the test; the folder stays behind for a look after a failure.
class MenuProgramFolder {
 public:
  // A copy of the built program folder under the temporary folder, named after stem.
  explicit MenuProgramFolder(const std::wstring& stem);
  const std::wstring& Path() const { return m_path; }
  std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
  // Puts source into the folder as name (replacing what is there).
  void Put(const std::wstring& source, const std::wstring& name) const;
  // Every line of the day files so far: the client's and the library's.
  std::string LogText() const;
  // The lines of the client's own day file so far; they only ever grow.
  std::string ClientDayFile() const;

 private:
  std::wstring m_path;
};

// A started program; ended by Terminate or by the destructor when it still runs.
class MenuProcess {
 public:
  MenuProcess(const MenuProgramFolder& folder, const std::wstring& arguments);
  ~MenuProcess();
  MenuProcess(const MenuProcess&) = delete;
  MenuProcess& operator=(const MenuProcess&) = delete;

  bool Started() const { return m_process.hProcess != nullptr; }
  DWORD Id() const { return m_process.dwProcessId; }
  // The exit code, or STILL_ACTIVE when the process did not end within timeoutMs.
  DWORD Wait(DWORD timeoutMs) const;
  void Terminate();
  // A top-level window of the process with that class (and title, when given); null when none came in time.
  HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs) const;
  // The caption strip while it shows over mainWnd's top edge: owned by it, its client corner on mainWnd's corner
  // (a move of the strip moves the main window there), as wide as mainWnd and 29 pixels high, or smaller by its
  // one-pixel border on each side once the window kit's layered painting has sized it to its client area; null
  // when it does not within timeoutMs.
  HWND WaitForCaptionStripOver(HWND mainWnd, DWORD timeoutMs) const;

 private:
  PROCESS_INFORMATION m_process{};
};

// True once window is destroyed, within timeoutMs.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

// A Windows file's presence.
bool FileExists(const std::wstring& path);
void WriteTextFile(const std::wstring& path, const std::string& text);

// True once no process holds the single-instance semaphore (the program and its sub-processes are gone).
bool WaitForNoInstance(DWORD timeoutMs);

// Makes link a link to the folder target: a junction where the file system takes one, else (Wine) a symbolic
// link of the host system, which Wine shows as a reparse point. True when link then reads as one.
bool PlantFolderLink(const std::wstring& link, const std::wstring& target);
// The link was removed, or (Wine cannot remove its host links) is still there as a link, not followed.
bool LinkGoneOrUntouched(const std::wstring& link);
