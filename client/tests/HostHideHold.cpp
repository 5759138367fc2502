/*
 * Holds the thread of the first host window made after construction at that window's first hide.
 * Hosts that already exist are recorded first. Then each other thread of the process gets a
 * WH_CALLWNDPROC hook, and the first hide of a new host makes that thread handle only sent
 * messages for 1.5 s. The hook threads and the test thread share g_begun and g_over. The
 * destructor waits for any begun hold to end before it unhooks.
 */
#include "HostHideHold.h"

#include <tlhelp32.h>

#include <atomic>
#include <cwchar>
#include <set>

#include "OsrTestHost.h"
#include "PumpWait.h"

namespace {

constexpr DWORD kHoldMs = 1500;

// Filled in the constructor, before any hook is set, and only read by the hook procedure
// afterwards.
std::set<HWND> g_earlierHosts;
std::atomic<bool> g_begun{false};
std::atomic<bool> g_over{false};

bool IsHostWindow(HWND hwnd) {
  wchar_t name[32] = {};
  return GetClassNameW(hwnd, name, 32) && wcscmp(name, L"Client_OsrWindow") == 0;
}

std::set<HWND> HostWindowsOfTheProcess() {
  std::set<HWND> windows;
  EnumWindows(
      [](HWND hwnd, LPARAM found) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (process == GetCurrentProcessId() && IsHostWindow(hwnd))
          reinterpret_cast<std::set<HWND>*>(found)->insert(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

LRESULT CALLBACK HoldAtHide(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // A WM_SHOWWINDOW with wParam FALSE is a hide. g_begun limits the hold to the first hide seen,
  // and the set excludes hosts that existed before construction.
  if (code == HC_ACTION && call->message == WM_SHOWWINDOW && !call->wParam && !g_begun && IsHostWindow(call->hwnd) &&
      !g_earlierHosts.count(call->hwnd)) {
    g_begun = true;
    // The predicate is never true, so this runs the full kHoldMs while still handling messages
    // other threads send.
    HandleOnlySentMessagesUntil([] { return false; }, kHoldMs);
    g_over = true;
  }
  // Passes every call on, so the window procedure still gets the hide after the hold.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

NewHostHideHold::NewHostHideHold() {
  // Reset before the hooks are set, so an earlier hold's state cannot show through.
  g_earlierHosts = HostWindowsOfTheProcess();
  g_begun = false;
  g_over = false;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // The test thread is skipped so that it keeps pumping during the hold.
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
    // Threads without a message queue take no hook; CEF's UI thread has one.
    if (HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, HoldAtHide, nullptr, entry.th32ThreadID))
      m_hooks.push_back(hook);
  }
  CloseHandle(snapshot);
}

NewHostHideHold::~NewHostHideHold() {
  // The hook procedure must not be running when it is unhooked; a hold ends by its own clock, however busy the
  // machine, so only one that hangs takes this long.
  EXPECT_TRUE(WaitFor(
      "the hold at the host window's hide to end", [] { return !g_begun || g_over; }, 10 * kHoldMs));
  // Unhooked only after the wait above, so no hold is still running in the hook procedure.
  for (HHOOK hook : m_hooks) UnhookWindowsHookEx(hook);
}

bool NewHostHideHold::Begun() const { return g_begun; }
bool NewHostHideHold::Over() const { return g_over; }
