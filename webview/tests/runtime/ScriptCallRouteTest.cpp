// The frame through which a page's asynchronous call leaves the renderer, and the line for a call that has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CEF3V8Handler.h"
#include "TestFiles.h"
#include "include/cef_process_message.h"

namespace {

// A renderer-side frame that keeps the names of the messages sent through it. Lives on the test thread; owned by
// references.
class FakeFrame : public CefFrame {
 public:
  // The URL is what GetURL reports; for the calling frame it is the URL that should appear in the
  // log line for a dropped call.
  explicit FakeFrame(const std::string& url) : m_url(url) {}

  bool IsValid() override { return true; }
  void LoadRequest(CefRefPtr<CefRequest>) override {}
  void LoadURL(const CefString&) override {}
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  bool IsMain() override { return false; }
  bool IsFocused() override { return false; }
  CefString GetName() override { return CefString(); }
  int64 GetIdentifier() override { return 0; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return m_url; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  // Only messages bound for the browser process are kept, by name, so each frame's count shows
  // whether the call went out through it.
  void SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
    if (target == PID_BROWSER) sent.push_back(message->GetName().ToString());
  }

  std::vector<std::string> sent;

 private:
  std::string m_url;
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

// A renderer-side browser with the given main and focused frames. Lives on the test thread; owned by references.
class FakeBrowser : public CefBrowser {
 public:
  // Either frame may be null, which models a browser that lacks that frame.
  FakeBrowser(CefRefPtr<CefFrame> main, CefRefPtr<CefFrame> focused) : m_main(main), m_focused(focused) {}

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return true; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  // Identifier 7 is the "browser[7]" in the expected log line.
  int GetIdentifier() override { return 7; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return m_main; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return m_focused; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override { identifiers.clear(); }
  void GetFrameNames(std::vector<CefString>& names) override { names.clear(); }

 private:
  CefRefPtr<CefFrame> m_main;
  CefRefPtr<CefFrame> m_focused;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

}  // namespace

// The main frame carries the call when present, otherwise the focused frame; with neither, nothing
// is sent and one line names the browser and the calling frame's URL; the calling frame never
// sends.
TEST(ScriptCallRoute, TheMainFrameElseTheFocusedFrameElseALineWithTheCallersAddress) {
  // The URL in this text is the caller's, not the menu page held by the main and focused frames.
  const std::string kDropped =
      "TesselCommunicateAsyn not sent: browser[7] has no main or focused frame, frame url:http://127.0.0.2/inner.html";
  struct Case {
    bool main;
    bool focused;
    const char* through;  // "main", "focused" or "" for none
  };
  // The first case has both frames, so it shows that the main frame wins over the focused one.
  const Case cases[] = {{true, true, "main"}, {false, true, "focused"}, {false, false, ""}};
  for (const Case& c : cases) {
    // New frames are made for each case, so every sent list starts empty.
    CefRefPtr<FakeFrame> main = new FakeFrame("http://127.0.0.1/menu.html");
    CefRefPtr<FakeFrame> focused = new FakeFrame("http://127.0.0.1/menu.html");
    CefRefPtr<FakeFrame> caller = new FakeFrame("http://127.0.0.2/inner.html");
    CefRefPtr<CefBrowser> browser = new FakeBrowser(c.main ? main : nullptr, c.focused ? focused : nullptr);
    LogTail log(nullptr);
    SendToBrowserProcess(browser, caller.get(), CefProcessMessage::Create("TesselCommunicateAsyn"));
    const std::string through = c.through;
    EXPECT_EQ(through == "main" ? 1u : 0u, main->sent.size()) << through;
    EXPECT_EQ(through == "focused" ? 1u : 0u, focused->sent.size()) << through;
    EXPECT_TRUE(caller->sent.empty()) << through;
    // The line counts once, and only in the case without frames.
    EXPECT_EQ(through.empty() ? 1 : 0, log.Count(":SendToBrowserProcess] " + kDropped)) << through;
  }
}
