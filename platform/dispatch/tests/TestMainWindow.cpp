/*
 * Stands in for the client's main window with a message-only window on a thread of its own. The
 * constructor starts the thread and waits for the window. Procedure routes each message, and
 * Handle copies and frees what the message carries, records it and wakes waiters. Work for that
 * thread goes through PostMessageW as a heap std::function that Procedure deletes. Destroy ends
 * the loop by destroying the window, with stop_ as a fallback that the 10 ms thread timer
 * rechecks.
 */
#include "TestMainWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

constexpr UINT kRunWork = WM_APP + 1;
constexpr wchar_t kClassName[] = L"DispatchTestMainWindow";

// Null gives nullopt, so a test can tell a missing text from an empty one; with free set, the
// buffer is released with delete[], as its new[] owner would.
std::optional<std::string> TakeText(char* text, bool free) {
  if (!text) return std::nullopt;
  std::string copy(text);
  if (free) delete[] text;
  return copy;
}

}  // namespace

TestMainWindow::TestMainWindow() {
  // The event is manual-reset and starts unsignaled; Run signals it after CreateWindowExW whether
  // or not that succeeded, which is why window_ is checked afterwards.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, ready] { Run(ready); });
  if (WaitForSingleObject(ready, 10000) != WAIT_OBJECT_0)
    ADD_FAILURE() << "the test main window's thread did not start within 10 s";
  else if (!window_)
    ADD_FAILURE() << "the test main window was not created";
  CloseHandle(ready);
}

TestMainWindow::~TestMainWindow() {
  Destroy();
  thread_.join();
}

void TestMainWindow::Run(HANDLE ready) {
  WNDCLASSEXW windowClass = {sizeof(windowClass)};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  threadId_ = GetCurrentThreadId();
  // HWND_MESSAGE gives a window with no screen presence; `this` rides in lpCreateParams and
  // Procedure stores it at WM_NCCREATE.
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, this);
  SetEvent(ready);
  if (!window_) return;
  // A thread timer wakes the loop, so that a stop needs no message that could be lost.
  SetTimer(nullptr, 0, 10, nullptr);
  MSG msg;
  while (!stop_ && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  // Reached when stop_ ended the loop while the window still exists; DestroyWindow must run on the
  // creating thread, which this is.
  if (IsWindow(window_)) DestroyWindow(window_);
}

void TestMainWindow::Destroy() {
  HWND window = window_;
  if (!window || !IsWindow(window)) return;
  // Posted rather than called, since only the creating thread may destroy the window; its
  // WM_DESTROY then posts the quit that ends Run's loop.
  RunOnWindowThread([window] { DestroyWindow(window); });
  // the thread's loop ends with the window
  const DWORD start = GetTickCount();
  while (IsWindow(window) && GetTickCount() - start < 10000) Sleep(5);
  if (!IsWindow(window)) return;
  ADD_FAILURE() << "the test main window was not destroyed within 10 s";
  // The timer's next wake lets Run see stop_ and leave, so the destructor's join can return.
  stop_ = true;
}

void TestMainWindow::OnSent(SentHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  sentHandler_ = std::move(handler);
}

void TestMainWindow::RunOnWindowThread(std::function<void()> work) {
  // LPARAM carries only a pointer, so the work goes to the heap; Procedure takes it over once
  // posted, and it is deleted here only when posting fails.
  auto* posted = new std::function<void()>(std::move(work));
  if (PostMessageW(window_, kRunWork, 0, reinterpret_cast<LPARAM>(posted))) return;
  ADD_FAILURE() << "work for the test main window's thread was not posted: error " << GetLastError();
  delete posted;
}

bool TestMainWindow::WaitForMessages(size_t count, DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits for a total of at least count records, not count new ones; false on timeout.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

std::vector<TestMainWindow::Received> TestMainWindow::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

LRESULT CALLBACK TestMainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages before WM_NCCREATE find no stored pointer, so self can be null and is checked below.
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<TestMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == kRunWork) {
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
    (*work)();
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  // Only the 200 numbers from kMainWndMessageBase are recorded; everything else gets default
  // handling.
  if (self && message >= dispatch::kMainWndMessageBase && message < dispatch::kMainWndMessageBase + 200) {
    return self->Handle(message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TestMainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  Received received;
  received.message = message;
  received.wParam = wParam;
  received.lParam = lParam;
  // InSendMessage is true only for a message sent from another thread, so posted messages and
  // same-thread sends record false.
  received.wasSent = InSendMessage();
  switch (message) {
    case dispatch::WM_SSGAMERUN_REQUEST:
      received.firstText = TakeText(reinterpret_cast<char*>(wParam), true);
      received.secondText = TakeText(reinterpret_cast<char*>(lParam), true);
      break;
    case dispatch::WM_UPDATE_GAME:
    case dispatch::WM_UPDATE_GAME_ERROR:
    case dispatch::WM_RUN_BKGAME:
    case dispatch::WM_GAME_ERROR:
      if (auto* game = reinterpret_cast<dispatch::GameEvent*>(wParam)) {
        received.game = *game;
        delete game;
      }
      break;
    case dispatch::WM_QUERY_INTERFACE_CALLBACK:
      if (auto* query = reinterpret_cast<dispatch::QueryInterfaceReply*>(wParam)) {
        received.query = *query;
        delete query;
      }
      break;
    case dispatch::WM_CHECK_BROWSER_READY:
      // The sender keeps this buffer, so the text is copied and not freed.
      received.firstText = TakeText(reinterpret_cast<char*>(wParam), false);  // lent
      break;
    default:
      break;
  }
  SentHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler is copied under the lock and run outside it, so it may call OnSent or Messages
    // without deadlocking.
    handler = sentHandler_;
  }
  LRESULT result = received.wasSent && handler ? handler(received) : 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded after the handler ran, so a waiter sees a sent message only once its answer is
    // settled.
    received_.push_back(received);
  }
  changed_.notify_all();
  return result;
}
