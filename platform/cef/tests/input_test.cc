// Input: mouse and keys reach the page and take their default actions (links, selects); popups from pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/test_support.h"

namespace cef_test {
namespace {

// One page with, from top to bottom, a same-window link, a target=_blank link and a select of
// three options. The kOn points below fall on these lines.
const char kLinkPage[] =
    "<html><head><title>links</title></head><body>"
    "<a href=\"/next\">a long link to the next page</a><br>"
    "<a href=\"/popup\" target=\"_blank\">a link that opens a new window</a><br>"
    "<select><option>first option</option><option>second option</option><option>third</option></select>"
    "</body></html>";

// Points of kLinkPage's layout (view units; the default font's lines are about 20 high, 8 from the edge).
const CefMouseEvent kOnLink(20, 14, 0);
const CefMouseEvent kOnBlankLink(20, 36, 0);
const CefMouseEvent kOnSelect(20, 60, 0);
// Far right of and below all content, so a click there hits only the body.
const CefMouseEvent kOnNothing(700, 500, 0);

// Windowless fixture. The client cancels popups, so a _blank link only asks OnBeforePopup. The log
// is cleared after the first load, so each test sees only its own events.
class WindowlessInput : public testing::Test {
 protected:
  void SetUp() override {
    server_.Route("/links", {200, "text/html", kLinkPage});
    server_.Route("/next", {200, "text/html", "<title>next</title>next page"});
    server_.Route("/popup", {200, "text/html", "<title>popup</title>popup page"});
    client_ = new RecordingClient(true);
    client_->cancel_popups = true;
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), server_.Url("/links"), CefBrowserSettings(), nullptr,
                                              nullptr));
    ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0"));
    browser_ = client_->browser();
    host_ = browser_->GetHost();
    client_->Clear();
  }
  // Only the browser is force-closed here; the server and the client live until the fixture object
  // is destroyed.
  void TearDown() override { host_->CloseBrowser(true); }

  // A press and then a release of the left button at the same point, each with a click count of
  // one.
  void Click(const CefMouseEvent& at) {
    host_->SendMouseClickEvent(at, MBT_LEFT, false, 1);
    host_->SendMouseClickEvent(at, MBT_LEFT, true, 1);
  }

  HttpServer server_;
  CefRefPtr<RecordingClient> client_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefBrowserHost> host_;
};

TEST_F(WindowlessInput, AClickOnALinkNavigatesWithAUserGesture) {
  // The first click on empty space means the page counts two mouse-downs in all. That checks that
  // presses reach the page, not only the one that navigated.
  Click(kOnNothing);
  Click(kOnLink);
  ASSERT_TRUE(client_->WaitFor("OnLoadEnd"));
  EXPECT_EQ(
      client_->Texts("OnBeforeBrowse"),
      (std::vector<std::string>{"OnBeforeBrowse main=1 url=" + server_.Url("/next") + " gesture=1 redirect=0 name="}));
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(), server_.Url("/next"));
  EXPECT_EQ(cef_testing::GetPageMouseDownCount(browser_), 2);
}

// Clicking the _blank link asks OnBeforePopup with the popup URL, an empty name and a user
// gesture.
TEST_F(WindowlessInput, ALinkToANewWindowAsksOnBeforePopup) {
  Click(kOnBlankLink);
  ASSERT_TRUE(client_->WaitFor("OnBeforePopup"));
  EXPECT_EQ(client_->Texts("OnBeforePopup"), (std::vector<std::string>{"OnBeforePopup url=" + server_.Url("/popup") +
                                                                       " name= gesture=1 disposition=3 main=1"}));
  // Gives a popup browser time to appear if the cancel had been ignored, before the browsers are
  // counted.
  Sleep(300);
  EXPECT_EQ(client_->browsers().size(), 1u);  // cancelled: no popup browser
}

TEST_F(WindowlessInput, ASelectOpensAPopupWidgetWhoseChoiceChangesThePage) {
  Click(kOnSelect);
  // The popup's paint means its size and frame are known before they are read below.
  ASSERT_TRUE(client_->WaitFor("OnPaint type=1"));
  std::vector<std::string> popup = client_->Texts("OnPopup");
  ASSERT_EQ(popup.size(), 2u);
  EXPECT_EQ(popup[0], "OnPopupShow show=1");
  // The popup's left edge is at 8, level with the select, which sits 8 from the page edge.
  EXPECT_EQ(popup[1].rfind("OnPopupSize 8,", 0), 0u) << popup[1];
  RecordingClient::Frame frame = client_->popup_frame();
  EXPECT_GE(frame.width, 120);
  EXPECT_GT(frame.height, 40);
  // The popup lies under the select; its second row is the second option.
  int y, h;
  // Reads the popup's top y and its height from the logged size; the width field is skipped.
  sscanf(popup[1].c_str(), "OnPopupSize 8,%d %*dx%d", &y, &h);
  // The select's own box, above the popup, shows the chosen option. The popup's close repaints the view too, so
  // only these pixels tell that the choice changed the page.
  auto select_box = [&](const RecordingClient::Frame& view) {
    std::vector<COLORREF> box;
    for (int row = std::max(0, y - h / 3); row < y; ++row)
      for (int x = 8; x < 8 + frame.width; ++x) box.push_back(PixelAt(view, x, row));
    return box;
  };
  const std::vector<COLORREF> first_chosen = select_box(client_->view_frame());
  // Any CLR_INVALID pixel in the band fails here, with the message that no view frame has arrived
  // yet.
  ASSERT_EQ(std::count(first_chosen.begin(), first_chosen.end(), CLR_INVALID), 0) << "no view frame yet";
  // y + h/2 is the middle of the popup, which is its second of three rows. For example, a popup at
  // y=80 with h=60 is clicked at y=110.
  CefMouseEvent second(20, y + h / 2, 0);
  host_->SendMouseClickEvent(second, MBT_LEFT, false, 1);
  host_->SendMouseClickEvent(second, MBT_LEFT, true, 1);
  // The choice closes the popup; after that, the select's box must repaint with a different
  // option.
  ASSERT_TRUE(client_->WaitFor("OnPopupShow show=0"));
  EXPECT_TRUE(WaitUntil([&] { return select_box(client_->view_frame()) != first_chosen; }));
  // Choosing an option changes only the select, not the document, so no navigation is asked.
  EXPECT_EQ(client_->Count("OnBeforeBrowse"), 0);
}

TEST_F(WindowlessInput, TheCursorFollowsLinks) {
  // The hand over the link and the pointer off it must arrive in that order, as two changes.
  host_->SendMouseMoveEvent(kOnLink, false);
  host_->SendMouseMoveEvent(kOnNothing, false);
  ASSERT_TRUE(client_->WaitFor("OnCursorChange", 2));
  EXPECT_EQ(client_->Texts("OnCursorChange"),
            (std::vector<std::string>{"OnCursorChange type=" + std::to_string(CT_HAND),
                                      "OnCursorChange type=" + std::to_string(CT_POINTER)}));
}

TEST_F(WindowlessInput, KeysGoThroughThePreHandlerThePageAndThenTheKeyHandler) {
  CefKeyEvent f5;
  f5.type = KEYEVENT_RAWKEYDOWN;
  f5.windows_key_code = VK_F5;
  // A raw F5 key-down that nothing consumes goes to OnPreKeyEvent and then OnKeyEvent. The native
  // message handed to the client is rebuilt as WM_KEYDOWN with the key code as wParam.
  host_->SendKeyEvent(f5);
  ASSERT_TRUE(client_->WaitFor("OnKeyEvent"));
  EXPECT_EQ(client_->Texts(),
            (std::vector<std::string>{"OnPreKeyEvent type=0 key=116 msg=1", "OnKeyEvent type=0 key=116 msg=1"}));
  EXPECT_EQ(client_->last_pre_key_msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(client_->last_pre_key_msg.wParam, static_cast<WPARAM>(VK_F5));
  // When the pre-handler consumes the key, the key handler never sees it. The pause gives a stray
  // OnKeyEvent time to show.
  client_->consume_pre_key = true;
  client_->Clear();
  host_->SendKeyEvent(f5);
  ASSERT_TRUE(client_->WaitFor("OnPreKeyEvent"));
  Sleep(300);
  EXPECT_EQ(client_->Count("OnKeyEvent"), 0);
}

TEST_F(WindowlessInput, DraggingALinkAsksStartDraggingAndARefusalCancelsTheClick) {
  host_->SendMouseClickEvent(kOnLink, MBT_LEFT, false, 1);
  // Moving 30 units right and down with the left button held starts a drag from the link.
  CefMouseEvent moved(kOnLink.x + 30, kOnLink.y + 30, EVENTFLAG_LEFT_MOUSE_BUTTON);
  host_->SendMouseMoveEvent(moved, false);
  host_->SendMouseClickEvent(kOnLink, MBT_LEFT, true, 1);
  ASSERT_TRUE(client_->WaitFor("StartDragging"));
  EXPECT_EQ(client_->Texts("StartDragging"), (std::vector<std::string>{"StartDragging url=" + server_.Url("/next")}));
  Sleep(500);
  // After StartDragging has been asked, the release over the link must not lead to a navigation.
  EXPECT_EQ(client_->Count("OnBeforeBrowse"), 0);
}

// Windowed fixture. The browser is a 600x400 child of a host window, and input is posted straight
// to the render widget, so it takes the native message path.
class WindowedInput : public testing::Test {
 protected:
  void SetUp() override {
    server_.Route("/links", {200, "text/html", kLinkPage});
    server_.Route("/next", {200, "text/html", "<title>next</title>next page"});
    server_.Route("/popup", {200, "text/html", "<title>popup</title>popup page"});
    host_window_ = CreateHostWindow();
    client_ = new RecordingClient(false);
    CefWindowInfo info;
    info.SetAsChild(host_window_, CefRect(0, 0, 600, 400));
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), server_.Url("/links"), CefBrowserSettings(), nullptr,
                                              nullptr));
    ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0"));
    browser_ = client_->browser();
    // The render widget is the first child of the first child of the browser's window.
    widget_ = GetWindow(GetWindow(browser_->GetHost()->GetWindowHandle(), GW_CHILD), GW_CHILD);
    client_->Clear();
  }
  // Only the host window is destroyed here; the browser was created as its child.
  void TearDown() override { DestroyOnUI(host_window_); }

  // Packs x and y into lParam the way real mouse messages carry them, and reports the error code
  // if posting fails.
  void Post(UINT message, WPARAM wparam, int x, int y) {
    EXPECT_TRUE(PostMessageW(widget_, message, wparam, MAKELPARAM(x, y))) << "error " << GetLastError();
  }

  HttpServer server_;
  HWND host_window_ = nullptr;
  HWND widget_ = nullptr;
  CefRefPtr<RecordingClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

// A posted press and release over the link navigate with a gesture, and a posted F12 key-down
// reaches the pre-handler with its native message.
TEST_F(WindowedInput, TheRenderWidgetTakesMouseAndKeysWithTheirNativeMessage) {
  Post(WM_LBUTTONDOWN, MK_LBUTTON, kOnLink.x, kOnLink.y);
  Post(WM_LBUTTONUP, 0, kOnLink.x, kOnLink.y);
  ASSERT_TRUE(client_->WaitFor("OnLoadEnd"));
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(), server_.Url("/next"));
  EXPECT_EQ(client_->Count("OnBeforeBrowse main=1 url=" + server_.Url("/next") + " gesture=1"), 1);
  // The exact lParam must reach OnPreKeyEvent unchanged, together with the widget handle and the
  // message id.
  EXPECT_TRUE(PostMessageW(widget_, WM_KEYDOWN, VK_F12, 0x00580001));
  ASSERT_TRUE(client_->WaitFor("OnKeyEvent"));
  EXPECT_EQ(client_->Count("OnPreKeyEvent type=0 key=123 msg=1"), 1);
  EXPECT_EQ(client_->last_pre_key_msg.hwnd, widget_);
  EXPECT_EQ(client_->last_pre_key_msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(client_->last_pre_key_msg.lParam, static_cast<LPARAM>(0x00580001));
}

TEST_F(WindowedInput, ASubclassOfTheRenderWidgetSeesPressesFirst) {
  // These are static because the window procedure is a captureless lambda turned into a plain
  // function pointer, which can reach statics but no captures.
  static std::atomic<int> seen;
  static WNDPROC previous;
  seen = 0;
  // The replacement procedure is installed from the UI thread. It keeps the old one so that every
  // other message is passed on.
  OnUI([&] {
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        widget_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          if (m == WM_LBUTTONDOWN) {
            ++seen;
            return 0;  // consumed: the page never sees it
          }
          return CallWindowProcW(previous, h, m, w, l);
        })));
  });
  int before = cef_testing::GetPageMouseDownCount(browser_);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, kOnNothing.x, kOnNothing.y);
  Post(WM_RBUTTONDOWN, MK_RBUTTON, kOnNothing.x, kOnNothing.y);
  // Only the right press reaches the page, so its mouse-down count grows by exactly one while the
  // subclass counts the left press.
  EXPECT_TRUE(WaitUntil([&] { return cef_testing::GetPageMouseDownCount(browser_) == before + 1; }));
  EXPECT_EQ(seen.load(), 1);
}

TEST_F(WindowedInput, DraggingALinkIntoTheBrowserAsksOnDragEnter) {
  client_->drag_enter_answer = true;  // refused
  Post(WM_LBUTTONDOWN, MK_LBUTTON, kOnLink.x, kOnLink.y);
  Post(WM_MOUSEMOVE, MK_LBUTTON, kOnLink.x + 40, kOnLink.y + 20);
  Post(WM_LBUTTONUP, 0, kOnLink.x, kOnLink.y);
  ASSERT_TRUE(client_->WaitFor("OnDragEnter"));
  EXPECT_EQ(client_->Texts("OnDragEnter"), (std::vector<std::string>{"OnDragEnter url=" + server_.Url("/next")}));
  Sleep(400);
  // After the pause, no navigation may have been asked, although the button was released over the
  // link.
  EXPECT_EQ(client_->Count("OnBeforeBrowse"), 0);
}

TEST_F(WindowedInput, APopupThatGoesAheadIsATopLevelBrowserWindowThatClosesLikeOne) {
  CefRefPtr<RecordingClient> popup_client = new RecordingClient(false);
  // A separate recording client for the popup lets the test wait on the popup's own load and
  // close.
  client_->popup_client = popup_client.get();
  Post(WM_LBUTTONDOWN, MK_LBUTTON, kOnBlankLink.x, kOnBlankLink.y);
  Post(WM_LBUTTONUP, 0, kOnBlankLink.x, kOnBlankLink.y);
  ASSERT_TRUE(popup_client->WaitFor("OnLoadEnd"));
  CefRefPtr<CefBrowser> popup = popup_client->browser();
  EXPECT_TRUE(popup->IsPopup());
  // The popup is the next browser created, so its identifier is one above its opener's.
  EXPECT_EQ(popup->GetIdentifier(), browser_->GetIdentifier() + 1);
  HWND window = popup->GetHost()->GetWindowHandle();
  wchar_t name[32];
  GetClassNameW(window, name, 32);
  EXPECT_STREQ(name, L"CefBrowserWindow");
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(popup->GetHost()->GetOpenerWindowHandle(), browser_->GetHost()->GetWindowHandle());
  EXPECT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));  // the user closes it
  ASSERT_TRUE(popup_client->WaitFor("OnBeforeClose"));
  // Closing by message goes through DoClose exactly once before OnBeforeClose, and then the window
  // itself disappears.
  EXPECT_EQ(popup_client->Count("DoClose"), 1);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window); }));
}

}  // namespace
}  // namespace cef_test
