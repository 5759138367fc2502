// Host windows that go while the browsers of their child web windows are being made: nothing of those browsers
// lives on, and close_all's notice comes afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AtScopeEnd.h"
#include "ChildWebAnnouncement.h"
#include "HostTestHost.h"
#include "ProcessTools.h"
#include "PumpWait.h"
#include "TestFiles.h"
#include "TestText.h"

namespace {

const wchar_t kPlainHostClass[] = L"qvcef_host_test_going_host";
const wchar_t kBrowserWindowClass[] = L"CefBrowserWindow";
const char kPage[] = "<body>going</body>";
// What a test says when none of its tries gave the state it is about; the browsers of those tries were checked.
const char kNeverOutlived[] =
    "in 40 s of tries, the window system never let a browser outlive its window unheard; only the browsers of "
    "those tries were checked";

// A browser is in the library's registry: a navigation to no URL, found by id without a window, answers 1.
bool IsOpen(int id) { return Library().syncOpBrowser(nullptr, id, QvCefSdk::eBrowserOp_navigate, 0) == 1; }

std::string Listed(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
  return text;
}

HWND MakeWindow(const wchar_t* className, DWORD style, HWND parent) {
  HWND hwnd = CreateWindowExW(0, className, L"going host", style, 40, 40, 320, 240, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) ADD_FAILURE() << "a host window could not be made: error " << GetLastError();
  return hwnd;
}

// A reference page open from the start, and what the test's own create_child_web calls left behind. Browser ids
// count up from 1 as browsers are made, and each create_child_web makes at most one: the browsers of the test's
// calls have ids above the reference page's.
class HostGone : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTestWindowClass(kPlainHostClass, DefWindowProcW);
    m_url = WritePage("host_gone.html", kPage);
    ASSERT_TRUE(m_reference.Open(m_url)) << "the reference page did not come within 10 s";
    m_processesBefore = ChildProcesses();
  }
  void TearDown() override {
    // A browser left open may still call its sink at the program's end.
    if (HasFailure())
      for (auto& sink : m_sinks) sink.release();
  }

  // A host's sink, kept until the test's end.
  RecordingSink* NewSink() {
    m_sinks.push_back(std::make_unique<RecordingSink>());
    return m_sinks.back().get();
  }
  HWND CreateChildWeb(HWND host, RecordingSink* sink) {
    HWND web = nullptr;
    ++m_made;
    Library().createChildWeb(&web, host, 0, 0, 300, 200, m_url.c_str(), sink);
    return web;
  }
  // Runs `once` with a new sink until a try answers that its browser outlived its window, for 40 s at most: the
  // window system decides each time whether the browser is still made and whether it hears of its window's end, and
  // a loaded machine may never give the state in that time. Answers that try's sink, or null.
  RecordingSink* TryUntilOutlived(const std::function<bool(RecordingSink* sink)>& once) {
    const ULONGLONG end = GetTickCount64() + 40000;
    while (!HasFailure() && GetTickCount64() < end) {
      RecordingSink* sink = NewSink();
      if (once(sink)) return sink;
    }
    return nullptr;
  }

  // Within 20 s, no browser of the test's create_child_web calls is open and no renderer process started since
  // the set-up runs. Then close_all, with the reference page open, closes it and sends its notice (10 s).
  void ExpectNothingLivesOnAndCloseAllNotices() {
    const int made = m_made;
    std::vector<int> open;
    std::vector<DWORD> renderers;
    EXPECT_TRUE(PumpUntil(
        [&] {
          open.clear();
          for (int id = m_reference.id + 1; id <= m_reference.id + made; ++id)
            if (IsOpen(id)) open.push_back(id);
          renderers.clear();
          for (DWORD process : ChildProcesses())
            if (std::find(m_processesBefore.begin(), m_processesBefore.end(), process) == m_processesBefore.end())
              renderers.push_back(process);
          return open.empty() && renderers.empty();
        },
        20000))
        << "after 20 s, browsers open: " << Listed(open) << "; renderer processes running: " << renderers.size();
    HWND counter = CreateCloseCounter();
    AtScopeEnd end([&] { DestroyWindow(counter); });
    EXPECT_FALSE(Library().closeAll(counter)) << "close_all found no browser, though the reference page is open";
    EXPECT_TRUE(m_reference.sink.WaitFor("closed", 1, 10000)) << "the reference page did not close within 10 s";
    EXPECT_TRUE(PumpUntil([&] { return CloseNoticesOf(counter) > 0; }, 10000)) << "no close_all notice within 10 s";
  }

  // Many hosts, each destroyed after create_child_web has returned, after the pause its index gives (0: at once),
  // without a message handled in between; every third one is a child window of a top-level window, which goes.
  void DestroyHostsAfterCreateChildWeb(int count, DWORD (*pauseOf)(int index)) {
    std::vector<HWND> tops;
    AtScopeEnd end([&] {
      for (HWND top : tops) DestroyWindow(top);
    });
    for (int i = 0; i < count; ++i) {
      HWND top = MakeWindow(kPlainHostClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
      ASSERT_TRUE(top);
      tops.push_back(top);
      HWND host = i % 3 == 2 ? MakeWindow(kPlainHostClass, WS_CHILD | WS_VISIBLE, top) : top;
      ASSERT_TRUE(host);
      CreateChildWeb(host, NewSink());
      Sleep(pauseOf(i));  // the host at its own work, its messages waiting
      DestroyWindow(top);
    }
  }

  HostedPage m_reference;

 private:
  std::wstring m_url;
  int m_made = 0;
  std::vector<DWORD> m_processesBefore;
  std::vector<std::unique_ptr<RecordingSink>> m_sinks;
};

constexpr int kManyHosts = 36;

TEST_F(HostGone, ManyHostsDestroyedAtOnceAfterCreateChildWebLeaveNothing) {
  DestroyHostsAfterCreateChildWeb(kManyHosts, [](int) { return DWORD{0}; });
  ExpectNothingLivesOnAndCloseAllNotices();
}

TEST_F(HostGone, ManyHostsDestroyedAfterPausesFrom0To80MsLeaveNothing) {
  // 37 is prime to 81: the pauses run over 0 to 80 ms in a mixed order.
  DestroyHostsAfterCreateChildWeb(kManyHosts, [](int index) { return static_cast<DWORD>(index * 37 % 81); });
  ExpectNothingLivesOnAndCloseAllNotices();
}

const wchar_t kPreviousProc[] = L"qvcef_host_test_previous_proc";
const wchar_t kSinkOfWindow[] = L"qvcef_host_test_sink";
const wchar_t kBrowserWindowOfWindow[] = L"qvcef_host_test_browser_window";

// The child web window's procedure while it goes as its browser window is made: the window's end, on the main
// thread, waits until the host has heard of the browser on CEF's UI thread, or the browser window went without it
// (10 s at most). The browser window has been sent its WM_DESTROY by then, and the window system does not take it
// from under its browser's creation.
LRESULT CALLBACK EndingAfterTheBrowserCame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProc));
  if (message == WM_NCDESTROY) {
    auto* sink = static_cast<RecordingSink*>(GetPropW(hwnd, kSinkOfWindow));
    const auto browserWindow = static_cast<HWND>(GetPropW(hwnd, kBrowserWindowOfWindow));
    WaitUntil([&] { return sink->Count("aftercreated") > 0 || !IsWindow(browserWindow); }, 10000);
    for (const wchar_t* name : {kPreviousProc, kSinkOfWindow, kBrowserWindowOfWindow}) RemovePropW(hwnd, name);
  }
  return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

// CEF's UI thread makes the browser window in the child web window and tells that window so (WM_PARENTNOTIFY),
// waiting until the library's main thread takes the message. Called on the main thread, which meanwhile handles
// nothing that other threads send, this waits until that window is there, then destroys `doomed`: the browser
// window is sent its WM_DESTROY while it is being made, before the browser is there to hear of it, and goes once
// the browser is there. Answers the browser window, null when none came within 10 s.
HWND DestroyAsTheBrowserWindowIsMade(HWND childWeb, HWND doomed, RecordingSink* sink) {
  SetPropW(childWeb, kSinkOfWindow, sink);
  SetPropW(childWeb, kPreviousProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(childWeb, GWLP_WNDPROC)));
  SetWindowLongPtrW(childWeb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EndingAfterTheBrowserCame));
  HWND browserWindow = nullptr;
  WaitUntil([&] { return (browserWindow = FindWindowExW(childWeb, nullptr, kBrowserWindowClass, nullptr)) != nullptr; },
            10000);
  SetPropW(childWeb, kBrowserWindowOfWindow, browserWindow);
  DestroyWindow(doomed);
  return browserWindow;
}

// Whether the browser was made and outlived its window without hearing of its end: the state these tests are
// about. Whether the browser is still made in a window that goes so, and whether the window's end reaches it
// before or after the browser could hear of it, is a race in the window system (on Wine the browser window's own
// children are sometimes refused then). A browser that hears of it closes within its window's end. Handles only
// what other threads send meanwhile, so the main thread's forward of the browser's creation has not run yet.
bool OutlivedItsWindowUnheard(HWND browserWindow, RecordingSink* sink) {
  HandleOnlySentMessagesUntil([&] { return !IsWindow(browserWindow); }, 10000);
  SinkEvent heard;
  return !IsWindow(browserWindow) && sink->Find("aftercreated", &heard) && IsOpen(heard.browserId);
}

// A host window that keeps the main thread in its child web window's creation (WM_PARENTNOTIFY, before
// create_child_web returns): the host destroys itself, and so the child web window, as the browser window is made,
// and then handles only what other threads send until the browser window has gone. The child web window's creation
// fails after the host heard of the browser on CEF's UI thread, and its object lets go of the library before the
// main thread's forward of the browser's creation can run. Lives on the test's thread; owned by the test.
class HostThatHoldsItsChildWebWindowsCreation {
 public:
  explicit HostThatHoldsItsChildWebWindowsCreation(RecordingSink* sink) : m_sink(sink) {
    RegisterTestWindowClass(kClass, Proc);
    m_hwnd = MakeWindow(kClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
    if (m_hwnd) SetPropW(m_hwnd, kSelf, this);
  }
  ~HostThatHoldsItsChildWebWindowsCreation() { DestroyWindow(m_hwnd); }
  HostThatHoldsItsChildWebWindowsCreation(const HostThatHoldsItsChildWebWindowsCreation&) = delete;
  HostThatHoldsItsChildWebWindowsCreation& operator=(const HostThatHoldsItsChildWebWindowsCreation&) = delete;

  HWND hwnd() const { return m_hwnd; }
  // Whether the browser window was made while the child web window was being made.
  bool browserWindowMade() const { return m_browserWindowMade; }
  // Whether, while the host held the main thread, the browser outlived its window and the host heard of it on
  // CEF's UI thread.
  bool outlivedItsWindow() const { return m_outlived; }

 private:
  static constexpr const wchar_t* kClass = L"qvcef_host_test_holding_host";
  static constexpr const wchar_t* kSelf = L"qvcef_host_test_holding_host";

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<HostThatHoldsItsChildWebWindowsCreation*>(GetPropW(hwnd, kSelf));
    const HWND child = self && !self->m_held ? ChildWebWindowAnnounced(message, wParam, lParam) : nullptr;
    if (child) {
      self->m_held = true;
      const HWND browserWindow = DestroyAsTheBrowserWindowIsMade(child, hwnd, self->m_sink);
      self->m_browserWindowMade = browserWindow != nullptr;
      self->m_outlived = OutlivedItsWindowUnheard(browserWindow, self->m_sink);
    } else if (message == WM_NCDESTROY) {
      RemovePropW(hwnd, kSelf);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  RecordingSink* const m_sink;
  HWND m_hwnd = nullptr;
  bool m_held = false;
  bool m_browserWindowMade = false;
  bool m_outlived = false;
};

// The child web window goes after the host heard of its browser on CEF's UI thread and before the main thread's
// forward of the browser's creation, held there: create_child_web returns no window, the host hears nothing on
// the main thread, and the browser does not live on. A try in which the browser was not made, or heard of its
// window's end, is made again; when none gives the state, the test is skipped once the tries' browsers were checked.
TEST_F(HostGone, AnOwnerThatGoesBetweenTheUiThreadsNoticeAndTheMainThreadsForwardLeavesNothing) {
  RecordingSink* outlived = TryUntilOutlived([&](RecordingSink* sink) {
    HostThatHoldsItsChildWebWindowsCreation host(sink);
    EXPECT_TRUE(host.hwnd());
    EXPECT_EQ(nullptr, CreateChildWeb(host.hwnd(), sink)) << "the child web window went in its creation";
    EXPECT_TRUE(host.browserWindowMade()) << "no browser window was made within 10 s";
    return host.outlivedItsWindow();
  });
  ExpectNothingLivesOnAndCloseAllNotices();
  if (!outlived) GTEST_SKIP() << kNeverOutlived;
  EXPECT_EQ(0, outlived->Count("created")) << "the host heard of the browser on the main thread";
}

// The host, a child window of a top-level window that stays, goes as the browser window is made in its child web
// window: the host hears the browser created and closed, and it does not live on. A try in which the browser was
// not made, or heard of its window's end, is made again; when none gives the state, the test is skipped once the
// tries' browsers were checked.
TEST_F(HostGone, ABrowserWhoseHostIsAChildWindowThatWentLeavesNothing) {
  HWND top = MakeWindow(kPlainHostClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr);
  ASSERT_TRUE(top);
  AtScopeEnd end([&] { DestroyWindow(top); });
  RecordingSink* outlived = TryUntilOutlived([&](RecordingSink* sink) {
    HWND host = MakeWindow(kPlainHostClass, WS_CHILD | WS_VISIBLE, top);
    HWND web = CreateChildWeb(host, sink);
    EXPECT_TRUE(IsWindow(web));
    const HWND browserWindow = DestroyAsTheBrowserWindowIsMade(web, host, sink);
    EXPECT_TRUE(browserWindow) << "no browser window was made within 10 s";
    return OutlivedItsWindowUnheard(browserWindow, sink);
  });
  EXPECT_TRUE(IsWindow(top));
  ExpectNothingLivesOnAndCloseAllNotices();
  if (!outlived) GTEST_SKIP() << kNeverOutlived;
  EXPECT_EQ(1, outlived->Count("created"));
  EXPECT_EQ(1, outlived->Count("closed"));
}

}  // namespace
