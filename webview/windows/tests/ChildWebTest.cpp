// The child web window through create_child_web, as the menu client uses it: host events with the child web
// window's handle, the browser id and the right thread; caption drag; keys; size; popups; closing; a window that
// its parent destroys while it is being created.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildWebAnnouncement.h"
#include "CountedCall.h"
#include "DefaultPopWebWnd.h"
#include "HostEventRecorder.h"
#include "LibMessages.h"
#include "QvCefSdk.h"
#include "ScreenCapture.h"
#include "TestPages.h"
#include "TestWindows.h"
#include "WindowsTestHost.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/cef_testing.h"

namespace {

const char kPlainPage[] = "<html><head><title>child page</title></head><body>child page</body></html>";

class ChildWeb : public testing::Test {
 protected:
  void TearDown() override {
    App().popupSink = nullptr;
    CloseWhatOpened(sink_);
  }

  // Opens the page in a child web window covering the host window and waits for its first load end.
  HWND Open(const std::wstring& url) {
    HWND child = nullptr;
    QvCefSdk::create_child_web(&child, host_.hwnd(), 0, 0, 640, 480, url.c_str(), &sink_);
    EXPECT_TRUE(sink_.WaitFor("OnLoadEnd")) << "the page did not load";
    return child;
  }
  int BrowserId() { return sink_.Last("OnBroserCreated").browserId; }
  HWND RenderWidget(HWND child) {
    HWND browserWnd = FindWindowExW(child, nullptr, L"CefBrowserWindow", nullptr);
    HWND first = browserWnd ? GetWindow(browserWnd, GW_CHILD) : nullptr;
    return first ? GetWindow(first, GW_CHILD) : nullptr;
  }

  HostWindow host_{100, 100, 640, 480};
  HostEventRecorder sink_;
};

LPARAM PointParam(int x, int y) { return (static_cast<LPARAM>(y) << 16) | static_cast<LPARAM>(x); }

}  // namespace

TEST_F(ChildWeb, EveryEventNamesTheChildWindowAndTheBrowserOnItsThread) {
  HWND child = Open(WritePage(L"child_events.html", kPlainPage));
  ASSERT_TRUE(IsWindow(child));
  wchar_t className[64];
  GetClassNameW(child, className, 64);
  EXPECT_STREQ(className, L"qv_cef_sdk_child_web_wnd");
  EXPECT_EQ(GetParent(child), host_.hwnd());
  EXPECT_TRUE(FindWindowExW(child, nullptr, L"CefBrowserWindow", nullptr));
  EXPECT_TRUE(sink_.WaitFor("OnTitleChange"));
  EXPECT_EQ(sink_.Last("OnTitleChange").detail, "child page");

  const int id = BrowserId();
  ASSERT_GT(id, 0);

  // The host destroys its window while the browser lives: the closing calls still name the child web window.
  DestroyWindow(host_.hwnd());
  ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  EXPECT_EQ(sink_.Count("OnBrowserClosing"), 1);
  const size_t total = sink_.Events().size();
  PumpFor(300);
  EXPECT_EQ(sink_.Events().size(), total) << "a call after OnBrowserClosed";
  EXPECT_EQ(sink_.Events().back().name, "OnBrowserClosed");

  const std::vector<HostEvent> events = sink_.Events();
  EXPECT_EQ(events.front().name, "OnAfterCreated");
  for (const HostEvent& event : events) {
    if (event.name == "OnBeforeResourceLoad" || event.name == "OnResourceLoadComplete") continue;
    EXPECT_EQ(event.hwnd, child) << event.name;
    EXPECT_EQ(event.browserId, id) << event.name;
    const bool onUi = event.name == "OnAfterCreated" || event.name == "OnBeforeBrowse" ||
                      event.name == "OnBeforePopup" || event.name == "OnPreKeyEvent";
    EXPECT_EQ(event.threadId, onUi ? UiThreadId() : MainThreadId()) << event.name;
  }
}

TEST_F(ChildWeb, CreatedFromAWorkerThreadTheHandleIsThereOnReturn) {
  HWND child = nullptr;
  std::atomic<HWND> atReturn{nullptr};
  std::atomic<bool> returned{false};
  const std::wstring url = WritePage(L"child_worker.html", kPlainPage);
  std::thread worker([&] {
    QvCefSdk::create_child_web(&child, host_.hwnd(), 0, 0, 320, 240, url.c_str(), &sink_);
    // What the worker holds as the call returns: a handle written later, on the main thread, would not count.
    atReturn = child;
    returned = true;
  });
  // The window is made on this thread, the library's main thread, so it must keep pumping meanwhile.
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }, 10000)) << "create_child_web did not return on the worker";
  worker.join();
  EXPECT_TRUE(IsWindow(atReturn.load())) << "no window when create_child_web returned on the worker";
  EXPECT_EQ(atReturn.load(), child);
  EXPECT_TRUE(sink_.WaitFor("OnLoadEnd"));
}

TEST_F(ChildWeb, WithoutUrlTheWindowAndItsBrowserStillCome) {
  HWND child = nullptr;
  QvCefSdk::create_child_web(&child, host_.hwnd(), 0, 0, 320, 240, nullptr, &sink_);
  EXPECT_TRUE(IsWindow(child));
  EXPECT_TRUE(sink_.WaitFor("OnBroserCreated"));
}

TEST_F(ChildWeb, PressInTheCaptionBandDragsTheHostWindowAndNeverReachesThePage) {
  HWND child = Open(WritePage(L"child_caption.html", kPlainPage));
  ASSERT_NE(QvCefSdk::set_caption_rect(child, 0, 0, -1, 18), 0);
  HWND widget = RenderWidget(child);
  ASSERT_TRUE(widget);
  CefRefPtr<CefBrowser> browser = BrowserOf(BrowserId());
  const int pageDowns = cef_testing::GetPageMouseDownCount(browser);

  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(300, 5));
  SendMessageW(widget, WM_LBUTTONUP, 0, PointParam(300, 5));
  ASSERT_TRUE(PumpUntil([&] { return host_.DragCount() == 1; }, 10000));
  POINT screen = {300, 5};
  ClientToScreen(widget, &screen);
  EXPECT_EQ(host_.LastDragPoint().x, screen.x);
  EXPECT_EQ(host_.LastDragPoint().y, screen.y);
  EXPECT_EQ(cef_testing::GetPageMouseDownCount(browser), pageDowns);
  EXPECT_EQ(sink_.Count("IsCaptionPoint"), 0) << "a press inside the band asks no one";

  // Below the band the host is asked, in the render widget's coordinates, on CEF's UI thread.
  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(300, 40));
  SendMessageW(widget, WM_LBUTTONUP, 0, PointParam(300, 40));
  ASSERT_EQ(sink_.Count("IsCaptionPoint"), 1);
  EXPECT_EQ(sink_.Last("IsCaptionPoint").detail, "300|40");
  EXPECT_EQ(sink_.Last("IsCaptionPoint").hwnd, child);
  EXPECT_EQ(sink_.Last("IsCaptionPoint").threadId, UiThreadId());
  EXPECT_TRUE(PumpUntil([&] { return cef_testing::GetPageMouseDownCount(browser) == pageDowns + 1; }, 10000));
  EXPECT_EQ(host_.DragCount(), 1);

  // A point the host claims drags too.
  sink_.captionPoint = [](const HostEvent&) { return true; };
  SendMessageW(widget, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(300, 60));
  EXPECT_TRUE(PumpUntil([&] { return host_.DragCount() == 2; }, 10000));
  EXPECT_EQ(cef_testing::GetPageMouseDownCount(browser), pageDowns + 1);
}

TEST_F(ChildWeb, EnterAndEscapeAreSwallowed) {
  HWND child = Open(WritePage(L"child_keys.html", kPlainPage));
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    SendMessageW(child, WM_KEYDOWN, key, 1);
    SendMessageW(child, WM_KEYUP, key, 0xC0000001);
  }
  PumpFor(300);
  EXPECT_TRUE(IsWindow(child));
  EXPECT_EQ(sink_.Count("OnBrowserClosing"), 0);
}

TEST_F(ChildWeb, ResizingMovesTheBrowserWindowToTheNewClientArea) {
  HWND child = Open(WritePage(L"child_size.html", kPlainPage));
  HWND browserWnd = FindWindowExW(child, nullptr, L"CefBrowserWindow", nullptr);
  ASSERT_TRUE(browserWnd);
  SetWindowPos(child, nullptr, 10, 20, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rect = {};
  EXPECT_TRUE(PumpUntil(
      [&] {
        GetWindowRect(browserWnd, &rect);
        return rect.right - rect.left == 400 && rect.bottom - rect.top == 300;
      },
      3000));
  POINT origin = {0, 0};
  ClientToScreen(child, &origin);
  EXPECT_EQ(rect.left, origin.x);
  EXPECT_EQ(rect.top, origin.y);
}

TEST_F(ChildWeb, DisplayChangesMakeTheBrowserRereadTheScreenAndRelayoutOnce) {
  HWND child = Open(WritePage(L"child_display.html", kPlainPage));
  CefRefPtr<CefBrowser> browser = BrowserOf(BrowserId());
  ASSERT_TRUE(browser);
  const struct {
    const char* name;
    std::function<void()> tell;
  } cases[] = {
      {"WM_DPICHANGED", [child] { EXPECT_TRUE(PostMessageW(child, WM_DPICHANGED, MAKEWPARAM(144, 144), 0)); }},
      {"notify_screeninfo_changed", [] { QvCefSdk::notify_screeninfo_changed(); }},
  };
  for (const auto& c : cases) {
    const cef_testing::ScreenInfoCalls before = cef_testing::GetScreenInfoCalls(browser);
    c.tell();
    EXPECT_TRUE(
        PumpUntil([&] { return cef_testing::GetScreenInfoCalls(browser).was_resized > before.was_resized; }, 10000))
        << c.name;
    PumpFor(200);
    const cef_testing::ScreenInfoCalls after = cef_testing::GetScreenInfoCalls(browser);
    EXPECT_EQ(after.notify_screen_info_changed, before.notify_screen_info_changed + 1) << c.name;
    EXPECT_EQ(after.was_resized, before.was_resized + 1) << c.name;
  }
}

TEST_F(ChildWeb, PopupTheHostDeclinesIsOpenedByTheLibrary) {
  WritePage(L"child_popup_target.html", "<html><head><title>the popup</title></head><body>popup</body></html>");
  const std::wstring opener =
      WritePage(L"child_popup.html",
                "<html><head><title>opener</title></head><body><script>window.open('child_popup_target.html');</script>"
                "</body></html>");
  HostEventRecorder popupSink;
  PopupSinkForTest popups(popupSink);
  HWND child = Open(opener);
  ASSERT_TRUE(sink_.WaitFor("OnBeforePopup"));
  const HostEvent ask = sink_.Last("OnBeforePopup");
  EXPECT_EQ(ask.hwnd, child);
  EXPECT_EQ(ask.threadId, UiThreadId());
  EXPECT_NE(ask.detail.find("child_popup_target.html"), std::string::npos) << ask.detail;

  ASSERT_TRUE(popupSink.WaitFor("OnTitleChange"));
  HWND top = popupSink.Last("OnBroserCreated").hwnd;
  ASSERT_TRUE(IsWindow(top));
  EXPECT_EQ(GetParent(top), nullptr);
  wchar_t text[64] = {};
  GetWindowTextW(top, text, 64);
  EXPECT_STREQ(text, L"the popup");
  EXPECT_EQ(popupSink.Last("OnTitleChange").hwnd, top);

  SendMessageW(top, WM_CLOSE, 0, 0);
  EXPECT_TRUE(popupSink.WaitFor("OnBrowserClosed"));
  EXPECT_EQ(popupSink.Last("OnBrowserClosed").hwnd, top);
}

namespace {

HWND TopLevelWindowTitled(const wchar_t* title) {
  return FindWindowWhere(nullptr, [title](HWND hwnd) {
    wchar_t text[128] = {};
    GetWindowTextW(hwnd, text, 128);
    return wcscmp(text, title) == 0;
  });
}

}  // namespace

TEST_F(ChildWeb, PopupWithoutPopupSinkStillShowsItsTitleAndCloses) {
  WritePage(L"child_nosink_target.html", "<html><head><title>popup without sink</title></head></html>");
  const std::wstring opener = WritePage(
      L"child_nosink.html", "<html><body><script>window.open('child_nosink_target.html');</script></body></html>");
  App().popupSink = nullptr;
  Open(opener);
  ASSERT_TRUE(sink_.WaitFor("OnBeforePopup"));
  HWND top = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (top = TopLevelWindowTitled(L"popup without sink")) != nullptr; }, 10000));
  EXPECT_TRUE(PostMessageW(top, WM_CLOSE, 0, 0));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(top); }, 10000));
}

TEST_F(ChildWeb, PopupTheHostHandlesOpensNothingAndItsObjectGoesOnTheMainThread) {
  WritePage(L"child_handled_target.html", "<html><head><title>never</title></head><body></body></html>");
  HostEventRecorder popupSink;
  PopupSinkForTest popups(popupSink);
  HANDLE asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  sink_.handlePopup = [asked](const HostEvent&) {
    SetEvent(asked);
    return true;
  };
  Open(WritePage(L"child_handled.html", kPlainPage));
  CefRefPtr<CefBrowser> browser = BrowserOf(BrowserId());
  ASSERT_TRUE(browser) << "no browser to open the popup from";
  browser->GetMainFrame()->ExecuteJavaScript("window.open('child_handled_target.html');", "", 0);

  // This thread, the main thread, does not pump meanwhile: the prepared object must wait for it, since only
  // the main thread detaches the object's client handler.
  ASSERT_EQ(WaitForSingleObject(asked, 10000), WAIT_OBJECT_0);
  CloseHandle(asked);
  size_t prepared = 0;
  cef_testing::RunOnUIAndWait(
      base::BindOnce([](size_t* out) { *out = CDefaultPopWebWnd::PreparedCount(); }, &prepared));
  EXPECT_EQ(prepared, 1u) << "deleted before the main thread detached its handler";

  EXPECT_TRUE(PumpUntil([] { return CDefaultPopWebWnd::PreparedCount() == 0; }, 10000));
  PumpFor(500);
  EXPECT_EQ(popupSink.Events().size(), 0u);
}

TEST_F(ChildWeb, SubFramesAreNamedSubFrame) {
  WritePage(L"child_inner.html", "<html><body>inner</body></html>");
  Open(WritePage(L"child_outer.html",
                 "<html><body>outer<iframe src=\"child_inner.html\" name=\"inner\"></iframe></body></html>"));
  ASSERT_TRUE(sink_.WaitFor("OnLoadEnd", 2));
  bool sawSubFrame = false;
  for (const HostEvent& event : sink_.EventsNamed("OnBeforeBrowse"))
    if (event.detail.find("child_inner.html") != std::string::npos)
      sawSubFrame = event.detail.find("|SubFrame|") != std::string::npos;
  EXPECT_TRUE(sawSubFrame);
}

TEST_F(ChildWeb, AfterItsBrowserClosedTheWindowNoLongerReachesTheObject) {
  HWND child = Open(WritePage(L"child_after.html", kPlainPage));
  const int id = BrowserId();
  // The browser closes while the host keeps its window: its own window goes.
  HWND browserWnd = FindWindowExW(child, nullptr, L"CefBrowserWindow", nullptr);
  ASSERT_TRUE(browserWnd);
  // Posted: destroying it sends messages to the child web window, whose thread must keep pumping.
  ASSERT_TRUE(CefPostTask(TID_UI, base::BindOnce([](HWND hwnd) { DestroyWindow(hwnd); }, browserWnd)));
  ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  // The object's deletion was posted to the pump window as the host heard OnBrowserClosed.
  ASSERT_TRUE(FlushMainThread()) << "the library's main thread did not run what was posted to it within 5 s";
  ASSERT_TRUE(IsWindow(child));
  SetWindowPos(child, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(child, WM_KEYDOWN, VK_ESCAPE, 1);
  SendMessageW(child, QvCefSdk::g_msgScreenInfoChanged, 0, 0);
  EXPECT_EQ(QvCefSdk::sync_op_browser(child, id, QvCefSdk::eBrowserOp_can_go_back, 0), 0);
  EXPECT_EQ(sink_.Count("OnBrowserClosed"), 1);
}

namespace {

// The handles of this process: GetProcessHandleCount answers 0 under Wine, so each handle value is asked.
int OpenHandleCount() {
  int count = 0;
  DWORD flags = 0;
  for (uintptr_t value = 4; value < 0x40000; value += 4)
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  return count;
}

}  // namespace

TEST_F(ChildWeb, BrowsersOpenedAndClosedOneAfterAnotherLeaveNoHandlesBehind) {
  const std::wstring url = WritePage(L"child_handles.html", kPlainPage);
  auto openAndClose = [&url] {
    HWND parent = CreateTestWindow(L"child_handles_parent", 0, WS_POPUP, nullptr, RECT{0, 0, 200, 150});
    ASSERT_TRUE(parent);
    HostEventRecorder sink;
    HWND child = nullptr;
    QvCefSdk::create_child_web(&child, parent, 0, 0, 200, 150, url.c_str(), &sink);
    EXPECT_TRUE(sink.WaitFor("OnLoadEnd"));
    DestroyWindow(parent);
    EXPECT_TRUE(sink.WaitFor("OnBrowserClosed"));
  };
  openAndClose();  // what the first browser sets up for the process stays
  PumpFor(1000);
  const int before = OpenHandleCount();
  constexpr int kBrowsers = 6;
  for (int i = 0; i < kBrowsers; ++i) openAndClose();
  // Renderer processes and their threads end a little after their browsers.
  EXPECT_TRUE(PumpUntil([&] { return OpenHandleCount() < before + kBrowsers / 2; }, 10000))
      << before << " handles before, " << OpenHandleCount() << " after " << kBrowsers << " browsers";
}

namespace {

// A host window that destroys the child web window being made in it as the child announces itself (WM_PARENTNOTIFY
// for WM_CREATE, before CreateWindowEx returns), once `first` has run with the child's handle. Lives on the
// test's thread; owned by the test.
class ParentThatDestroysItsChild {
 public:
  explicit ParentThatDestroysItsChild(std::function<void(HWND child)> first)
      : m_first(std::move(first)),
        m_hwnd(CreateTestWindow(L"child_destroying_parent", 0, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr,
                                RECT{100, 100, 420, 340}, Proc)) {
    if (m_hwnd) SetPropW(m_hwnd, kSelf, this);
  }
  ~ParentThatDestroysItsChild() { DestroyWindow(m_hwnd); }
  ParentThatDestroysItsChild(const ParentThatDestroysItsChild&) = delete;
  ParentThatDestroysItsChild& operator=(const ParentThatDestroysItsChild&) = delete;
  HWND hwnd() const { return m_hwnd; }
  // The child it destroyed; null until then.
  HWND destroyed() const { return m_destroyed; }

 private:
  static constexpr const wchar_t* kSelf = L"test_destroying_parent";
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<ParentThatDestroysItsChild*>(GetPropW(hwnd, kSelf));
    const HWND child = self && !self->m_destroyed ? ChildWebWindowAnnounced(message, wParam, lParam) : nullptr;
    if (child) {
      self->m_destroyed = child;  // first, since `first` may pump and other children announce themselves
      self->m_first(child);
      DestroyWindow(child);
    } else if (message == WM_NCDESTROY) {
      RemovePropW(hwnd, kSelf);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  std::function<void(HWND)> m_first;
  HWND m_hwnd;
  HWND m_destroyed = nullptr;
};

// The events from `from` on, each with its window, browser id and thread, so that a failure tells whether the
// destroyed window or something else reached the sink.
std::string Describe(const std::vector<HostEvent>& events, size_t from, HWND destroyed) {
  std::string text;
  for (size_t i = from; i < events.size(); ++i) {
    const HostEvent& event = events[i];
    char window[64] = {};
    snprintf(window, sizeof window, event.hwnd == destroyed ? "the destroyed window %p" : "window %p",
             static_cast<void*>(event.hwnd));
    text += "\n  " + event.name + " of " + window + ", browser " + std::to_string(event.browserId) + ", thread " +
            std::to_string(event.threadId) + (event.threadId == UiThreadId() ? " (UI)" : "");
  }
  return text;
}

}  // namespace

// create_child_web returns no window, and the host hears nothing of it afterwards, whether the browser was still
// on its way or already there (the parent pumped until it came). A copy of an operation posted to the window in its
// creation is freed with it, a browser made for it closes, and the next child web window works.
TEST(ChildWebDestroyedInItsCreation, NothingOfItReachesTheHostAfterwardsAndTheNextWindowWorks) {
  const std::wstring url = WritePage(L"child_unmade.html", kPlainPage);
  const struct {
    const char* name;
    bool browserFirst;
  } cases[] = {
      {"destroyed with its browser still to come", false},
      {"destroyed once its browser was there", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostEventRecorder sink;
    CountedUnknown counted;
    int posted = 0;
    ParentThatDestroysItsChild parent([&](HWND child) {
      posted = PostCountedCall(child, 0, counted);
      if (c.browserFirst) {
        EXPECT_TRUE(sink.WaitFor("OnBroserCreated")) << "the browser did not come within 10 s";
      }
    });
    ASSERT_TRUE(parent.hwnd()) << "the parent window could not be made";
    HWND child = parent.hwnd();  // anything but null, so that the write shows
    {
      // A browser still to come is made only once the window went: its creation waits behind the hold.
      std::unique_ptr<UiThreadHold> hold = c.browserFirst ? nullptr : std::make_unique<UiThreadHold>();
      QvCefSdk::create_child_web(&child, parent.hwnd(), 0, 0, 320, 240, url.c_str(), &sink);
    }
    const std::vector<HostEvent> heard = sink.Events();
    ASSERT_TRUE(parent.destroyed()) << "the parent never heard of the child's creation";
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(counted.refs, 1u) << "the copy of the operation posted to the window is kept";

    // What the library still had under way for the window comes to its end: no browser that the registry files
    // under the window lives on, whether it came before the window went or its creation was still queued then.
    EXPECT_EQ(sink.Last("OnBroserCreated").browserId != 0, c.browserFirst);
    FlushUiThread();  // the creation that the window posted there,
    FlushUiThread();  // and the engine's own, which that one posts in turn
    EXPECT_TRUE(PumpUntil([&] { return BrowsersFiledUnder(parent.destroyed()) == 0; }, 10000))
        << BrowsersFiledUnder(parent.destroyed()) << " browser(s) made for the window live on after 10 s";
    FlushUiThread();
    EXPECT_TRUE(FlushMainThread());
    const std::vector<HostEvent> after = sink.Events();
    EXPECT_EQ(after.size(), heard.size())
        << "the host heard afterwards:" << Describe(after, heard.size(), parent.destroyed());
    if (!c.browserFirst) {
      EXPECT_EQ(heard.size(), 0u) << "the host heard:" << Describe(heard, 0, parent.destroyed());
    }
  }

  HostWindow host(100, 100, 320, 240);
  HostEventRecorder sink;
  HWND child = nullptr;
  QvCefSdk::create_child_web(&child, host.hwnd(), 0, 0, 320, 240, url.c_str(), &sink);
  EXPECT_TRUE(IsWindow(child));
  EXPECT_TRUE(sink.WaitFor("OnLoadEnd")) << "the next child web window's page did not load";
  CloseWhatOpened(sink);
}
