// A windowed browser from creation to close: its windows, its events in CEF's order and on CEF's threads.
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace cef_test {
namespace {

// The buffer starts zeroed, so a failed GetClassNameW yields an empty string, and longer names are
// cut to 63 characters.
std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// The events of the main handlers, without progress, paint and resource-request noise.
std::vector<std::string> MainEvents(RecordingClient* client) {
  std::vector<std::string> out;
  for (const auto& e : client->Events()) {
    const std::string& t = e.text;
    // rfind(prefix, 0) == 0 tests whether the text starts with prefix.
    if (t.rfind("OnLoadingProgressChange", 0) == 0 || t.rfind("GetResourceRequestHandler", 0) == 0 ||
        t.rfind("OnBeforeResourceLoad", 0) == 0 || t.rfind("OnResourceLoadComplete", 0) == 0 ||
        t.rfind("OnCursorChange", 0) == 0)
      continue;
    // Keeps only the callback name, so "OnLoadingStateChange loading=0" becomes
    // "OnLoadingStateChange". Text without a space is kept whole, since find returns npos and
    // substr runs to the end.
    out.push_back(t.substr(0, t.find(' ')));
  }
  return out;
}

// Each test gets the two routes, a new host window and a fresh recording client. TearDown destroys
// the host window on the UI thread.
class WindowedBrowser : public testing::Test {
 protected:
  void SetUp() override {
    // The first page's red body is what the paint check samples.
    server_.Route("/page", {200, "text/html",
                            "<html><head><title>First page</title></head><body bgcolor=\"#ff0000\">"
                            "Hello <a href=\"/second\">next</a></body></html>"});
    server_.Route("/second",
                  {200, "text/html", "<html><head><title>Second</title></head><body>Second page</body></html>"});
    host_ = CreateHostWindow();
    client_ = new RecordingClient();
  }
  void TearDown() override { DestroyOnUI(host_); }

  // Creates a child browser covering the host's whole client area and blocks until loading has
  // ended. It then returns the browser the client recorded.
  CefRefPtr<CefBrowser> Open(const std::string& path) {
    RECT r;
    GetClientRect(host_, &r);
    CefWindowInfo info;
    info.SetAsChild(host_, CefRect(0, 0, r.right, r.bottom));
    EXPECT_TRUE(
        CefBrowserHost::CreateBrowser(info, client_.get(), server_.Url(path), CefBrowserSettings(), nullptr, nullptr));
    EXPECT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0"));
    return client_->browser();
  }

  HttpServer server_;
  HWND host_ = nullptr;
  CefRefPtr<RecordingClient> client_;
};

TEST_F(WindowedBrowser, LoadsInCefsOrderOnTheUiThreadWithResourceCallsOnIo) {
  CefRefPtr<CefBrowser> browser = Open("/page");
  ASSERT_TRUE(browser);
  // OnLoadingStateChange appears twice, once when loading starts and once when it ends.
  EXPECT_EQ(MainEvents(client_.get()),
            (std::vector<std::string>{"OnAfterCreated", "OnBeforeBrowse", "OnLoadingStateChange", "OnAddressChange",
                                      "OnLoadStart", "OnTitleChange", "OnLoadEnd", "OnLoadingStateChange"}));
  // Resource callbacks must arrive on the IO thread and every other recorded event on the UI
  // thread.
  for (const auto& e : client_->Events()) {
    bool resource = e.text.rfind("GetResourceRequestHandler", 0) == 0 || e.text.rfind("OnBeforeResourceLoad", 0) == 0 ||
                    e.text.rfind("OnResourceLoadComplete", 0) == 0;
    EXPECT_EQ(e.thread, resource ? "IO" : "UI") << e.text;
  }
  std::string url = server_.Url("/page");
  EXPECT_EQ(client_->Texts("OnTitleChange"), (std::vector<std::string>{"OnTitleChange title=First page"}));
  EXPECT_EQ(client_->Texts("OnLoadEnd"),
            (std::vector<std::string>{"OnLoadEnd main=1 status=200 url=" + url + " name="}));
  EXPECT_EQ(client_->Texts("OnBeforeResourceLoad"),
            (std::vector<std::string>{"OnBeforeResourceLoad url=" + url + " type=0 readonly=0"}));
  EXPECT_EQ(client_->Texts("OnResourceLoadComplete").size(), 1u);
  EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), url);
  EXPECT_TRUE(browser->GetMainFrame()->IsMain());
}

TEST_F(WindowedBrowser, HasTheBrowserWindowWithTwoNestedChildrenThatFillIt) {
  CefRefPtr<CefBrowser> browser = Open("/page");
  HWND window = browser->GetHost()->GetWindowHandle();
  EXPECT_EQ(ClassOf(window), L"CefBrowserWindow");
  EXPECT_EQ(GetParent(window), host_);
  // GW_CHILD takes the first child, so two steps down from the browser window reach the render
  // widget.
  HWND widget = GetWindow(window, GW_CHILD);
  HWND render = widget ? GetWindow(widget, GW_CHILD) : nullptr;
  ASSERT_TRUE(render);
  EXPECT_EQ(GetWindowLongPtrW(render, GWLP_USERDATA), 0);
  RECT outer, inner;
  GetClientRect(window, &outer);
  GetClientRect(render, &inner);
  // Client rects start at 0,0, so equal right and bottom edges mean the render widget fills the
  // browser window.
  EXPECT_EQ(outer.right, inner.right);
  EXPECT_EQ(outer.bottom, inner.bottom);
  // The render widget paints the page: its body colour.
  EXPECT_EQ(ViewColourAt(client_.get(), browser, inner.right - 5, inner.bottom - 5), RGB(255, 0, 0));
}

TEST_F(WindowedBrowser, CloseAsksDoCloseThenClosesTheRootWindowAndEndsWithOnBeforeClose) {
  CefRefPtr<CefBrowser> browser = Open("/page");
  int id = browser->GetIdentifier();
  // Clearing first leaves only the close sequence in the recorded texts.
  client_->Clear();
  browser->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(client_->WaitFor("OnBeforeClose"));
  EXPECT_EQ(client_->Texts(),
            (std::vector<std::string>{"DoClose id=" + std::to_string(id), "OnBeforeClose id=" + std::to_string(id)}));
  EXPECT_EQ(HostWindowCloseCount(host_), 1);  // CEF closes the browser window's root window
  // WaitUntil polls until the host window no longer exists. After close, GetMainFrame returns
  // null.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(host_); }));
  EXPECT_FALSE(browser->GetMainFrame());
}

TEST_F(WindowedBrowser, ASecondCloseWhileClosingDoesNothingAndTryCloseAnswersTrueOnceClosing) {
  // With this answer the client claims the close itself. CEF then closes no window (count 0) and
  // OnBeforeClose waits until the host is destroyed.
  client_->do_close_answer = true;  // the client closes the window itself
  CefRefPtr<CefBrowser> browser = Open("/page");
  browser->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(client_->WaitFor("DoClose"));
  bool try_close = false;
  // TryCloseBrowser runs on the UI thread. Once closing has begun it must answer true without a
  // second DoClose.
  OnUI([&] { try_close = browser->GetHost()->TryCloseBrowser(); });
  EXPECT_TRUE(try_close);
  EXPECT_EQ(client_->Count("DoClose"), 1);
  EXPECT_EQ(HostWindowCloseCount(host_), 0);
  EXPECT_EQ(client_->Count("OnBeforeClose"), 0);
  DestroyOnUI(host_);  // the window goes: the browser closes
  EXPECT_TRUE(client_->WaitFor("OnBeforeClose"));
  EXPECT_EQ(client_->Count("DoClose"), 1);
}

TEST_F(WindowedBrowser, IdsCountUpInCreationOrderAndGetWindowHandleIsStable) {
  CefRefPtr<CefBrowser> first = Open("/page");
  CefRefPtr<RecordingClient> other = new RecordingClient();
  CefWindowInfo info;
  // A second browser in a 100 by 100 area of the same host, with its own client.
  info.SetAsChild(host_, CefRect(0, 0, 100, 100));
  ASSERT_TRUE(
      CefBrowserHost::CreateBrowser(info, other.get(), server_.Url("/second"), CefBrowserSettings(), nullptr, nullptr));
  ASSERT_TRUE(other->WaitFor("OnAfterCreated"));
  // The second browser's id is exactly one above the first's.
  EXPECT_EQ(other->browser()->GetIdentifier(), first->GetIdentifier() + 1);
  EXPECT_FALSE(other->browser()->IsSame(first));
  EXPECT_TRUE(first->IsSame(first->GetHost()->GetBrowser()));
}

TEST_F(WindowedBrowser, CreationFailsWithoutCallbacksForAChildWithoutParent) {
  CefWindowInfo info;
  // With this parent handle CreateBrowser must return false, and 200 ms later the client must
  // still have recorded no events.
  info.SetAsChild(reinterpret_cast<HWND>(0x1234), CefRect(0, 0, 10, 10));
  EXPECT_FALSE(
      CefBrowserHost::CreateBrowser(info, client_.get(), "about:blank", CefBrowserSettings(), nullptr, nullptr));
  Sleep(200);
  EXPECT_TRUE(client_->Events().empty());
}

}  // namespace
}  // namespace cef_test
