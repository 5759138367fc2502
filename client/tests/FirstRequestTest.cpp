// The first request of a page that asks the client in the first line of its script, while the main thread is
// still busy (it runs only what other threads send it, the library's posted browser events wait): the menu page
// of the web control, the notice window's page and the assistant bar's page, each over the real library and the
// real page bridge. Each page's "Init" is taken and has its effect.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "BridgeTestHost.h"
#include "LocalHttpServer.h"
#include "MainWndMessages.h"
#include "MiniOsr.h"
#include "OsrWnd.h"
#include "PumpWait.h"
#include "TestFiles.h"
#include "TestText.h"
#include "WaitBounds.h"

namespace {

const char kFirstRequest[] = "FrameCommand:opt=Init&page=first";
const char kRefused[] = "DoJsPost ignored,browserid:";
// The page asks back when it hears where the bar is docked.
const char kHeardPosition[] = "FrameCommand:opt=heard&info=WndRePosition";

// The notice window with a tap put on its host window as the library makes it, on CEF's UI thread: it counts the
// WM_FC_SETLOADED that reach the window, whichever procedure is in front by then. Lives on the test thread; one
// at a time.
class TappedNotice : public COsrWnd {
 public:
  // The count outlives a notice (the tap is a plain window procedure): each notice starts it afresh, so a repeated
  // run does not see the last one's.
  TappedNotice() { setLoaded = 0; }
  void OnOsrWindowCreated(HWND hostWnd) override {
    COsrWnd::OnOsrWindowCreated(hostWnd);
    s_library = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hostWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Tap)));
  }
  static inline std::atomic<int> setLoaded{0};

 private:
  static LRESULT CALLBACK Tap(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_FC_SETLOADED) ++setLoaded;
    return CallWindowProcW(s_library, hwnd, message, wParam, lParam);
  }
  static inline WNDPROC s_library = nullptr;
};

// One of the client's windows with a browser, opened on the page's address and closed again; test thread.
struct PageWindow {
  const char* name;
  std::function<void(const std::wstring& url)> open;
  std::function<HWND()> hostWindow;  // the window whose closing ends the browser; null before and after
  // Log lines that the page's Init brings while the main thread is still held back.
  std::vector<const char*> whileHeld;
  // Whether the Init has had its effect, asked once the main thread runs again.
  std::function<bool()> initialised;
};

class FirstRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The menu page stays in place only on a trusted host.
    ASSERT_TRUE(SetTrustedNavigationHosts(L"127.0.0.1"));
    HttpReply page;
    page.path = "/first";
    page.body =
        "<html><head><script>QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=Init&page=first');"
        "function JsHandleCallback(text) {"
        "  if (text.indexOf('WndRePosition') >= 0)"
        "    QVTesselAsyn.TesselCommunicateAsyn('FrameCommand', 'opt=heard&info=WndRePosition');"
        "}</script></head><body>first</body></html>";
    page.headers = {"Content-Type: text/html"};
    m_server = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{page});
    m_owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_owner) << "the main window's stand-in";
    // The bridge acts on a page's Init only once it knows a main window.
    Bridge().SetMainWnd(m_owner);
  }
  void TearDown() override {
    Bridge().SetMainWnd(nullptr);
    if (m_owner) DestroyWindow(m_owner);
    RemoveTrustedNavigationHosts();
  }

  std::unique_ptr<LocalHttpServer> m_server;
  HWND m_owner = nullptr;
};

TEST_F(FirstRequest, IsTakenFromEachOfTheClientsPagesBeforeTheMainThreadHearsOfTheBrowserAndHasItsEffect) {
  std::unique_ptr<WebHostWindow> menu;
  TappedNotice notice;
  const PageWindow windows[] = {
      {"menu page",
       [&](const std::wstring& url) {
         menu = std::make_unique<WebHostWindow>(url);
         EXPECT_TRUE(
             menu->Create(nullptr, L"first request", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 40, 40, 400, 300))
             << "the menu page's window";
       },
       [&] { return menu && IsWindow(*menu) ? menu->GetHWND() : nullptr; },
       {},
       // The page's window, in the main window's place, hears that the page is ready.
       [&] { return menu->setLoaded == 1; }},
      {"notice",
       [&](const std::wstring& url) {
         notice.Create(L"notice", url, RECT{0, 0, 330, 300}, m_owner);
       },
       [&] { return notice.GetHostWnd(); },
       {},
       // The notice's own window hears that the page is ready.
       [] { return TappedNotice::setLoaded == 1; }},
      {"assistant bar",
       [&](const std::wstring& url) {
         CMiniOsr::SetServerAddr(Utf8Of(url.c_str()));
         CMiniOsr::Show(false);
       },
       [] { return CMiniOsr::Bar() ? CMiniOsr::Bar()->GetHostWnd() : nullptr; },
       // The bar's own window takes the Init on CEF's UI thread and tells the page where the bar is docked.
       {"CMiniOsr WM_FC_SETLOADED", kHeardPosition},
       [] { return true; }},
  };
  for (const PageWindow& window : windows) {
    SCOPED_TRACE(window.name);
    LogTail log(nullptr);
    window.open(WideOfUtf8(m_server->Url("/first")));
    EXPECT_TRUE(HandleOnlySentMessagesUntil([&] { return log.Count(kFirstRequest) + log.Count(kRefused) > 0; },
                                            kFirstPageLoadMs))
        << "the page did not ask";
    EXPECT_EQ(log.Count(kFirstRequest), 1);
    EXPECT_EQ(log.Count(kRefused), 0);
    for (const char* line : window.whileHeld) {
      EXPECT_TRUE(HandleOnlySentMessagesUntil([&] { return log.Count(line) > 0; }, 10000)) << "no line " << line;
    }
    // The main thread comes to the browser's events at last; closing the window ends the browser.
    ASSERT_TRUE(PumpUntil([&] { return window.hostWindow() != nullptr; }, 10000)) << "the window with the browser";
    EXPECT_TRUE(PumpUntil(window.initialised, 5000)) << "the Init had no effect";
    ASSERT_TRUE(PostMessageW(window.hostWindow(), WM_CLOSE, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return window.hostWindow() == nullptr; }, 10000)) << "the window closed";
  }
}

}  // namespace
