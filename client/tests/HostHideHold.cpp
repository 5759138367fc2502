#include "HostHideHold.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <set>

#include "ScreenCapture.h"

namespace {

std::set<HWND> g_earlierHosts;
std::atomic<HWND> g_held{nullptr};
std::atomic<bool> g_holding{false};
HANDLE g_release = nullptr;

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
  if (code == HC_ACTION && call->message == WM_SHOWWINDOW && !call->wParam && !g_held && IsHostWindow(call->hwnd) &&
      !g_earlierHosts.count(call->hwnd)) {
    g_holding = true;
    g_held = call->hwnd;
    WaitForSingleObject(g_release, 5000);
    g_holding = false;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

NewHostHideHold::NewHostHideHold() {
  g_earlierHosts = HostWindowsOfTheProcess();
  g_held = nullptr;
  g_holding = false;
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
    // Threads without a message queue take no hook; CEF's UI thread has one.
    if (HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, HoldAtHide, nullptr, entry.th32ThreadID))
      m_hooks.push_back(hook);
  }
  CloseHandle(snapshot);
}

NewHostHideHold::~NewHostHideHold() {
  Release();
  PumpUntil([] { return !g_holding; }, 6000);
  for (HHOOK hook : m_hooks) UnhookWindowsHookEx(hook);
  CloseHandle(g_release);
}

HWND NewHostHideHold::Window() const { return g_held; }
bool NewHostHideHold::Holding() const { return g_holding; }
void NewHostHideHold::Release() { SetEvent(g_release); }

void ExpectHiddenWithoutHoldingTheMainThread(NewHostHideHold& hold, const std::function<HWND()>& viewHostWnd) {
  // Without waiting, the caller sees the hold; a caller that waits for the hide sees only its end.
  ASSERT_TRUE(PumpUntil([&] { return hold.Holding() || (hold.Window() && viewHostWnd()); }, 15000))
      << "no new host window was told it hides";
  EXPECT_TRUE(hold.Holding()) << "the main thread waited until CEF's UI thread had hidden the window";
  EXPECT_EQ(viewHostWnd(), hold.Window());
  hold.Release();
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(hold.Window()); }, 5000)) << "the window was not hidden";
}
