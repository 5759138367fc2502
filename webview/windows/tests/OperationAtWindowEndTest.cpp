// Asynchronous operations that meet the end of a library browser window, for each kind of window (windowless,
// child, popup): every copy the library made of their data is freed, whether the operation ran or its window went
// first, and the window's thread keeps the other messages it had, a WM_QUIT among them.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "CountedCall.h"
#include "HostEventRecorder.h"
#include "PumpWait.h"
#include "QvCefSdk.h"
#include "TestPages.h"
#include "WindowsTestHost.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/cef_testing.h"

namespace {

const char kPage[] = "<html><head><title>ending page</title></head><body>ending page</body></html>";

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
  cef_testing::RunOnUIAndWait(base::BindOnce([] {}));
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
  bool Called() const { return m_called; }

 private:
  static constexpr const wchar_t* kSelf = L"test_call_at_destroy";
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CallAtDestroy*>(GetPropW(hwnd, kSelf));
    if (message == WM_DESTROY) {
      PostCountedCall(hwnd, self->m_browserId, self->m_counted);
      self->m_called = true;
    } else if (message == WM_NCDESTROY) {
      RemovePropW(hwnd, kSelf);
    }
    return CallWindowProcW(self->m_previous, hwnd, message, wParam, lParam);
  }

  const int m_browserId;
  CountedUnknown& m_counted;
  WNDPROC m_previous = nullptr;
  std::atomic<bool> m_called{false};
};

class OperationAtWindowEnd : public testing::TestWithParam<WindowKind> {
 protected:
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
    std::atomic<bool> done{false};
    CefPostTask(TID_UI, base::BindOnce(
                            [](const std::function<void()>* run, std::atomic<bool>* ran) {
                              (*run)();
                              *ran = true;
                            },
                            &step, &done));
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 30000)) << "the step on the window's thread did not end";
  }
  // On the window's thread.
  void Close() { GetParam().close(window_, browserId_, host_.hwnd()); }
  // The browser's end, and time for whatever the library still holds to come out.
  void WaitForTheEnd() {
    EXPECT_TRUE(sink_.WaitFor("OnBrowserClosed"));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window_); }, 5000));
    PumpFor(300);
  }

  HostWindow host_{100, 100, 320, 220};
  HostEventRecorder sink_;
  CountedUnknown counted_;
  HWND window_ = nullptr;
  int browserId_ = 0;
};

}  // namespace

TEST_P(OperationAtWindowEnd, QueuedWhileTheirThreadSendsToTheWindowEachCopyIsFreed) {
  Open(L"_queued.html");
  constexpr int kQueued = 200;
  std::atomic<int> answeredOne{0};
  std::atomic<bool> sending{false};
  std::thread caller([&] {
    for (int i = 0; i < kQueued; ++i) answeredOne += PostCountedCall(window_, browserId_, counted_);
    while (IsWindow(window_)) {
      PostCountedCall(window_, browserId_, counted_);
      sending = true;
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored);
    }
  });
  OnWindowThread([&] {
    // The window's thread runs none of the operations before it closes the window, while a message is being sent
    // to it.
    while (!sending) Sleep(1);
    Sleep(50);
    Close();
  });
  caller.join();
  EXPECT_EQ(answeredOne, kQueued);
  WaitForTheEnd();
  EXPECT_EQ(counted_.refs, 1u) << "copies of the operations' data are kept";
}

TEST_P(OperationAtWindowEnd, AskedForAtTheWindowsOwnDestroyItKeepsNoCopy) {
  Open(L"_destroy.html");
  CallAtDestroy host(window_, browserId_, counted_);
  OnWindowThread([&] { Close(); });
  WaitForTheEnd();
  EXPECT_TRUE(host.Called());
  EXPECT_EQ(counted_.refs, 1u) << "a copy of the operation's data is kept";
}

TEST_P(OperationAtWindowEnd, AQuitPostedBeforeTheCloseIsStillThereAfterIt) {
  Open(L"_quit.html");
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
