// The host's other services: developer tools, zoom, cookies, accessibility, IME ranges, the default client.
#include <gtest/gtest.h>

#include "include/cef_cookie.h"
#include "tests/test_support.h"

namespace cef_test {
std::string RunChildForOutput(const std::wstring& arguments);  // tests/process_test.cc
namespace {

// Adds one /page route whose title, Feature page, is the text the accessibility test expects to
// see in the tree.
class HostFeatures : public WindowlessBrowserTest {
 protected:
  void SetUp() override { server_.Route("/page", {200, "text/html", "<title>Feature page</title>features"}); }
};

TEST_F(HostFeatures, DevToolsOpenOneRealTopLevelWindowWithTheGivenName) {
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/page"));
  CefWindowInfo info;
  info.SetAsPopup(nullptr, "dev_tool");
  browser->GetHost()->ShowDevTools(info, nullptr, CefBrowserSettings(), CefPoint());
  // The second, identical request must not open a second window; the size check of one below
  // relies on that.
  browser->GetHost()->ShowDevTools(info, nullptr, CefBrowserSettings(), CefPoint());
  ASSERT_TRUE(WaitUntil([&] { return browser->GetHost()->HasDevTools(); }));
  OnUI([] {});  // the first request made the window: the second has been handled too
  std::vector<cef_testing::DevToolsWindowInfo> windows = cef_testing::GetDevToolsWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title.ToString(), "dev_tool");
  EXPECT_EQ(windows[0].browser_id, browser->GetIdentifier());
  EXPECT_TRUE(IsWindow(windows[0].window));
  // No parent and the overlapped style mean a real top-level window, not a child of the browser.
  EXPECT_EQ(GetParent(windows[0].window), nullptr);
  EXPECT_TRUE(GetWindowLongW(windows[0].window, GWL_STYLE) & WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(PostMessageW(windows[0].window, WM_CLOSE, 0, 0));  // the user closes them
  // Closing the window by message must clear HasDevTools and leave the list of devtools windows
  // empty.
  EXPECT_TRUE(WaitUntil([&] { return !browser->GetHost()->HasDevTools(); }));
  EXPECT_TRUE(cef_testing::GetDevToolsWindows().empty());
}

TEST_F(HostFeatures, ZoomLevelsAreKeptAndRecorded) {
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/page"));
  browser->GetHost()->SetZoomLevel(1.0);
  browser->GetHost()->SetZoomLevel(-2.5);
  // Both calls must be recorded, in order. The wait allows for them arriving after SetZoomLevel
  // has returned, and the current level is the last one set.
  ASSERT_TRUE(WaitUntil([&] { return cef_testing::GetZoomLevelCalls(browser).size() == 2; }));
  EXPECT_EQ(cef_testing::GetZoomLevelCalls(browser), (std::vector<double>{1.0, -2.5}));
  EXPECT_EQ(browser->GetHost()->GetZoomLevel(), -2.5);
}

TEST_F(HostFeatures, CookiesAreSentBackAndFlushedToTheCacheFolder) {
  server_.Route("/set", {200, "text/html", "set", {"Set-Cookie: flavour=ginger; Path=/; Max-Age=3600"}});
  Open(server_.Url("/set"));
  CefRefPtr<CefBrowser> browser = client_->browser();
  // Taking the stop count before the load makes the wait below need one more stop, not the earlier
  // one from /set.
  int stops = client_->Count("OnLoadingStateChange loading=0");
  browser->GetMainFrame()->LoadURL(server_.Url("/page"));
  ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 1));
  // The cookie set by /set with Path=/ comes back on the next request to the same server.
  EXPECT_EQ(server_.Requests().back(), "GET /page HTTP/1.1 Cookie: flavour=ginger");
  int flushes = cef_testing::GetCookieFlushCount();
  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  ASSERT_TRUE(manager);
  // A flush with no callback must still count exactly one flush.
  EXPECT_TRUE(manager->FlushStore(nullptr));
  EXPECT_EQ(cef_testing::GetCookieFlushCount(), flushes + 1);
  std::string content;
  HANDLE file = CreateFileW(cef_testing::GetCookieFilePath().ToWString().c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[4096];
  DWORD got = 0;
  while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  // If the file could not be opened, content stays empty and the next check fails.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  EXPECT_FALSE(content.empty());
  EXPECT_EQ(content.find("ginger"), std::string::npos);  // not on disk in clear
  // A later run of the program reads the cookie back.
  std::string later = RunChildForOutput(L"--scenario=print-cookies");
  // The child's output must list the cookie as its name, a tab and its value.
  EXPECT_NE(later.find("flavour\tginger"), std::string::npos) << later;
}

TEST_F(HostFeatures, AccessibilityTreesComeWhileEnabledAndImeRangesOnComposition) {
  CefRefPtr<CefBrowser> browser = Open("about:blank");
  // Accessibility is enabled before the load, so the page's tree arrives as exactly one
  // notification carrying its title.
  browser->GetHost()->SetAccessibilityState(STATE_ENABLED);
  int stops = client_->Count("OnLoadingStateChange loading=0");
  browser->GetMainFrame()->LoadURL(server_.Url("/page"));
  ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 1));
  EXPECT_EQ(client_->Texts("OnAccessibilityTreeChange"),
            (std::vector<std::string>{"OnAccessibilityTreeChange title=Feature page"}));
  // A two-character composition followed by its cancellation gives two range changes: first with
  // two bounds, then with none.
  browser->GetHost()->ImeSetComposition("ab", {}, CefRange::InvalidRange(), CefRange(0, 2));
  browser->GetHost()->ImeCancelComposition();
  ASSERT_TRUE(client_->WaitFor("OnImeCompositionRangeChanged", 2));
  EXPECT_EQ(
      client_->Texts("OnImeCompositionRangeChanged"),
      (std::vector<std::string>{"OnImeCompositionRangeChanged bounds=2", "OnImeCompositionRangeChanged bounds=0"}));
}

TEST_F(HostFeatures, ABrowserWithoutClientGetsTheDefaultClient) {
  CefRefPtr<RecordingClient> fallback = new RecordingClient(false);
  // The default client is set only around this creation and cleared again before the close, so
  // later tests in the process see none.
  App()->default_client = fallback.get();
  CefWindowInfo info;
  info.SetAsPopup(nullptr, "default client");
  EXPECT_TRUE(cef_testing::CreateBrowserWithDefaultClient(info, server_.Url("/page")));
  EXPECT_TRUE(fallback->WaitFor("OnLoadEnd"));
  App()->default_client = nullptr;
  fallback->browser()->GetHost()->CloseBrowser(true);
  EXPECT_TRUE(fallback->WaitFor("OnBeforeClose"));
}

}  // namespace
}  // namespace cef_test
