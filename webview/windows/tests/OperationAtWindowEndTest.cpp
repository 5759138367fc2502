// Asynchronous operations that meet the end of a library browser window, for each kind of window (windowless,
// child, popup): every copy the library made of their data is freed, on the window's own thread, whether the
// operation ran or its window went first, and the window's thread keeps the other messages it had, a WM_QUIT among
// them. Also a child web window that goes before its browser comes, a window whose record is opened again as its
// browser comes while operations posted before still wait, a window that goes without the library seeing its end,
// and one whose handle comes again before the library saw it go.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "AtScopeEnd.h"
#include "BrowserOps.h"
#include "CountedCall.h"
#include "HostEventRecorder.h"
#include "IBrowserEvent.h"
#include "LibMessages.h"
#include "PostedOps.h"
#include "PumpWait.h"
#include "QvCefSdk.h"
#include "TestPages.h"
#include "TestWindows.h"
#include "WindowsTestHost.h"
#include "client_handler.h"
#include "include/base/cef_callback.h"
#include "include/cef_render_handler.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/cef_testing.h"

namespace {

const char kPage[] = "<html><head><title>ending page</title></head><body>ending page</body></html>";
constexpr int kQueued = 200;

// One kind of library browser window: how a host opens it, and how it goes on its own thread.
struct WindowKind {
  const char* name;
  bool onUiThread;
  // Opens the page for sink and answers the library window that operations go to, once the page has loaded.
  // `host` is a window of the test thread: the child's parent, the popup's owner.
  HWND (*open)(const std::wstring& url, HostEventRecorder& sink, HWND host);
  // On the window's thread: the window is gone, its browser with it, when this returns.
  void (*close)(HWND window, int browserId, HWND host);
};

HWND LoadedWindow(HostEventRecorder& sink) {
  if (!sink.WaitFor("OnLoadEnd")) return nullptr;
  // Every subclass that the library puts on its windows from the UI thread is in place.
  FlushUiThread();
  return sink.Last("OnBroserCreated").hwnd;
}

HWND OpenWindowless(const std::wstring& url, HostEventRecorder& sink, HWND) {
  QvCefSdk::create_osr_web(200, 150, 300, 200, url.c_str(), &sink);
  return LoadedWindow(sink);
}
void CloseWindowless(HWND, int browserId, HWND) { BrowserOf(browserId)->GetHost()->CloseBrowser(true); }

HWND OpenChild(const std::wstring& url, HostEventRecorder& sink, HWND host) {
  HWND child = nullptr;
  QvCefSdk::create_child_web(&child, host, 0, 0, 300, 200, url.c_str(), &sink);
  return LoadedWindow(sink) == child ? child : nullptr;
}
void CloseChild(HWND, int, HWND host) { DestroyWindow(host); }

HWND OpenPopup(const std::wstring& url, HostEventRecorder& sink, HWND host) {
  QvCefSdk::create_pop_web(host, 100, 50, 300, 200, true, url.c_str(), L"ending popup", &sink);
  return LoadedWindow(sink);
}
void ClosePopup(HWND window, int, HWND) { DestroyWindow(window); }

const WindowKind kKinds[] = {
    {"Windowless", true, OpenWindowless, CloseWindowless},
    {"Child", false, OpenChild, CloseChild},
    {"Popup", true, OpenPopup, ClosePopup},
};

// A host's subclass of the library window, in front of the library's, that asks for a counted call as the window
// is destroyed. Made on the test's thread; its procedure runs on the window's thread.
class CallAtDestroy {
 public:
  CallAtDestroy(HWND window, int browserId, CountedUnknown& counted) : m_browserId(browserId), m_counted(counted) {
    SetPropW(window, kSelf, this);
    m_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
  // -1 until the window's WM_DESTROY has come.
  int Answer() const { return m_answer; }

 private:
  static constexpr const wchar_t* kSelf = L"test_call_at_destroy";
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CallAtDestroy*>(GetPropW(hwnd, kSelf));
    if (message == WM_DESTROY) {
      self->m_answer = PostCountedCall(hwnd, self->m_browserId, self->m_counted);
    } else if (message == WM_NCDESTROY) {
      RemovePropW(hwnd, kSelf);
    }
    return CallWindowProcW(self->m_previous, hwnd, message, wParam, lParam);
  }

  const int m_browserId;
  CountedUnknown& m_counted;
  WNDPROC m_previous = nullptr;
  std::atomic<int> m_answer{-1};
};

// A step handed to CEF's UI thread: shared by the task and the test's thread, which may give up waiting. The step
// uses the test's locals, so a task that has not begun by then never runs it.
struct StepHandover {
  std::mutex lock;
  bool begun = false;
  bool abandoned = false;
  std::atomic<bool> done{false};
};

void RunHandedOver(const std::function<void()>* step, std::shared_ptr<StepHandover> handover) {
  {
    std::lock_guard<std::mutex> hold(handover->lock);
    if (handover->abandoned) return;
    handover->begun = true;
  }
  (*step)();
  handover->done = true;
}

class OperationAtWindowEnd : public testing::TestWithParam<WindowKind> {
 protected:
  // A test that ended early leaves no browser that calls sink_, and no window that holds copies of counted_, once
  // the fixture has gone.
  void TearDown() override {
    CloseWhatOpened(sink_);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window_); }, 10000)) << "the window outlives its browser by 10 s";
  }

  void Open(const std::wstring& page) {
    const std::string kind = GetParam().name;
    window_ = GetParam().open(WritePage(std::wstring(kind.begin(), kind.end()) + page, kPage), sink_, host_.hwnd());
    ASSERT_TRUE(IsWindow(window_));
    browserId_ = sink_.Last("OnBroserCreated").browserId;
  }
  // Runs step on the window's thread and waits for it, pumping: a popup's end sends to its owner, a window of
  // this thread.
  void OnWindowThread(const std::function<void()>& step) {
    if (!GetParam().onUiThread) return step();
    auto handover = std::make_shared<StepHandover>();
    const bool posted = CefPostTask(TID_UI, base::BindOnce(&RunHandedOver, &step, handover));
    ASSERT_TRUE(posted) << "the step was not posted to the window's thread";
    if (PumpUntil([&] { return handover->done.load(); }, 30000)) return;
    bool begun = false;
    {
      std::lock_guard<std::mutex> hold(handover->lock);
      begun = handover->begun;
      handover->abandoned = !begun;
    }
    ASSERT_TRUE(begun) << "the step was not begun on the window's thread within 30 s";
    // A step that has begun is let end, within its own bounds, before the locals it uses go.
    EXPECT_TRUE(PumpUntil([&] { return handover->done.load(); }, 30000))
        << "the step on the window's thread did not end within 60 s";
    FAIL() << "the step on the window's thread took more than 30 s";
  }
  // On the window's thread.
  void Close() { GetParam().close(window_, browserId_, host_.hwnd()); }
  // The browser's end, and the copies that the library still holds coming out: every test expects them all freed.
  void WaitForTheEnd() {
    EXPECT_TRUE(sink_.WaitFor("OnBrowserClosed"));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window_); }, 10000));
    PumpUntil([&] { return counted_.refs == 1u; }, 10000);
  }

  HostWindow host_{100, 100, 320, 220};
  HostEventRecorder sink_;
  CountedUnknown counted_;
  HWND window_ = nullptr;
  int browserId_ = 0;
};

}  // namespace

TEST_P(OperationAtWindowEnd, QueuedWhileTheirThreadSendsToTheWindowEachCopyIsFreed) {
  ASSERT_NO_FATAL_FAILURE(Open(L"_queued.html"));
  std::atomic<int> answeredOne{0};
  std::atomic<bool> sending{false};
  std::atomic<bool> windowOutlivedCaller{false};
  std::thread caller([&] {
    for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(window_, browserId_, counted_);
    const DWORD start = GetTickCount();
    while (IsWindow(window_)) {
      if (GetTickCount() - start > 30000) {
        windowOutlivedCaller = true;
        break;
      }
      PostCountedCall(window_, browserId_, counted_);
      sending = true;
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored);
    }
  });
  bool callerSent = false;
  OnWindowThread([&] {
    // The window's thread runs none of the operations before it closes the window, while a message is being sent
    // to it.
    const DWORD start = GetTickCount();
    while (!sending && GetTickCount() - start < 10000) Sleep(1);
    callerSent = sending;
    Sleep(50);
    Close();
  });
  caller.join();
  EXPECT_TRUE(callerSent) << "the caller never sent to the window within 10 s";
  EXPECT_FALSE(windowOutlivedCaller) << "the window was still there 30 s after its close";
  EXPECT_EQ(answeredOne, kQueued);
  WaitForTheEnd();
  EXPECT_EQ(counted_.refs, 1u) << "copies of the operations' data are kept";
}

TEST_P(OperationAtWindowEnd, AskedForAtTheWindowsOwnDestroyItKeepsNoCopy) {
  ASSERT_NO_FATAL_FAILURE(Open(L"_destroy.html"));
  CallAtDestroy host(window_, browserId_, counted_);
  OnWindowThread([&] { Close(); });
  WaitForTheEnd();
  EXPECT_EQ(host.Answer(), 1) << "the operation was not taken, so nothing had to be freed";
  EXPECT_EQ(counted_.refs, 1u) << "a copy of the operation's data is kept";
}

TEST_P(OperationAtWindowEnd, QueuedAtItsEndEachCopyIsFreedOnTheWindowsThread) {
  ASSERT_NO_FATAL_FAILURE(Open(L"_thread.html"));
  counted_.home = GetWindowThreadProcessId(window_, nullptr);
  int answeredOne = 0;
  OnWindowThread([&] {
    for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(window_, browserId_, counted_);
    Close();
  });
  WaitForTheEnd();
  EXPECT_EQ(answeredOne, kQueued);
  EXPECT_EQ(counted_.refs, 1u) << "copies of the operations' data are kept";
  EXPECT_EQ(counted_.releasesAway, 0) << "copies were freed on another thread than the window's";
}

TEST_P(OperationAtWindowEnd, AQuitPostedBeforeTheCloseIsStillThereAfterIt) {
  ASSERT_NO_FATAL_FAILURE(Open(L"_quit.html"));
  constexpr int kExitCode = 0x51;
  int answer = 0;
  bool quitKept = false;
  OnWindowThread([&] {
    answer = PostCountedCall(window_, browserId_, counted_);
    PostQuitMessage(kExitCode);
    Close();
    MSG message;
    quitKept = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) &&
               message.wParam == static_cast<WPARAM>(kExitCode);
  });
  WaitForTheEnd();
  EXPECT_EQ(answer, 1) << "the operation waits for the window's thread";
  EXPECT_TRUE(quitKept);
  EXPECT_EQ(counted_.refs, 1u) << "a copy of the operation's data is kept";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OperationAtWindowEnd, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<WindowKind>& info) { return std::string(info.param.name); });

// A host has its child web window at once; the browser comes later, from CEF's UI thread.
TEST(ChildWebOperationBeforeItsBrowser, QueuedWhenTheWindowGoesEachCopyIsFreed) {
  HostWindow host(100, 100, 320, 220);
  HostEventRecorder sink;
  CountedUnknown counted;
  // CEF's UI thread makes no browser while the host posts and destroys its window. The task shares its flag, and
  // however the test ends, the window goes and then the thread is let go.
  auto release = std::make_shared<std::atomic<bool>>(false);
  AtScopeEnd letGo([&host, release] {
    DestroyWindow(host.hwnd());
    *release = true;
  });
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce(
                                      [](std::shared_ptr<std::atomic<bool>> go) {
                                        while (!*go) Sleep(1);
                                      },
                                      release)))
      << "the UI thread's hold was not posted";
  HWND child = nullptr;
  QvCefSdk::create_child_web(&child, host.hwnd(), 0, 0, 300, 200, WritePage(L"Child_early.html", kPage).c_str(), &sink);
  ASSERT_TRUE(IsWindow(child));
  int answeredOne = 0;
  for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(child, 0, counted);
  DestroyWindow(host.hwnd());
  *release = true;
  FlushUiThread();
  PumpUntil([&] { return counted.refs == 1u; }, 10000);
  EXPECT_EQ(answeredOne, kQueued);
  EXPECT_EQ(counted.refs, 1u) << "copies of the operations' data are kept";
}

namespace {

class NoPaint : public CefRenderHandler {
 public:
  void GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override { rect = CefRect(0, 0, 200, 150); }
  void OnPaint(CefRefPtr<CefBrowser>, PaintElementType, const RectList&, const void*, int, int) override {}

 private:
  IMPLEMENT_REFCOUNTING(NoPaint);
};

// A windowless browser in a window that its host gives the library. Owned by CEF and the test.
class WindowlessInGivenWindow : public client::ClientHandler {
 public:
  WindowlessInGivenWindow(IBrowserEvent* delegate, HWND window, const std::string& url)
      : ClientHandler(delegate, true, url) {
    SetHostWindow(window);
  }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return m_paint; }

 private:
  CefRefPtr<NoPaint> m_paint = new NoPaint;
};

// Hears its browser come and go on the library's main thread; owned by the test.
class BrowserInTurn : public IBrowserEvent {
 public:
  BrowserInTurn() : IBrowserEvent(nullptr) {}
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override { created = browser; }
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override { closed = true; }

  // Opens a browser in window and waits for it.
  bool Open(HWND window, const std::wstring& url) {
    m_handler = new WindowlessInGivenWindow(this, window, std::string(url.begin(), url.end()));
    CefWindowInfo info;
    info.SetAsWindowless(window);
    CefBrowserHost::CreateBrowser(info, m_handler, url, CefBrowserSettings(), nullptr, nullptr);
    return PumpUntil([&] { return created != nullptr; }, 10000);
  }
  bool Close() {
    created->GetHost()->CloseBrowser(true);
    const bool ended = PumpUntil([&] { return closed; }, 10000);
    m_handler->DetachDelegate();
    return ended;
  }
  // A test that ended early: the browser is closed, and one still to come calls no one.
  ~BrowserInTurn() {
    if (created && !closed) {
      EXPECT_TRUE(Close()) << "the browser did not close within 10 s";
    }
    if (m_handler) m_handler->DetachDelegate();
  }

  CefRefPtr<CefBrowser> created;
  bool closed = false;

 private:
  CefRefPtr<WindowlessInGivenWindow> m_handler;
};

// A host window on a thread of its own, whose messages wait until the test lets them through. Its procedure offers
// each message to the browser operations with the browser the test names.
class HeldWindow {
 public:
  // hwnd() is null when the window could not be made.
  HeldWindow() : m_thread([this] { Run(); }) {
    if (!PumpUntil([&] { return m_made.load(); }, 10000)) ADD_FAILURE() << "the held window's thread did not start";
  }
  ~HeldWindow() {
    // A test that ended before its Drain lets the messages through too, so the thread ends at once.
    m_release = true;
    m_finish = true;
    m_thread.join();
  }
  HWND hwnd() const { return m_window; }
  void SetBrowser(CefRefPtr<CefBrowser> browser) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_browser = browser;
  }
  // Lets the messages through and waits until those posted so far have been handled.
  bool Drain() {
    if (!PostMessageW(m_window, kDrainedMessage, 0, 0)) return false;
    m_release = true;
    return PumpUntil([&] { return m_drained.load(); }, 10000);
  }
  // Destroys the window with the messages posted to it still queued, and waits until it is gone.
  bool EndWithMessagesQueued() {
    m_endNow = true;
    return PumpUntil([&] { return m_ended.load(); }, 10000);
  }

 private:
  static constexpr UINT kDrainedMessage = WM_APP + 7;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HeldWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == kDrainedMessage) self->m_drained = true;
    if (self) {
      CefRefPtr<CefBrowser> browser;
      {
        std::lock_guard<std::mutex> hold(self->m_lock);
        browser = self->m_browser;
      }
      bool handled = false;
      LRESULT result = FilterOpMessage(browser, hwnd, message, wParam, lParam, handled);
      if (handled) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  void Run() {
    HWND window = CreateTestWindow(L"qvcef_test_held_host", 0, WS_POPUP, nullptr, RECT{0, 0, 200, 150}, Proc);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
    m_made = true;
    if (!window) return;
    HandleOnlySentMessagesUntil([&] { return m_release || m_endNow || m_finish; }, 60000);
    if (!m_endNow) PumpUntil([&] { return m_finish.load(); }, 60000);
    DestroyWindow(window);
    m_ended = true;
  }

  std::atomic<HWND> m_window{nullptr};
  std::atomic<bool> m_made{false};
  std::atomic<bool> m_release{false};
  std::atomic<bool> m_drained{false};
  std::atomic<bool> m_finish{false};
  std::atomic<bool> m_endNow{false};
  std::atomic<bool> m_ended{false};
  std::mutex m_lock;
  CefRefPtr<CefBrowser> m_browser;
  std::thread m_thread;
};

// How the operations queued before the window's browser came end: taken by their messages, or with the window.
enum class QueuedEnd { kTaken, kWithTheWindow };

class OperationsBeforeTheBrowserComes : public testing::TestWithParam<QueuedEnd> {};

}  // namespace

// The library opens the record of a windowless host window as it makes the window, and again as the window's
// browser comes: the operations posted in between are still queued when the record is opened again.
TEST_P(OperationsBeforeTheBrowserComes, QueuedWhenTheRecordIsOpenedAgainEachCopyIsFreedOnceOnTheWindowsThread) {
  HeldWindow window;
  ASSERT_TRUE(window.hwnd()) << "the held window could not be made";
  CountedUnknown counted;
  counted.home = GetWindowThreadProcessId(window.hwnd(), nullptr);
  // As the library does for the windowless host window it makes.
  PostedOps::instance().openWindow(window.hwnd());
  int answeredOne = 0;
  for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(window.hwnd(), 0, counted);
  BrowserInTurn browser;
  ASSERT_TRUE(browser.Open(window.hwnd(), WritePage(L"opened_again.html", kPage)));
  if (GetParam() == QueuedEnd::kTaken) {
    window.SetBrowser(browser.created);
    EXPECT_TRUE(window.Drain()) << "the held window did not handle its messages within 10 s";
    window.SetBrowser(nullptr);
    EXPECT_TRUE(browser.Close());
  } else {
    EXPECT_TRUE(browser.Close());
    EXPECT_TRUE(window.EndWithMessagesQueued()) << "the held window did not end within 10 s";
  }
  EXPECT_EQ(answeredOne, kQueued);
  EXPECT_EQ(counted.refs, 1u) << "the copies queued before the browser came are kept or freed twice";
  EXPECT_EQ(counted.releasesAway, 0) << "copies were freed on another thread than the window's";
}

INSTANTIATE_TEST_SUITE_P(EitherEnd, OperationsBeforeTheBrowserComes,
                         testing::Values(QueuedEnd::kTaken, QueuedEnd::kWithTheWindow),
                         [](const testing::TestParamInfo<QueuedEnd>& info) {
                           return std::string(info.param == QueuedEnd::kTaken ? "Taken" : "WithTheWindow");
                         });

// A host's window that the library opened and that went without offering the library its end: the copies it still
// held are freed on the library's main thread, whichever thread finds the window gone.
TEST(OperationsOfAWindowGoneUnseen, EachCopyIsFreedOnTheLibrarysMainThread) {
  CountedUnknown counted;
  counted.home = MainThreadId();
  int answeredOne = 0;
  bool made = false;
  std::thread owner([&] {
    HWND window = CreateTestWindow(L"qvcef_test_unseen_end", 0, WS_POPUP, nullptr, RECT{0, 0, 200, 150});
    made = window != nullptr;
    if (!made) return;
    PostedOps::instance().openWindow(window);
    for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(window, 1, counted);
    // Its queued messages go with it, none of them seen by the library.
    DestroyWindow(window);
  });
  owner.join();
  ASSERT_TRUE(made) << "the host's window could not be made";
  EXPECT_EQ(answeredOne, kQueued);
  // The next window that the library opens, here on CEF's UI thread, finds the first one gone.
  bool nextMade = false;
  cef_testing::RunOnUIAndWait(base::BindOnce(
      [](bool* made) {
        HWND next = CreateTestWindow(L"qvcef_test_unseen_next", 0, WS_POPUP, nullptr, RECT{0, 0, 200, 150});
        *made = next != nullptr;
        if (!next) return;
        PostedOps::instance().openWindow(next);
        PostedOps::instance().closeWindow(next);
        DestroyWindow(next);
      },
      &nextMade));
  ASSERT_TRUE(nextMade) << "the next window could not be made";
  EXPECT_TRUE(PumpUntil([&] { return counted.refs == 1u; }, 10000))
      << counted.refs << " references left 10 s after the window was found gone, where 1 is expected";
  EXPECT_EQ(counted.releasesAway, 0) << "copies were freed on another thread than the library's main thread";
}

// The system may hand a window's handle out anew before the library saw that window go: the record, opened again
// for the new window, keeps the copies of the earlier one, whose messages went with it, and frees them on the new
// window's thread at its end. One window plays both here: its operation messages are dropped unseen, as the system
// drops those of a window it destroys, before its record is opened again.
TEST(OperationsOfAWindowWhoseHandleComesAgain, KeptUntilTheNewWindowEndsAndFreedOnItsThread) {
  CountedUnknown counted;
  counted.home = UiThreadId();
  HWND window = nullptr;
  int answeredOne = 0;
  // Every step runs on CEF's UI thread, the windows' thread.
  auto onUi = [](std::function<void()> step) {
    cef_testing::RunOnUIAndWait(base::BindOnce([](std::function<void()>* run) { (*run)(); }, &step));
  };
  onUi([&] {
    window = CreateTestWindow(L"qvcef_test_handle_again", 0, WS_POPUP, nullptr, RECT{0, 0, 200, 150});
    if (!window) return;
    PostedOps::instance().openWindow(window);
    for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(window, 1, counted);
    MSG message;
    while (PeekMessageW(&message, window, QvCefSdk::g_msgAsyncBrowserOp, QvCefSdk::g_msgAsyncBrowserOp, PM_REMOVE)) {
    }
  });
  ASSERT_TRUE(window) << "the window could not be made";
  // However the test ends, no copy of counted is left behind.
  AtScopeEnd destroy([&] {
    onUi([&] {
      PostedOps::instance().closeWindow(window);
      DestroyWindow(window);
    });
  });
  EXPECT_EQ(answeredOne, kQueued);

  onUi([&] { PostedOps::instance().openWindow(window); });
  EXPECT_TRUE(FlushMainThread()) << "the library's main thread did not run what was posted to it within 5 s";
  EXPECT_EQ(counted.refs, 1u + kQueued) << "the earlier window's copies were not kept for the new one";

  onUi([&] { PostedOps::instance().closeWindow(window); });
  EXPECT_EQ(counted.refs, 1u) << "the earlier window's copies were not freed at the new one's end";
  EXPECT_EQ(counted.releasesAway, 0) << "copies were freed on another thread than the new window's";
}
