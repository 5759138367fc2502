// The browser window base and the windowless client without their delegates: CEF gets the answers that keep it
// going, and nothing is called. The closing of a browser window lets go of its client handler. Runs on the
// library's main thread, where a client handler is detached at once.
#include <windows.h>

#include <gtest/gtest.h>

#include "browser_window.h"
#include "client_handler_osr.h"

namespace {

// The smallest concrete browser window: no window of its own; its client handler is the test's to give.
class BareBrowserWindow : public client::BrowserWindow {
 public:
  // The delegate may be null, as in the first test; every decision then falls back to the base
  // class's answer.
  explicit BareBrowserWindow(IBrowserEvent* delegate) : BrowserWindow(delegate, nullptr) {}
  // Lets a test hand the base class a client handler, which OnBrowserClosed then lets go of.
  void SetClientHandler(CefRefPtr<client::ClientHandler> handler) { client_handler_ = handler; }
  // Each override is empty or returns null, so the abstract base can be built without a window or
  // a browser.
  void CreateBrowser(HWND, const CefRect&, const CefBrowserSettings&, CefRefPtr<CefDictionaryValue>,
                     CefRefPtr<CefRequestContext>) override {}
  void PreparePopup(HWND, CefWindowInfo&, CefRefPtr<CefClient>&) override {}
  void ShowPopup(HWND, int, int, size_t, size_t) override {}
  void Show() override {}
  void Hide() override {}
  void SetBounds(int, int, size_t, size_t) override {}
  void SetFocus(bool) override {}
  HWND GetWindowHandle() const override { return nullptr; }
};

// A delegate that says yes to everything, clears the reload flag and counts the closed notifications.
class YesDelegate : public IBrowserEvent {
 public:
  YesDelegate() : IBrowserEvent(nullptr) {}
  // Counts OnBrowserClosed calls so a test can check that the window forwarded the close exactly
  // once.
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override { ++closed; }
  int closed = 0;
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&, const CefString&,
                     CefLifeSpanHandler::WindowOpenDisposition, bool, const CefPopupFeatures&, CefWindowInfo&,
                     CefRefPtr<CefClient>&, CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool*) override {
    return true;
  }
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool, bool) override {
    return true;
  }
  // Clears the flag, so a false reload in Ask shows that the window passed the question on to this
  // delegate.
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, CefRequestHandler::TerminationStatus, bool* reload) override {
    *reload = false;
  }
  bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent&, MSG*, bool*) override { return true; }
  bool IsCaptionPoint(POINT) override { return true; }
  bool OnOsrWindowMessage(CefRefPtr<CefBrowser>, HWND, UINT, WPARAM, LPARAM) override { return true; }
};

// The four answers Ask collects, one for each decision the window may forward.
struct Decisions {
  bool popup;
  bool browse;
  bool reload;
  bool key;
};

// Asks the window each question with null browser, frame and request, so only the window's own
// logic and its delegate decide.
Decisions Ask(client::BrowserWindow& window) {
  CefWindowInfo info;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  CefRefPtr<CefDictionaryValue> extra;
  Decisions answers;
  answers.popup = window.OnBeforePopup(nullptr, nullptr, "http://x/", "", WOD_NEW_POPUP, true, CefPopupFeatures(), info,
                                       client, settings, extra, nullptr);
  answers.browse = window.OnBeforeBrowse(nullptr, nullptr, nullptr, true, false);
  // Starts true so that only a callee that clears the flag can turn it false.
  answers.reload = true;
  window.OnRenderProcessTerminated(nullptr, TS_PROCESS_CRASHED, &answers.reload);
  answers.key = window.OnPreKeyEvent(nullptr, CefKeyEvent(), nullptr, nullptr);
  return answers;
}

}  // namespace

// With no delegate, popups and navigation are not blocked, the reload flag stays as given and key
// events are not consumed.
TEST(BrowserWindow, WithoutDelegateEveryDecisionKeepsCefsDefault) {
  BareBrowserWindow window(nullptr);
  const Decisions answers = Ask(window);
  EXPECT_FALSE(answers.popup);
  EXPECT_FALSE(answers.browse);
  EXPECT_TRUE(answers.reload) << "the reload flag is the delegate's to change";
  EXPECT_FALSE(answers.key);
}

TEST(BrowserWindow, ClosedWithNoBrowserStoredItStillDetachesReleasesAndForwards) {
  YesDelegate delegate;
  BareBrowserWindow window(&delegate);
  CefRefPtr<client::ClientHandler> handler = new client::ClientHandler(&window, false, "");
  window.SetClientHandler(handler);
  // The handler was built with the window, so its question reaches the window and then
  // YesDelegate, which answers true.
  ASSERT_TRUE(handler->OnBeforeBrowse(nullptr, nullptr, nullptr, false, false)) << "the handler asks the window";

  window.OnBrowserClosed(nullptr);
  EXPECT_EQ(delegate.closed, 1);
  // After the close the same question answers false, so the handler no longer reaches the window.
  EXPECT_FALSE(handler->OnBeforeBrowse(nullptr, nullptr, nullptr, false, false)) << "the handler is still attached";
  // Only the test's own reference remains, so the window dropped its reference to the handler.
  EXPECT_TRUE(handler->HasOneRef()) << "the window still holds the handler";
}

// The four decisions follow YesDelegate, but the caption and message questions still answer false
// although the delegate says true. The device scale factor stays 1 after a set.
TEST(BrowserWindow, DecisionsAreTheDelegatesButCaptionAndMessagesNeedASubclass) {
  YesDelegate delegate;
  BareBrowserWindow window(&delegate);
  const Decisions answers = Ask(window);
  EXPECT_TRUE(answers.popup);
  EXPECT_TRUE(answers.browse);
  EXPECT_FALSE(answers.reload);
  EXPECT_TRUE(answers.key);
  EXPECT_FALSE(window.IsCaptionPoint(POINT{1, 1}));
  EXPECT_FALSE(window.OnOsrWindowMessage(nullptr, nullptr, WM_NULL, 0, 0));
  window.SetDeviceScaleFactor(2.0f);
  EXPECT_EQ(window.GetDeviceScaleFactor(), 1.0f);
}

// Built with a null delegate, the handler answers alone. The view keeps its origin and becomes 1 x
// 1, and each geometry or drag question answers false.
TEST(ClientHandlerOsr, WithoutDelegateTheViewIsOneByOneAndCefNeverSetsTheCursor) {
  CefRefPtr<client::ClientHandlerOsr> handler = new client::ClientHandlerOsr(nullptr, nullptr, "");
  CefRect view(3, 4, 0, 0);
  handler->GetViewRect(nullptr, view);
  EXPECT_EQ(view, CefRect(3, 4, 1, 1));
  CefScreenInfo screen;
  EXPECT_FALSE(handler->GetScreenInfo(nullptr, screen));
  int x = 0, y = 0;
  EXPECT_FALSE(handler->GetScreenPoint(nullptr, 1, 1, x, y));
  EXPECT_FALSE(handler->GetRootScreenRect(nullptr, view));
  EXPECT_FALSE(handler->StartDragging(nullptr, nullptr, DRAG_OPERATION_COPY, 0, 0));
  // True tells CEF the cursor change was handled, so CEF does not set the cursor itself.
  EXPECT_TRUE(handler->OnCursorChange(nullptr, LoadCursor(nullptr, IDC_HAND), CT_HAND, CefCursorInfo()));
  // The handler serves as its own render handler.
  EXPECT_EQ(handler->GetRenderHandler().get(), static_cast<CefRenderHandler*>(handler.get()));
}
