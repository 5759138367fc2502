// Loading: loads that end, fail and abort; redirects; sub-frames; history.
#include <gtest/gtest.h>

#include <winsock2.h>

#include "tests/test_support.h"

namespace cef_test {
namespace {

// Each test starts with a windowless browser on an empty URL and a server with six routes.
// TearDown resets every simulated network condition, so one test's setting does not reach the
// next.
class Loading : public testing::Test {
 protected:
  void SetUp() override {
    server_.Route("/a", {200, "text/html", "<html><head><title>A</title></head><body>page a</body></html>"});
    server_.Route("/b", {200, "text/html", "<html><head><title>B</title></head><body>page b</body></html>"});
    server_.Route("/missing", {404, "text/html", "<html><body>gone</body></html>"});
    server_.Route("/error", {503, "text/html", "<html><body>busy</body></html>"});
    // The /hang response never completes a load by itself. Only the network timeout ends it, and
    // the failure test shortens that timeout to 500 ms.
    server_.Route("/hang", {200, "text/html", "", {}, 0, true});
    server_.Route("/redirect", {302, "text/html", "", {"Location: /b"}});
    client_ = new RecordingClient(true);
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), "", CefBrowserSettings(), nullptr, nullptr));
    EXPECT_TRUE(client_->WaitFor("OnAfterCreated"));
    browser_ = client_->browser();
    // The main frame may appear after OnAfterCreated, so SetUp waits for it before any test loads.
    EXPECT_TRUE(WaitUntil([&] { return browser_->GetMainFrame() != nullptr; }));
  }
  void TearDown() override {
    cef_testing::SetNetworkServiceDown(false);
    cef_testing::SetNetworkStalled(false);
    cef_testing::SetNetworkError(ERR_NONE);
    cef_testing::SetNetworkTimeout(30000);
    browser_->GetHost()->CloseBrowser(true);
  }

  // Loads `url` in the main frame and waits until the browser stops loading.
  void Load(const std::string& url) {
    // Counting the stops already seen makes the wait need a new one. Waiting for any stop would
    // return at once after the first load.
    int stops = client_->Count("OnLoadingStateChange loading=0");
    browser_->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 1)) << url;
  }

  HttpServer server_;
  CefRefPtr<RecordingClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

TEST_F(Loading, HttpErrorAnswersEndTheLoadWithTheirStatus) {
  Load(server_.Url("/missing"));
  Load(server_.Url("/error"));
  EXPECT_EQ(client_->Texts("OnLoadEnd main=1 status="),
            (std::vector<std::string>{"OnLoadEnd main=1 status=404 url=" + server_.Url("/missing") + " name=",
                                      "OnLoadEnd main=1 status=503 url=" + server_.Url("/error") + " name="}));
  // An HTTP error status still ends the load normally: OnLoadEnd carries the status, and
  // OnLoadError is never called.
  EXPECT_EQ(client_->Count("OnLoadError"), 0);
}

TEST_F(Loading, FailuresReportChromiumsErrorCodes) {
  // a port nobody listens on
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET, a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to port 0 of the zeroed address lets the system pick a free port, which getsockname
  // reads back. Closing the socket leaves that port with no listener, so connections to it are
  // refused.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  closesocket(s);
  std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
  std::wstring missing_file = WriteTempFile(L"cef_present.html", "x");
  // cef_present and cef_absent_ are both eleven characters, so the swap gives a path in the same
  // folder that was never written.
  missing_file.replace(missing_file.find(L"cef_present"), 11, L"cef_absent_");

  Load(refused);
  Load(CefString(missing_file).ToString());
  // A 500 ms timeout makes /hang fail as timed out within half a second.
  cef_testing::SetNetworkTimeout(500);
  Load(server_.Url("/hang"));
  std::vector<std::string> errors = client_->Texts("OnLoadError");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "OnLoadError main=1 code=-102 text=ERR_CONNECTION_REFUSED url=" + refused);
  EXPECT_NE(errors[1].find("code=-6 text=ERR_FILE_NOT_FOUND url=file:///"), std::string::npos) << errors[1];
  EXPECT_EQ(errors[2], "OnLoadError main=1 code=-118 text=ERR_CONNECTION_TIMED_OUT url=" + server_.Url("/hang"));
  // None of the three loads commits, so OnLoadStart is never called.
  EXPECT_EQ(client_->Count("OnLoadStart"), 0);  // nothing committed
}

TEST_F(Loading, AnUnknownHostIsNotResolved) {
  // Five seconds bounds the wait for resolving a name under the reserved .invalid domain.
  cef_testing::SetNetworkTimeout(5000);
  Load("http://no-such-host.invalid/");
  EXPECT_EQ(client_->Texts("OnLoadError"),
            (std::vector<std::string>{
                "OnLoadError main=1 code=-105 text=ERR_NAME_NOT_RESOLVED url=http://no-such-host.invalid/"}));
}

TEST_F(Loading, ADownNetworkServiceAbortsTheFirstMainFrameLoad) {
  // With the network service down, the first main-frame load aborts and gets no OnLoadEnd. Once
  // the service is back, the same URL loads with status 200.
  cef_testing::SetNetworkServiceDown(true);
  Load(server_.Url("/a"));
  EXPECT_EQ(client_->Texts("OnLoadError"),
            (std::vector<std::string>{"OnLoadError main=1 code=-3 text=ERR_ABORTED url=" + server_.Url("/a")}));
  EXPECT_EQ(client_->Count("OnLoadEnd"), 0);
  cef_testing::SetNetworkServiceDown(false);
  Load(server_.Url("/a"));
  EXPECT_EQ(client_->Count("OnLoadEnd main=1 status=200"), 1);
}

TEST_F(Loading, CancelledRequestsAndNavigationsAbort) {
  // /a is cancelled at the resource stage and /b at the navigation stage. Load waits only for the
  // stop, so the resource completion is awaited separately.
  client_->cancel_resource_urls = {"/a"};
  client_->cancel_browse_urls = {"/b"};
  Load(server_.Url("/a"));
  EXPECT_TRUE(client_->WaitFor("OnResourceLoadComplete"));
  EXPECT_EQ(client_->Texts("OnResourceLoadComplete"),
            (std::vector<std::string>{"OnResourceLoadComplete url=" + server_.Url("/a") + " status=3 http=0 bytes=0"}));
  browser_->GetMainFrame()->LoadURL(server_.Url("/b"));
  // Two errors in all: the earlier one for /a and now the one for /b.
  ASSERT_TRUE(client_->WaitFor("OnLoadError", 2));
  EXPECT_EQ(client_->Texts("OnLoadError"),
            (std::vector<std::string>{"OnLoadError main=1 code=-3 text=ERR_ABORTED url=" + server_.Url("/a"),
                                      "OnLoadError main=1 code=-3 text=ERR_ABORTED url=" + server_.Url("/b")}));
  EXPECT_EQ(client_->Count("OnLoadStart"), 0);
  EXPECT_EQ(client_->Count("OnBeforeResourceLoad url=" + server_.Url("/b")), 0);  // cancelled before any request
}

TEST_F(Loading, ANewNavigationAbortsThePendingOne) {
  // Stalling the network keeps /a pending, so /b starts while it is still loading.
  cef_testing::SetNetworkStalled(true);
  browser_->GetMainFrame()->LoadURL(server_.Url("/a"));
  ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=1"));
  cef_testing::SetNetworkStalled(false);
  Load(server_.Url("/b"));
  EXPECT_EQ(client_->Texts("OnLoadError"),
            (std::vector<std::string>{"OnLoadError main=1 code=-3 text=ERR_ABORTED url=" + server_.Url("/a")}));
  EXPECT_EQ(client_->Texts("OnLoadEnd"),
            (std::vector<std::string>{"OnLoadEnd main=1 status=200 url=" + server_.Url("/b") + " name="}));
  EXPECT_EQ(client_->Count("OnLoadingStateChange loading=1"), 1);  // one loading period for both
}

TEST_F(Loading, RedirectsAreAnnouncedAndEndAtTheTarget) {
  // The 302 is reported once as a resource redirect and once as a navigation to /b with redirect=1
  // and no gesture. The frame ends on /b with B's title.
  Load(server_.Url("/redirect"));
  EXPECT_EQ(client_->Texts("OnResourceRedirect"),
            (std::vector<std::string>{"OnResourceRedirect from=" + server_.Url("/redirect") +
                                      " to=" + server_.Url("/b") + " status=302"}));
  EXPECT_EQ(client_->Count("OnBeforeBrowse main=1 url=" + server_.Url("/b") + " gesture=0 redirect=1"), 1);
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(), server_.Url("/b"));
  EXPECT_EQ(client_->Count("OnTitleChange title=B"), 1);
}

TEST_F(Loading, UrlsAreCanonicalAndWindowsPathsBecomeFileUrls) {
  std::wstring path = WriteTempFile(L"cef_canonical.html", "<title>file page</title>here");
  Load(CefString(path).ToString());
  std::string url = browser_->GetMainFrame()->GetURL().ToString();
  EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
  EXPECT_EQ(url.find('\\'), std::string::npos) << url;
  EXPECT_EQ(client_->Count("OnLoadEnd main=1 status=200"), 1);
  // An upper-case scheme and a missing path come back as lower case with a trailing slash.
  Load("HTTP://127.0.0.1:" + std::to_string(server_.port()));
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(), "http://127.0.0.1:" + std::to_string(server_.port()) + "/");
}

TEST_F(Loading, SubFramesAreNamedFramesThatLoadBeforeTheirParentEnds) {
  server_.Route("/frames", {200, "text/html",
                            "<html><body>top<iframe src=\"/a\" name=\"left\"></iframe>"
                            "<iframe src=\"/b\" name=\"right\" width=\"100\" height=\"80\"></iframe></body></html>"});
  Load(server_.Url("/frames"));
  // Each iframe navigates as a non-main frame that carries its name attribute.
  EXPECT_EQ(client_->Count("OnBeforeBrowse main=0 url=" + server_.Url("/a") + " gesture=0 redirect=0 name=left"), 1);
  EXPECT_EQ(client_->Count("OnBeforeBrowse main=0 url=" + server_.Url("/b") + " gesture=0 redirect=0 name=right"), 1);
  std::vector<std::string> ends = client_->Texts("OnLoadEnd");
  // Three load ends: one for each sub-frame, then the main frame's, which comes last.
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends.back(), "OnLoadEnd main=1 status=200 url=" + server_.Url("/frames") + " name=");
  // The main frame plus the two iframes.
  EXPECT_EQ(browser_->GetFrameCount(), 3u);
  CefRefPtr<CefFrame> left = browser_->GetFrame("left");
  ASSERT_TRUE(left);
  EXPECT_FALSE(left->IsMain());
  EXPECT_EQ(left->GetURL().ToString(), server_.Url("/a"));
  EXPECT_EQ(left->GetParent()->GetIdentifier(), browser_->GetMainFrame()->GetIdentifier());
  EXPECT_EQ(client_->Count("OnAddressChange"), 1);  // only the main frame's address is reported
  Load(server_.Url("/a"));
  EXPECT_FALSE(left->IsValid());  // the sub-frame went with its parent's document
  EXPECT_EQ(browser_->GetFrameCount(), 1u);
}

TEST_F(Loading, HistoryGoesBackAndForward) {
  Load(server_.Url("/a"));
  EXPECT_FALSE(browser_->CanGoBack());
  Load(server_.Url("/b"));
  EXPECT_TRUE(browser_->CanGoBack());
  EXPECT_FALSE(browser_->CanGoForward());
  // The stops are counted once, and each later wait asks for one more: back, forward, then reload.
  int stops = client_->Count("OnLoadingStateChange loading=0");
  browser_->GoBack();
  ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 1));
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(), server_.Url("/a"));
  EXPECT_FALSE(browser_->CanGoBack());
  EXPECT_TRUE(browser_->CanGoForward());
  // The stop after going back logs the new history state: nothing behind, one entry ahead.
  EXPECT_EQ(client_->Texts("OnLoadingStateChange loading=0").back(), "OnLoadingStateChange loading=0 back=0 forward=1");
  browser_->GoForward();
  ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 2));
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(), server_.Url("/b"));
  browser_->Reload();
  ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 3));
  // The reload starts a new main-frame load of /b and keeps the history, so going back is still
  // possible.
  EXPECT_EQ(client_->Texts("OnLoadStart").back(), "OnLoadStart main=1 url=" + server_.Url("/b") + " transition=8");
  EXPECT_TRUE(browser_->CanGoBack());
}

// Shows a page of its own when a load fails: from inside OnLoadError (on the UI thread) or, without
// page_from_handler, not at all, leaving the test to do it right after. Lives on the UI thread's calls; owned by
// references.
class OwnErrorPageClient : public RecordingClient {
 public:
  OwnErrorPageClient(bool windowless, const std::string& page_from_handler)
      : RecordingClient(windowless), page_from_handler_(page_from_handler) {}
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override {
    RecordingClient::OnLoadError(browser, frame, errorCode, errorText, failedUrl);
    if (page_from_handler_.empty()) return;
    // If there is no main frame at this point, nothing is loaded.
    if (CefRefPtr<CefFrame> main = browser->GetMainFrame()) main->LoadURL(page_from_handler_);
  }

 private:
  const std::string page_from_handler_;
};

// Every http(s) request is refused at once, as by a server address where nothing listens.
class HostErrorPage : public testing::Test {
 protected:
  // Each start page then fails with code -102, which the test below waits for.
  void SetUp() override { cef_testing::SetNetworkError(ERR_CONNECTION_REFUSED); }
  void TearDown() override { cef_testing::SetNetworkError(ERR_NONE); }
};

// The start page of a new browser cannot be reached: its error comes before the renderer is up. The host's own
// page, loaded into the main frame from OnLoadError or right after it, replaces the engine's error page, in
// windowed and windowless browsers alike.
TEST_F(HostErrorPage, ALoadStartedFromOnLoadErrorOrRightAfterItReplacesTheEnginesErrorPage) {
  // A local file with a dark background; that colour, read from the view's pixels, is what shows
  // that the host's page is showing and not the engine's.
  const std::string page = CefString(WriteTempFile(L"cef_own_error.html",
                                                   "<html><body style=\"background-color:#1e2430\">own error page"
                                                   "</body></html>"))
                               .ToString();
  const COLORREF page_colour = RGB(0x1e, 0x24, 0x30);
  struct Case {
    bool windowless;
    bool from_handler;
  };
  // All four combinations: windowed or windowless, and a load from the handler or right after it.
  for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.windowless ? "windowless" : "windowed") +
                 (c.from_handler ? ", from OnLoadError" : ", right after OnLoadError"));
    // An empty page string makes the client only record the error, leaving the load to the test
    // below.
    CefRefPtr<OwnErrorPageClient> client = new OwnErrorPageClient(c.windowless, c.from_handler ? page : "");
    HWND host = c.windowless ? nullptr : CreateHostWindow();
    CefWindowInfo info;
    if (c.windowless)
      info.SetAsWindowless(nullptr);
    else
      info.SetAsChild(host, CefRect(0, 0, 640, 480));
    // Under the refused-connection setting this start URL cannot be reached, so the browser's
    // first load fails.
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), "http://127.0.0.1:8048/tessel_v5/index.html",
                                              CefBrowserSettings(), nullptr, nullptr));
    ASSERT_TRUE(client->WaitFor("OnLoadError main=1 code=-102"));
    CefRefPtr<CefBrowser> browser = client->browser();
    if (!c.from_handler) {
      CefRefPtr<CefFrame> main = browser->GetMainFrame();
      ASSERT_TRUE(main) << "the main frame holds the engine's error page";
      main->LoadURL(page);
    }
    // The end of the file load alone is not enough; the pixel check below confirms that the page
    // is on screen.
    EXPECT_TRUE(client->WaitFor("OnLoadEnd main=1 status=200 url=file:///"));
    EXPECT_TRUE(WaitUntil([&] { return ViewColourAt(client.get(), browser, 300, 300) == page_colour; }))
        << "the engine's error page stays";
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    ASSERT_TRUE(main);
    const std::string url = main->GetURL().ToString();
    // Only the file name is compared, because the temporary folder differs from machine to
    // machine.
    EXPECT_EQ(url.substr(url.rfind('/') + 1), "cef_own_error.html");
    // A windowless browser is closed directly, while a windowed one is made a child of the host
    // window that is destroyed here.
    if (c.windowless)
      browser->GetHost()->CloseBrowser(true);
    else
      DestroyOnUI(host);
    ASSERT_TRUE(client->WaitFor("OnBeforeClose"));
  }
}

}  // namespace
}  // namespace cef_test
