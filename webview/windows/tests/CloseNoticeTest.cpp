// close_all as a host ends with it: every browser closes, child web windows and windowless ones alike, and the
// notice comes only once the host has heard each browser's OnBrowserClosed, so that the host may free its sinks
// there; round after round in one process, with the notice window on the library's main thread and on a thread of
// its own that calls close_all itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "HostEventRecorder.h"
#include "QvCefSdk.h"
#include "ScreenCapture.h"
#include "TestPages.h"
#include "TestWindows.h"
#include "WindowsTestHost.h"

namespace {

const char kPage[] = "<html><head><title>closing page</title></head><body>closing page</body></html>";

// The host of one round: its browsers' sinks, freed at the notice (a call that reaches one later is counted), and
// what it had heard by then. The sinks are called on the main thread and CEF's UI thread, the notice on the thread
// of the notice window; owned by the test.
class EndingHost {
 public:
  // A round that ended early leaves no browser that calls a sink of this host once it has gone.
  ~EndingHost() {
    for (auto& sink : m_sinks) CloseWhatOpened(*sink);
  }
  HostEventRecorder& AddSink() {
    m_sinks.push_back(std::make_unique<HostEventRecorder>());
    m_sinks.back()->onRecord = [this](const HostEvent&) {
      if (m_freed) ++m_callsAfterNotice;
    };
    return *m_sinks.back();
  }
  bool WaitForEach(const char* event) {
    for (auto& sink : m_sinks)
      if (!sink->WaitFor(event, 1, 30000)) return false;
    return true;
  }
  int Browsers() const { return static_cast<int>(m_sinks.size()); }

  // close_all with a notice window of the calling thread; answers once the notice has come (or after 15 s) and
  // the window, still there, has had the time to hear a second one.
  void CloseAllAndWait() {
    HWND notice = CreateTestWindow(L"close_notice_test", 0, 0, HWND_MESSAGE, RECT{}, NoticeProc);
    ASSERT_TRUE(notice);
    SetWindowLongPtrW(notice, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    EXPECT_FALSE(QvCefSdk::close_all(notice));
    PumpUntil([this] { return m_notices > 0; }, 15000);
    // Whatever the library still holds, for the window or for the freed sinks on the main thread, comes now.
    PumpFor(300);
    DestroyWindow(notice);
  }
  // The same from a thread of its own, while the library's main thread, the caller's, keeps pumping.
  void CloseAllFromAThreadOfItsOwnAndWait() {
    std::atomic<bool> done{false};
    std::thread closer([&] {
      CloseAllAndWait();
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000)) << "close_all and its notice on the closing thread";
    closer.join();
  }

  int Notices() const { return m_notices; }
  int ClosedAtNotice() const { return m_closedAtNotice; }
  int CallsAfterNotice() const { return m_callsAfterNotice; }

 private:
  static LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<EndingHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (host && message == WM_CLOSE && wParam == 0x110 && lParam == 0) {
      host->HearNotice();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  void HearNotice() {
    if (m_notices++ > 0) return;
    for (auto& sink : m_sinks) m_closedAtNotice += sink->Count("OnBrowserClosed");
    m_freed = true;
  }

  std::vector<std::unique_ptr<HostEventRecorder>> m_sinks;
  std::atomic<bool> m_freed{false};
  std::atomic<int> m_notices{0};
  std::atomic<int> m_closedAtNotice{0};
  std::atomic<int> m_callsAfterNotice{0};
};

}  // namespace

TEST(CloseNotice, ComesAfterEveryBrowserHasClosedRoundAfterRound) {
  const std::wstring url = WritePage(L"close_notice.html", kPage);
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    const bool noticeOnItsOwnThread = round % 2 == 1;
    SCOPED_TRACE(noticeOnItsOwnThread ? "notice window on a thread of its own" : "notice window on the main thread");
    EndingHost host;
    // Each child web window in a top-level window of its own, which closes by default when CEF asks it to.
    std::vector<std::unique_ptr<HostWindow>> frames;
    for (int i = 0; i < 2; ++i) {
      frames.push_back(std::make_unique<HostWindow>(20 + 220 * i, 20, 200, 150));
      HWND child = nullptr;
      QvCefSdk::create_child_web(&child, frames.back()->hwnd(), 0, 0, 200, 150, url.c_str(), &host.AddSink());
      QvCefSdk::create_osr_web(20 + 220 * i, 200, 200, 150, url.c_str(), &host.AddSink());
    }
    ASSERT_TRUE(host.WaitForEach("OnLoadEnd"));

    if (noticeOnItsOwnThread)
      host.CloseAllFromAThreadOfItsOwnAndWait();
    else
      host.CloseAllAndWait();
    ASSERT_EQ(host.Notices(), 1);
    EXPECT_EQ(host.ClosedAtNotice(), host.Browsers()) << "browsers the host had heard closed at the notice";
    EXPECT_EQ(host.CallsAfterNotice(), 0) << "calls on sinks the host had freed at the notice";
  }
}
