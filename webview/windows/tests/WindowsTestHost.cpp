/*
 * Implements the helpers the end-to-end tests share: the host application object, the ids of the
 * main and UI threads, flushes of both threads, a hold that keeps the UI thread busy, lookups in
 * the library's browser registry and two ways of counting caption drags. HostWindow records drags
 * from its own window procedure into a process-wide map keyed by window, and the entry is erased
 * when the window goes. DragTap subclasses an existing window and finds itself again through a
 * window property. The main thread's id is fixed by the first call to MainThreadId, so that call
 * has to come from the test's thread.
 */
#include "WindowsTestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "PumpTasks.h"
#include "PumpWait.h"
#include "TestWindows.h"
#include "browser_mgr.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/cef_testing.h"

TestApp& App() {
  static TestApp app;
  return app;
}

DWORD MainThreadId() {
  // Captured at the first call, so a first call from another thread would fix that thread's id
  // instead.
  static DWORD id = GetCurrentThreadId();
  return id;
}

DWORD UiThreadId() {
  // Runs once: it posts a task that reads the UI thread's id and waits for it, so the first call
  // blocks until the UI thread is free.
  static DWORD id = [] {
    DWORD ui = 0;
    cef_testing::RunOnUIAndWait(base::BindOnce([](DWORD* out) { *out = GetCurrentThreadId(); }, &ui));
    return ui;
  }();
  return id;
}

void FlushUiThread() {
  // An empty task; once it has run, every task queued on the UI thread before it has run too.
  cef_testing::RunOnUIAndWait(base::BindOnce([] {}));
}

UiThreadHold::UiThreadHold() : m_end(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  HANDLE forTask = nullptr;
  // The task gets and closes its own duplicate, so the destructor can close m_end while the task
  // may still be waiting on its handle.
  DuplicateHandle(GetCurrentProcess(), m_end, GetCurrentProcess(), &forTask, 0, FALSE, DUPLICATE_SAME_ACCESS);
  const bool posted = CefPostTask(TID_UI, base::BindOnce(
                                              [](HANDLE end) {
                                                // Blocks the UI thread until the destructor signals
                                                // the event, or for 10 s; the event is manual-reset
                                                // and stays signalled, so a task that starts after
                                                // the hold ended returns at once.
                                                EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(end, 10000))
                                                    << "the UI thread's hold did not end within 10 s";
                                                CloseHandle(end);
                                              },
                                              forTask));
  EXPECT_TRUE(posted) << "the UI thread's hold was not posted";
}

UiThreadHold::~UiThreadHold() {
  SetEvent(m_end);
  CloseHandle(m_end);
}

bool FlushMainThread() {
  // Shared, so the flag outlives this call when the 5 s pass before the closure runs.
  auto ran = std::make_shared<bool>(false);
  QvCefSdk::PostClosureToPump(base::BindOnce([](std::shared_ptr<bool> flag) { *flag = true; }, ran));
  return PumpUntil([&] { return *ran; }, 5000);
}

CefRefPtr<CefBrowser> BrowserOf(int browserId) {
  std::shared_ptr<_BrowserData> entry = browser_mgr::instance().findById(browserId);
  return entry ? entry->browser : nullptr;
}

int BrowsersFiledUnder(HWND window) {
  int filed = 0;
  for (const auto& entry : browser_mgr::instance().snapshot())
    if (entry->browser && entry->hwnd == window) ++filed;
  return filed;
}

namespace {

struct DragRecord {
  int count = 0;
  POINT last = {};
};

std::map<HWND, DragRecord>& Drags() {
  static std::map<HWND, DragRecord> drags;
  return drags;
}

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
    DragRecord& record = Drags()[hwnd];
    ++record.count;
    // The low and high words of lParam, cast to signed 16 bits so that coordinates left of or
    // above the primary monitor stay negative: 0xFFF6 gives -10.
    record.last = POINT{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
    // Not passed to DefWindowProcW, so no modal move loop starts.
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

HostWindow::HostWindow(int x, int y, int width, int height)
    : m_hwnd(CreateTestWindow(L"windows_test_host", 0, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr,
                              RECT{x, y, x + width, y + height}, HostWindowProc)) {
  if (!m_hwnd) ADD_FAILURE() << "the test's host window was not created: error " << GetLastError();
}

HostWindow::~HostWindow() {
  DestroyWindow(m_hwnd);
  // Erased after destruction, so a later window given the same handle starts with no count.
  Drags().erase(m_hwnd);
}

int HostWindow::DragCount() const {
  auto found = Drags().find(m_hwnd);
  return found == Drags().end() ? 0 : found->second.count;
}

POINT HostWindow::LastDragPoint() const {
  auto found = Drags().find(m_hwnd);
  return found == Drags().end() ? POINT{} : found->second.last;
}

namespace {

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
  // The pair carries the predicate and the slot for the first accepted window.
  auto* search = reinterpret_cast<std::pair<const std::function<bool(HWND)>*, HWND>*>(param);
  if (!(*search->first)(hwnd)) return TRUE;
  search->second = hwnd;
  // FALSE stops the enumeration at the first match.
  return FALSE;
}

}  // namespace

HWND FindWindowWhere(HWND parent, const std::function<bool(HWND)>& match) {
  std::pair<const std::function<bool(HWND)>*, HWND> search(&match, nullptr);
  if (parent)
    EnumChildWindows(parent, MatchWindow, reinterpret_cast<LPARAM>(&search));
  else
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

DragTap::DragTap(HWND hwnd) : m_hwnd(hwnd) {
  // The property is set before the procedure is swapped, so Proc finds the tap on the first
  // message it gets.
  SetPropW(hwnd, L"test_drag_tap", this);
  m_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
}

DragTap::~DragTap() {
  // A window already destroyed has nothing left to restore.
  if (!IsWindow(m_hwnd)) return;
  SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  RemovePropW(m_hwnd, L"test_drag_tap");
}

LRESULT CALLBACK DragTap::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* tap = static_cast<DragTap*>(GetPropW(hwnd, L"test_drag_tap"));
  // Without the property, as after the destructor removed it, the message goes to DefWindowProcW,
  // because the saved procedure can no longer be reached.
  if (!tap) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
    ++tap->m_drags;
    return 0;
  }
  return CallWindowProcW(tap->m_previous, hwnd, message, wParam, lParam);
}
