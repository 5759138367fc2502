// The client handler: threads and order of the notifications, decisions, keys, popups, render-process crashes,
// resource requests, and the handler's life beside its delegate.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "AtScopeEnd.h"
#include "ProcessTools.h"
#include "Scenarios.h"
#include "ChildProcess.h"
#include "PumpWait.h"
#include "QvCefSdk.h"
#include "RuntimeTestHost.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "browser_mgr.h"
#include "testing/cef_testing.h"

using namespace QvCefSdk;

namespace {

// Returns the position of the first event with this name, or -1 when no such event was recorded.
int IndexOf(const std::vector<DelegateEvent>& events, const std::string& name) {
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void PressKey(HWND widget, WPARAM key) {
  // An lParam of 1 is a repeat count of one. For the key-up, 0xC0000001 also sets the
  // previous-state and transition bits that Windows gives a release.
  EXPECT_TRUE(PostMessageW(widget, WM_KEYDOWN, key, 1));
  EXPECT_TRUE(PostMessageW(widget, WM_KEYUP, key, 0xC0000001));
}

// The registry's browser that `mine` picks, empty when there is none: a test finds its own browser so, by its
// window, since browsers of earlier tests may still be closing and a count of the registry would take them in.
CefRefPtr<CefBrowser> RegisteredBrowser(const std::function<bool(CefBrowser& browser)>& mine) {
  for (const auto& entry : browser_mgr::instance().snapshot())
    if (entry->browser && mine(*entry->browser)) return entry->browser;
  return nullptr;
}

// A browser counts as registered while the entry the registry returns for its id holds a browser.
bool IsRegistered(int browserId) { return browser_mgr::instance().findById(browserId)->browser != nullptr; }

// A popup that the page of `opener` opened.
std::function<bool(CefBrowser&)> OpenedBy(CefRefPtr<CefBrowser> opener) {
  // The opener's window is read once. A browser matches when its host reports that window as its
  // opener.
  const HWND openerWindow = opener->GetHost()->GetWindowHandle();
  return [openerWindow](CefBrowser& browser) { return browser.GetHost()->GetOpenerWindowHandle() == openerWindow; };
}

}  // namespace

TEST(ClientHandler, NotificationsReachTheDelegateOnTheMainThreadAndDecisionsOnTheUiThread) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("threads.html", "<head><title>Threads</title></head><body>t</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  ASSERT_TRUE(browser.delegate().WaitFor("title", 1, 5000));
  ASSERT_TRUE(browser.Close());
  std::vector<DelegateEvent> events = browser.delegate().Events();
  for (const DelegateEvent& event : events) {
    // The creation callback, navigation decisions, key pre-filtering, popups and render-process
    // ends are expected on the UI thread. Every other notification is expected on the main thread.
    bool onUiThread = event.name == "aftercreated" || event.name == "beforebrowse" || event.name == "prekey" ||
                      event.name == "beforepopup" || event.name == "terminated";
    if (onUiThread) {
      EXPECT_NE(MainThreadId(), event.threadId) << event.name;
    } else {
      EXPECT_EQ(MainThreadId(), event.threadId) << event.name;
    }
  }
  // The expected order of the browser's life is aftercreated first, then created, loadend and
  // closing, with closed as the very last event.
  EXPECT_EQ(0, IndexOf(events, "aftercreated"));
  EXPECT_LT(IndexOf(events, "aftercreated"), IndexOf(events, "created"));
  EXPECT_LT(IndexOf(events, "created"), IndexOf(events, "loadend"));
  EXPECT_LT(IndexOf(events, "loadend"), IndexOf(events, "closing"));
  EXPECT_EQ(static_cast<int>(events.size()) - 1, IndexOf(events, "closed"));
  // The detail of the first event is the host window handle written as a decimal number.
  EXPECT_EQ(std::to_string(reinterpret_cast<uintptr_t>(browser.window())), events[0].detail)
      << "OnAfterCreated gets the host window set before creation";
  EXPECT_NE(-1, IndexOf(events, "address"));
  EXPECT_NE(-1, IndexOf(events, "loadstart"));
  EXPECT_NE(-1, IndexOf(events, "loading"));
}

TEST(ClientHandler, F5ReloadsAndF12OpensTheDeveloperTools) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("keys.html", "<body>keys</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  LogTail log(nullptr);
  // A full press makes one reload, which is the second load, and logs one reload line.
  PressKey(browser.RenderWidget(), VK_F5);
  EXPECT_TRUE(browser.WaitForLoads(2));
  EXPECT_EQ(1, log.Count("client::ClientHandler::OnKeyEvent] OnKeyEvent VK_F5 Reload"));
  // A lone key-up with no key-down before it must not reload, so loadend stays at 2.
  EXPECT_TRUE(PostMessageW(browser.RenderWidget(), WM_KEYUP, VK_F5, 0xC0000001));
  PumpFor(500);
  EXPECT_EQ(2, browser.delegate().Count("loadend")) << "a key-up does nothing";

  EXPECT_TRUE(TopWindowsTitled(L"dev_tool").empty());
  // The first F12 opens one top window titled dev_tool. The second F12 calls ShowDevTool again,
  // but no second window appears.
  PressKey(browser.RenderWidget(), VK_F12);
  EXPECT_TRUE(PumpUntil([] { return TopWindowsTitled(L"dev_tool").size() == 1; }, 10000));
  PressKey(browser.RenderWidget(), VK_F12);
  EXPECT_TRUE(PumpUntil([&] { return log.Count(":ShowDevTool] call ShowDevTool") == 2; }, 10000));
  PumpFor(500);
  EXPECT_EQ(1u, TopWindowsTitled(L"dev_tool").size()) << "a second request while the tools are open";
  EXPECT_EQ(2, log.Count("OnKeyEvent VK_F12 ShowDevTool"));
  EXPECT_EQ(2, log.Count(":ShowDevTool] call ShowDevTool"));
}

TEST(ClientHandler, KeysTheDelegateConsumesDoNothing) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("consumed.html", "<body>consumed</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  // While the delegate consumes keys, the prekey notification still comes, but F5 makes no second
  // load.
  browser.delegate().consumeKeys = true;
  PressKey(browser.RenderWidget(), VK_F5);
  ASSERT_TRUE(browser.delegate().WaitFor("prekey", 1, 5000));
  PumpFor(500);
  EXPECT_EQ(1, browser.delegate().Count("loadend"));
}

TEST(ClientHandler, RenderProcessCrashReloadsWhenTheDelegateLeavesTheFlag) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("crash.html", "<body>crash</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  // The renderer's process id is kept so the reload can be shown to run in a new process.
  DWORD first = cef_testing::GetRendererProcessId(browser.browser());
  ASSERT_TRUE(cef_testing::CrashRenderer(browser.browser()));
  ASSERT_TRUE(browser.delegate().WaitFor("terminated", 1, 10000));
  EXPECT_TRUE(browser.WaitForLoads(2)) << "reloaded in a new renderer";
  EXPECT_NE(first, cef_testing::GetRendererProcessId(browser.browser()));
  for (const DelegateEvent& event : browser.delegate().Events()) {
    if (event.name == "terminated") {
      // Every terminated notification carries 1 in its detail, meaning the reload flag is set on
      // entry.
      EXPECT_EQ("1", event.detail) << "the flag arrives set";
    }
  }
}

TEST(ClientHandler, RendererEndsWithExitCodeZeroWhenItsBrowserCloses) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("ending.html", "<body>ending</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  // The handle is opened before the browser closes, so the process can still be waited on and its
  // exit code read after it ends.
  HANDLE renderer = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                cef_testing::GetRendererProcessId(browser.browser()));
  ASSERT_TRUE(renderer);
  ASSERT_TRUE(browser.Close());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(renderer, 10000));
  // The preset 1234 stays if GetExitCodeProcess fails, so only a real exit code of 0 passes.
  DWORD code = 1234;
  GetExitCodeProcess(renderer, &code);
  CloseHandle(renderer);
  EXPECT_EQ(0u, code) << "__init_ex returned the renderer's exit code, which the host returned";
}

TEST(ClientHandler, RenderProcessCrashWithTheFlagClearedLeavesTheBrowser) {
  TestBrowser browser;
  ASSERT_TRUE(browser.Open(WritePage("crash2.html", "<body>crash</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  // With the flag cleared, no reload follows the kill and loadend stays at 1.
  browser.delegate().keepReload = false;
  ASSERT_TRUE(cef_testing::KillRenderer(browser.browser()));
  ASSERT_TRUE(browser.delegate().WaitFor("terminated", 1, 10000));
  PumpFor(1000);
  EXPECT_EQ(1, browser.delegate().Count("loadend"));
}

TEST(ClientHandler, PopupThatTheDelegateHandlesMakesNoBrowser) {
  TestBrowser browser;
  browser.delegate().popupHandled = true;
  ASSERT_TRUE(
      browser.Open(WritePage("opener.html", "<body>opener<script>window.open('about:blank');</script></body>")));
  ASSERT_TRUE(browser.delegate().WaitFor("beforepopup", 1, 10000));
  // A popup browser would be made by a task that the UI thread posts as it leaves the decision.
  cef_testing::RunOnUIAndWait(base::BindOnce([] {}));
  cef_testing::RunOnUIAndWait(base::BindOnce([] {}));
  EXPECT_FALSE(RegisteredBrowser(OpenedBy(browser.browser()))) << "a popup browser was made";
  for (const DelegateEvent& event : browser.delegate().Events()) {
    if (event.name == "beforepopup") {
      // The detail is the popup URL followed by a marker that a client object was already set for
      // the popup.
      EXPECT_EQ("about:blank|client", event.detail) << "the popup's client is ready";
    }
  }
}

TEST(ClientHandler, PopupThatNobodyHandlesIsOpenedWithTheLibrarysClient) {
  TestBrowser browser;
  std::wstring target = WritePage("popup-target.html", "<head><title>Popup page</title></head><body>p</body>");
  std::string script = "window.open('" + std::string(target.begin(), target.end()) + "');";
  ASSERT_TRUE(browser.Open(WritePage("opener2.html", "<body>opener<script>" + script + "</script></body>")));
  CefRefPtr<CefBrowser> popup;
  // The popup is found by its opener, not by counting browsers. The assignment inside the lambda
  // keeps it for the lines below.
  ASSERT_TRUE(PumpUntil([&] { return (popup = RegisteredBrowser(OpenedBy(browser.browser()))) != nullptr; }, 10000))
      << "no popup browser within 10 s";
  HWND popupWnd = popup->GetHost()->GetWindowHandle();
  EXPECT_TRUE(PumpUntil(
      [&] {
        wchar_t text[64] = {};
        GetWindowTextW(popupWnd, text, 64);
        return std::wstring(text) == L"Popup page";
      },
      10000))
      << "the popup's window object shows the title as the window text";
  const int popupId = popup->GetIdentifier();
  // The popup is closed through the registry with force, and the test waits until its id has left
  // the registry.
  browser_mgr::instance().closeBrowsers(popupId, true);
  EXPECT_TRUE(PumpUntil([&] { return !IsRegistered(popupId); }, 10000)) << "the popup did not close within 10 s";
}

TEST(ClientHandler, DefaultClientShowsTheTitleAsTheWindowText) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  // However the test ends, the browser goes with its parent.
  AtScopeEnd destroyParent([&] { DestroyWindow(parent); });
  CefWindowInfo info;
  info.SetAsChild(parent, CefRect(0, 0, 300, 200));
  std::wstring url = WritePage("plain.html", "<head><title>Plain title</title></head><body>plain</body>");
  // The UI thread makes the browser window inside a window of this thread, so this thread must keep pumping.
  std::atomic<bool> made{false};
  // CreateBrowserWithDefaultClient runs on a worker while the main thread pumps. The flag is
  // atomic because both threads touch it.
  std::thread maker([&] { made = cef_testing::CreateBrowserWithDefaultClient(info, url); });
  EXPECT_TRUE(PumpUntil([&] { return made.load(); }, 10000)) << "the browser was made on the worker";
  maker.join();
  ASSERT_TRUE(made);
  CefRefPtr<CefBrowser> plain;
  ASSERT_TRUE(PumpUntil(
      [&] {
        // The browser is found by the parent of its window, because only this test made a browser
        // under that window.
        plain = RegisteredBrowser(
            [parent](CefBrowser& browser) { return GetParent(browser.GetHost()->GetWindowHandle()) == parent; });
        return plain != nullptr;
      },
      10000));
  const int id = plain->GetIdentifier();
  HWND own = plain->GetHost()->GetWindowHandle();
  EXPECT_TRUE(PumpUntil(
      [&] {
        wchar_t text[64] = {};
        GetWindowTextW(own, text, 64);
        return std::wstring(text) == L"Plain title";
      },
      10000));
  // Destroying the parent takes the browser with it, which the wait on the registry confirms.
  DestroyWindow(parent);
  EXPECT_TRUE(PumpUntil([&] { return !IsRegistered(id); }, 10000));
}

TEST(ClientHandler, NavigationTheDelegateCancelsDoesNotLoad) {
  TestBrowser browser;
  std::wstring next = WritePage("cancelled.html", "<body>cancelled</body>");
  ASSERT_TRUE(browser.Open(WritePage("navigator.html", "<body>nav</body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  browser.delegate().cancelNavigation = true;
  browser.browser()->GetMainFrame()->LoadURL(next);
  // There are two beforebrowse decisions, one for the first page and one for the cancelled page.
  // Since loadend stays at 1, the cancel took effect.
  ASSERT_TRUE(browser.delegate().WaitFor("beforebrowse", 2, 5000));
  PumpFor(500);
  EXPECT_EQ(1, browser.delegate().Count("loadend"));
}

TEST(ClientHandler, ResourceRequestsReachTheHostSinkOnTheIoThread) {
  RecordingSink sink;
  // The sink cancels any request whose detail names blocked.js. The log line for that cancel is
  // checked at the end.
  sink.cancelResource = [](const std::string& detail) { return detail.find("blocked.js") != std::string::npos; };
  TestBrowser browser(&sink);
  LogTail log(nullptr);
  ASSERT_TRUE(browser.Open(WritePage("resources.html", "<body>res<script src='blocked.js'></script></body>")));
  ASSERT_TRUE(browser.WaitForLoads(1));
  ASSERT_TRUE(sink.WaitFor("resourcecomplete", 1, 5000));
  DWORD uiThread = 0;
  for (const DelegateEvent& event : browser.delegate().Events()) {
    // The UI thread is taken from the thread of aftercreated, so the resource calls can be shown
    // to come on a third thread.
    if (event.name == "aftercreated") uiThread = event.threadId;
  }
  bool sawPage = false;
  for (const SinkEvent& event : sink.Events()) {
    if (event.name != "beforeresource") continue;
    EXPECT_NE(MainThreadId(), event.threadId);
    EXPECT_NE(uiThread, event.threadId);
    EXPECT_EQ(browser.browser()->GetIdentifier(), event.browserId);
    // A detail reads url|method|flag. The flag is 1 for the page's own request here and 0 for the
    // frameless request in a later test.
    if (event.detail.find("resources.html|GET|1") != std::string::npos) sawPage = true;
  }
  EXPECT_TRUE(sawPage);
  // Exactly one cancel is logged, the one for blocked.js, and the counted sink line appears once.
  EXPECT_TRUE(PumpUntil([&] { return log.Count("OnBeforeResourceLoad cancel url:") == 1; }, 5000));
  EXPECT_EQ(1, log.Count("IBrowserEvent::OnBeforeResourceLoad]"));
}

namespace {

// A delegate of a handler without a browser, for calls the test makes itself.
struct DetachedPair {
  // Members are built in declaration order, so the sink exists before the delegate that reports to
  // it, and the delegate exists before the handler that holds it. The delegate then learns its
  // handler.
  DetachedPair() : delegate(&sink), handler(new client::ClientHandler(&delegate, false, "")) {
    delegate.SetHandler(handler);
  }
  RecordingSink sink;
  RecordingDelegate delegate;
  CefRefPtr<client::ClientHandler> handler;
};

// A host sink whose resource decision blocks until released, or for 10 s at most.
struct BlockingSink : RecordingSink {
  bool OnBeforeResourceLoad(int browserId, bool isMainFrame, const wchar_t* frameName, const wchar_t* frameUrl,
                            const wchar_t* method, int resourceType, const wchar_t* requestUrl) override {
    // Setting entered tells the test the call has begun. The wait then holds the calling thread
    // until released is set or 10 s pass, and returned marks the end. Returning false lets the
    // resource load.
    entered = true;
    releasedInTime = WaitUntil([&] { return released.load(); }, 10000);
    returned = true;
    return false;
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  std::atomic<bool> releasedInTime{false};
  std::atomic<bool> returned{false};
};

}  // namespace

TEST(ClientHandler, NotificationsPostedBeforeTheDetachButRunAfterItReachNobody) {
  DetachedPair pair;
  // Joining the worker ensures the notification was posted before the detach. It runs only during
  // the pumping that follows, and it must reach no one.
  std::thread worker([&] { pair.handler->ForwardTitleChange(nullptr, L"late"); });
  worker.join();
  pair.handler->DetachDelegate();
  PumpFor(200);
  EXPECT_EQ(0, pair.delegate.Count("title"));
}

TEST(ClientHandler, PostedNotificationsKeepTheirHandlerAlive) {
  auto pair = std::make_unique<DetachedPair>();
  std::thread worker([&] { pair->handler->ForwardTitleChange(nullptr, L"kept"); });
  worker.join();
  // Both the delegate's reference to the handler and the test's reference are dropped before the
  // posted task runs. The title still arrives, so the handler outlived both references.
  pair->delegate.SetHandler(nullptr);
  pair->handler = nullptr;
  ASSERT_TRUE(pair->delegate.WaitFor("title", 1, 2000));
  EXPECT_EQ("kept", pair->delegate.Events().back().detail);
}

// The IO thread may be inside the delegate while the main thread detaches it: the detach waits for the call.
TEST(ClientHandler, DetachWaitsForACallOnAnotherThread) {
  BlockingSink sink;
  RecordingDelegate delegate(&sink);
  CefRefPtr<client::ClientHandler> handler = new client::ClientHandler(&delegate, false, "");
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL("http://example.invalid/");
  // This thread stands in for the IO thread: its call enters the blocking sink and stays there
  // until released.
  std::thread io([&] { handler->OnBeforeResourceLoad(nullptr, nullptr, request, nullptr); });
  // However the test ends, the call is let go and its thread joined.
  AtScopeEnd joinIo([&] {
    // After the join below the thread is no longer joinable, so after a normal run this cleanup
    // does nothing.
    if (!io.joinable()) return;
    sink.released = true;
    io.join();
  });
  ASSERT_TRUE(PumpUntil([&] { return sink.entered.load(); }, 10000)) << "the IO call did not begin within 10 s";
  // The release comes 300 ms later from another thread, so a detach that waits for the call finds
  // returned set when it comes back.
  std::thread releaser([&] {
    Sleep(300);
    sink.released = true;
  });
  handler->DetachDelegate();
  EXPECT_TRUE(sink.returned) << "the detach returned while the delegate was still in use";
  io.join();
  releaser.join();
  EXPECT_TRUE(sink.releasedInTime) << "the blocked resource decision waited 10 s for its release";
  // After the detach the handler decides without a delegate and lets the request continue.
  EXPECT_EQ(RV_CONTINUE, handler->OnBeforeResourceLoad(nullptr, nullptr, request, nullptr));
}

// Records, on CEF's UI thread, when its browser came and when it went.
class LifeRecordingHandler : public client::ClientHandler {
 public:
  explicit LifeRecordingHandler(IBrowserEvent* delegate) : ClientHandler(delegate, false, "") {}
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    // The made field is stored before the base call, and created is set only after it, so a thread
    // that sees created also sees made. Likewise closed is set only after the base close handling.
    made = browser;
    ClientHandler::OnAfterCreated(browser);
    created = true;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    ClientHandler::OnBeforeClose(browser);
    closed = true;
  }
  CefRefPtr<CefBrowser> made;  // written before `created`
  std::atomic<bool> created{false};
  std::atomic<bool> closed{false};
};

// The owner went while its browser was on its way, as a window destroyed in its creation does: nobody else would
// close that browser, so the handler does, and the delegate hears nothing of it.
TEST(ClientHandler, ABrowserThatComesAfterTheDetachIsClosed) {
  RecordingSink sink;
  RecordingDelegate delegate(&sink);
  CefRefPtr<LifeRecordingHandler> handler = new LifeRecordingHandler(&delegate);
  HWND parent = CreateWindowExW(0, L"STATIC", L"orphan host", WS_OVERLAPPED, 0, 0, 320, 240, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(parent) << "the host window could not be made: error " << GetLastError();
  AtScopeEnd end([&] {
    // If the handler did not close the browser, the cleanup closes it by force and waits for it
    // before the parent is destroyed.
    if (handler->created && !handler->closed) {
      handler->made->GetHost()->CloseBrowser(true);
      PumpUntil([&] { return handler->closed.load(); }, 10000);
    }
    DestroyWindow(parent);
  });
  handler->SetHostWindow(parent);
  delegate.SetHandler(handler.get());
  // The delegate is detached before any browser exists, which is the case of an owner gone while
  // its browser was being made.
  handler->DetachDelegate();
  CefWindowInfo info;
  info.SetAsChild(parent, CefRect(0, 0, 320, 240));
  CefBrowserHost::CreateBrowser(info, handler, "about:blank", CefBrowserSettings(), nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return handler->created.load(); }, 10000)) << "no browser came within 10 s";
  EXPECT_TRUE(PumpUntil([&] { return handler->closed.load(); }, 10000))
      << "the browser that came after the detach lives on after 10 s";
  // The message after << is evaluated only when the check fails, so front() is read only when the
  // list is not empty.
  EXPECT_TRUE(delegate.Events().empty()) << "the delegate heard " << delegate.Events().front().name;
}

TEST(ClientHandler, ResourceDecisionWithoutBrowserOrFrame) {
  DetachedPair pair;
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL("http://example.invalid/x");
  request->SetMethod("POST");
  // With no browser and no frame, the sink gets -1 as the browser id and 0 as the last field of
  // the detail.
  pair.handler->OnBeforeResourceLoad(nullptr, nullptr, request, nullptr);
  SinkEvent event;
  ASSERT_TRUE(pair.sink.Find("beforeresource", &event));
  EXPECT_EQ(-1, event.browserId);
  EXPECT_EQ("http://example.invalid/x|POST|0", event.detail);
}

// Each scenario runs from a folder of its own, so that it reads only its own log lines.
TEST(Watchdog, AnAbortedFirstLoadArmsItAndItReloadsEveryBrowser) {
  // Each scenario runs in a child process, and an exit code of 0 means it passed.
  EXPECT_EQ(0, RunScenarioChild("watchdog-fires", MakeScratchFolder(L"qvcef-watchdog")));
}

TEST(Watchdog, ALoadEndCancelsItForGood) {
  EXPECT_EQ(0, RunScenarioChild("watchdog-cancelled", MakeScratchFolder(L"qvcef-watchdog")));
}

TEST(Watchdog, SubFrameAbortsDoNotArmIt) {
  EXPECT_EQ(0, RunScenarioChild("subframe-abort", MakeScratchFolder(L"qvcef-watchdog")));
}

TEST(Watchdog, NcnetMarkerSwitchesItOff) {
  // The scenario's folder holds a .ncnet marker file, which switches the watchdog off.
  std::wstring folder = MakeFolderWithMarker(L".ncnet");
  EXPECT_EQ(0, RunScenarioChild("ncnet", folder));
}
