// The library popup window through create_pop_web: placement, owner, visibility and title as the host asked,
// host events with the popup's top window, browser operations and caption drag on that window, popups of its
// page, and closing.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HostEventRecorder.h"
#include "QvCefSdk.h"
#include "ScreenCapture.h"
#include "TestPages.h"
#include "WindowsTestHost.h"

namespace {

// The page title differs from the title asked for, so a test can tell the window text set at
// creation from the one the page sets later.
const char kTitledPage[] = "<html><head><title>popup page</title></head><body>popup page</body></html>";

// Packs x into the low word and y into the high word, as mouse messages carry client points. This
// holds for the small non-negative points used here.
LPARAM PointParam(int x, int y) { return (static_cast<LPARAM>(y) << 16) | static_cast<LPARAM>(x); }

class PopupWeb : public testing::Test {
 protected:
  // Clears the app-wide popup sink, so popups opened after this test are not reported to a
  // recorder that is gone. Then closes the browsers recorded in sink_.
  void TearDown() override {
    App().popupSink = nullptr;
    CloseWhatOpened(sink_);
  }

  // onRecord is set before create_pop_web, so OnAfterCreated reads the window text before the
  // page's title can replace it. The ASSERTs inside mean callers must wrap Open in
  // ASSERT_NO_FATAL_FAILURE to stop on failure. top_ is the window reported with OnBroserCreated.
  void Open(const std::wstring& url, bool visible = true, const wchar_t* title = L"asked title") {
    // The window text before the page can have changed it.
    sink_.onRecord = [this](const HostEvent& event) {
      if (event.name != "OnAfterCreated") return;
      wchar_t text[128] = {};
      GetWindowTextW(event.hwnd, text, 128);
      initialText_ = text;
    };
    QvCefSdk::create_pop_web(owner_.hwnd(), 100, 50, 400, 300, visible, url.c_str(), title, &sink_);
    ASSERT_TRUE(sink_.WaitFor("OnBroserCreated"));
    top_ = sink_.Last("OnBroserCreated").hwnd;
    ASSERT_TRUE(IsWindow(top_));
  }

  HostWindow owner_{0, 0, 50, 50};
  HostEventRecorder sink_;
  HWND top_ = nullptr;
  std::wstring initialText_;
};

}  // namespace

// The popup lands at the screen position and size asked for. It is owned by, but not a child of,
// the window passed in. OnAfterCreated arrives on the UI thread, while the creation, title and
// load events arrive on the main thread, all with top_.
TEST_F(PopupWeb, TopLevelWindowWherePlacedOwnedByTheParent) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"pop_place.html", kTitledPage)));
  RECT rect = {};
  GetWindowRect(top_, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 300);
  EXPECT_EQ(GetWindow(top_, GW_OWNER), owner_.hwnd());
  EXPECT_EQ(GetParent(top_), nullptr);
  EXPECT_TRUE(IsWindowVisible(top_));
  EXPECT_EQ(initialText_, L"asked title");

  ASSERT_TRUE(sink_.WaitFor("OnTitleChange"));
  ASSERT_TRUE(sink_.WaitFor("OnLoadEnd"));
  wchar_t text[64] = {};
  GetWindowTextW(top_, text, 64);
  EXPECT_STREQ(text, L"popup page");
  // Takes the first OnAfterCreated, the one Open's onRecord read the initial text from.
  const HostEvent after = sink_.EventsNamed("OnAfterCreated").front();
  EXPECT_EQ(after.hwnd, top_);
  EXPECT_EQ(after.threadId, UiThreadId());
  for (const char* name : {"OnBroserCreated", "OnTitleChange", "OnLoadEnd"}) {
    EXPECT_EQ(sink_.Last(name).hwnd, top_) << name;
    EXPECT_EQ(sink_.Last(name).threadId, MainThreadId()) << name;
  }
}

// Even when created hidden, the popup's window is reported to the host through OnAfterCreated.
TEST_F(PopupWeb, HiddenWhenAskedAndStillReported) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"pop_hidden.html", kTitledPage), false));
  EXPECT_EQ(sink_.Last("OnAfterCreated").hwnd, top_);
  EXPECT_FALSE(IsWindowVisible(top_));
}

// A null title gives an empty window text until OnTitleChange brings the page's title.
TEST_F(PopupWeb, WithoutTitleTheTextIsEmptyUntilThePageGivesOne) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"pop_untitled.html", kTitledPage), true, nullptr));
  EXPECT_EQ(initialText_, L"");
  ASSERT_TRUE(sink_.WaitFor("OnTitleChange"));
  wchar_t text[64] = {};
  GetWindowTextW(top_, text, 64);
  EXPECT_STREQ(text, L"popup page");
}

// The owner is null here. This thread keeps pumping messages while it waits, so the test requires
// only that the call returns on the worker within 10 s and that the window then exists.
TEST_F(PopupWeb, CalledFromAWorkerThreadTheWindowFollows) {
  const std::wstring url = WritePage(L"pop_worker.html", kTitledPage);
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    QvCefSdk::create_pop_web(nullptr, 100, 50, 300, 200, true, url.c_str(), nullptr, &sink_);
    returned = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }, 10000)) << "create_pop_web returned on the worker";
  worker.join();
  ASSERT_TRUE(sink_.WaitFor("OnBroserCreated"));
  top_ = sink_.Last("OnBroserCreated").hwnd;
  EXPECT_TRUE(IsWindow(top_));
}

// Both operations address the popup by its top window and browser id. A navigate answers 1 and
// brings the next page's title; get_host_hwnd answers top_ itself.
TEST_F(PopupWeb, OperationsSentToTheTopWindowRunThere) {
  const std::wstring next = WritePage(L"pop_next.html", "<html><head><title>next page</title></head></html>");
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"pop_ops.html", kTitledPage)));
  ASSERT_TRUE(sink_.WaitFor("OnLoadEnd"));
  FlushUiThread();
  const int id = sink_.Last("OnBroserCreated").browserId;
  EXPECT_EQ(QvCefSdk::sync_op_browser(top_, id, QvCefSdk::eBrowserOp_navigate, reinterpret_cast<LPARAM>(next.c_str())),
            1);
  EXPECT_TRUE(PumpUntil([&] { return sink_.Last("OnTitleChange").detail == "next page"; }, 10000));
  EXPECT_EQ(QvCefSdk::sync_op_browser(top_, id, QvCefSdk::eBrowserOp_get_host_hwnd, 0),
            reinterpret_cast<LRESULT>(top_));
}

// A 20-high caption band is set at the top. The window that gets the mouse is the first child's
// first child. A press at y 5 starts one drag. A press at y 50 only asks the host IsCaptionPoint
// with "50|50", and after 200 ms the drag count is still 1.
TEST_F(PopupWeb, CaptionRectangleDragsTheTopWindowItself) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"pop_caption.html", kTitledPage)));
  ASSERT_TRUE(sink_.WaitFor("OnLoadEnd"));
  FlushUiThread();
  DragTap tap(top_);
  ASSERT_NE(QvCefSdk::set_caption_rect(top_, 0, 0, -1, 20), 0);
  HWND first = GetWindow(top_, GW_CHILD);
  HWND caption = first ? GetWindow(first, GW_CHILD) : nullptr;
  ASSERT_TRUE(caption);
  SendMessageW(caption, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(50, 5));
  EXPECT_TRUE(PumpUntil([&] { return tap.Drags() == 1; }, 10000));
  SendMessageW(caption, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(50, 50));
  SendMessageW(caption, WM_LBUTTONUP, 0, PointParam(50, 50));
  EXPECT_EQ(sink_.Last("IsCaptionPoint").hwnd, top_);
  EXPECT_EQ(sink_.Last("IsCaptionPoint").detail, "50|50");
  PumpFor(200);
  EXPECT_EQ(tap.Drags(), 1);
}

// PopupSinkForTest sends popups opened by the library to nestedSink. OnBeforePopup is reported to
// the first sink with top_. The nested window takes its page's title, and closing it ends with
// OnBrowserClosed.
TEST_F(PopupWeb, PopupOfItsPageIsOpenedByTheLibraryWhenTheHostDeclines) {
  WritePage(L"pop_nested_target.html", "<html><head><title>nested</title></head></html>");
  HostEventRecorder nestedSink;
  PopupSinkForTest popups(nestedSink);
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(
      L"pop_nested.html", "<html><body><script>window.open('pop_nested_target.html');</script></body></html>")));
  ASSERT_TRUE(sink_.WaitFor("OnBeforePopup"));
  EXPECT_EQ(sink_.Last("OnBeforePopup").hwnd, top_);
  ASSERT_TRUE(nestedSink.WaitFor("OnTitleChange"));
  HWND nested = nestedSink.Last("OnBroserCreated").hwnd;
  wchar_t text[64] = {};
  GetWindowTextW(nested, text, 64);
  EXPECT_STREQ(text, L"nested");
  EXPECT_TRUE(PostMessageW(nested, WM_CLOSE, 0, 0));
  EXPECT_TRUE(nestedSink.WaitFor("OnBrowserClosed"));
}

// A posted WM_CLOSE gives exactly one OnBrowserClosing before OnBrowserClosed, both for top_. The
// window is destroyed afterwards.
TEST_F(PopupWeb, ClosingByTheUserEndsWithOnBrowserClosed) {
  ASSERT_NO_FATAL_FAILURE(Open(WritePage(L"pop_close.html", kTitledPage)));
  ASSERT_TRUE(sink_.WaitFor("OnLoadEnd"));
  EXPECT_TRUE(PostMessageW(top_, WM_CLOSE, 0, 0));
  ASSERT_TRUE(sink_.WaitFor("OnBrowserClosed"));
  EXPECT_EQ(sink_.Count("OnBrowserClosing"), 1);
  EXPECT_EQ(sink_.Last("OnBrowserClosed").hwnd, top_);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(top_); }, 10000));
}
