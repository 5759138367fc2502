// What a person sees and does: the test skin (ZIPRES 201, skin/Main.xml) drawn on the screen, read back with
// GetDC(NULL) + BitBlt, and driven with real mouse input.
#include <gtest/gtest.h>

#include "KitTestSupport.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace kittest;

namespace {

// Far from where other programs' windows usually appear.
constexpr int kX = 1300;
constexpr int kY = 500;

constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00,
                kMagenta = 0xFF00FF, kBlack = 0x000000;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<SkinWindow>(L"Main.xml", kit::UILIB_ZIPRESOURCE, MAKEINTRESOURCE(201));
    ASSERT_NE(window->Create(nullptr, _T("screen"), WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kX, kY, 10, 10), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->Notified(DUI_MSGTYPE_WINDOWINIT); }));
    // Its first paint on the screen: the root frame and the band, which no hovering changes.
    ASSERT_TRUE(PumpUntil([&] {
      return !::GetUpdateRect(*window, nullptr, FALSE) && At(5, 5) == kBlue && At(20, 140) == kYellow;
    })) << "drawn";
  }
  void TearDown() override {
    if (window && ::IsWindow(*window)) ::DestroyWindow(*window);
  }
  DWORD At(int x, int y) { return ScreenPixel(kX + x, kY + y); }

  std::unique_ptr<SkinWindow> window;
};

// Records the order in which a click reaches a delegate and the window's notifier.
struct ClickRecorder {
  bool OnClick(kit::TNotifyUI* msg, WPARAM, LPARAM) {
    calls.push_back(L"delegate:" + std::wstring(msg->sType.GetData()));
    return true;
  }
  std::vector<std::wstring> calls;
};

}  // namespace

TEST_F(ScreenTest, ControlsAreDrawnWhereTheLayoutPutsThem) {
  RECT rc{};
  ::GetWindowRect(*window, &rc);
  EXPECT_EQ(rc, (RECT{kX, kY, kX + 300, kY + 200})) << "the skin's size";
  struct Probe {
    const char* what;
    int x, y;
    DWORD rgb;
  };
  const Probe probes[] = {
      {"root frame", 5, 5, kBlue},
      {"bar", 150, 30, kGreen},
      {"title background", 105, 45, kWhite},
      {"button, normal", 270, 30, kRed},
      {"button padding", 270, 47, kGreen},
      {"band border", 11, 131, kBlack},
      {"band", 20, 140, kYellow},
      {"box, opaque half", 135, 160, kMagenta},
      {"box, clear half", 165, 160, kYellow},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), p.rgb) << p.what << " at " << p.x << "," << p.y;
  // Half-transparent white over the blue root.
  DWORD gap = At(20, 100);
  EXPECT_NEAR(static_cast<int>(gap >> 16), 0x80, 2);
  EXPECT_NEAR(static_cast<int>((gap >> 8) & 0xFF), 0x80, 2);
  EXPECT_EQ(gap & 0xFF, 0xFFu);
}

TEST_F(ScreenTest, LabelTextIsDrawnInTheSkinsFont) {
  const kit::TFontInfo* font = window->Manager().GetFontInfo(1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->sFontName, _T("微软雅黑"));
  EXPECT_TRUE(font->bBold);
  EXPECT_GE(font->tm.tmHeight, 20);
  // The font drawn for "微软雅黑" has the Chinese glyphs of the title.
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font->hFont);
  WORD glyphs[2] = {};
  ASSERT_EQ(::GetGlyphIndicesW(dc, L"标题", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 2u);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  EXPECT_NE(glyphs[0], 0xFFFF);
  EXPECT_NE(glyphs[1], 0xFFFF);
  // Black text on the white title, left in the label after its 4-pixel text padding.
  RECT title{kX + 10, kY + 10, kX + 110, kY + 50};
  EXPECT_GT(CountScreenPixels(title, kBlack), 20);
  EXPECT_EQ(CountScreenPixels(RECT{kX + 10, kY + 10, kX + 14, kY + 50}, kBlack), 0) << "text padding";
  EXPECT_EQ(CountScreenPixels(RECT{kX + 70, kY + 10, kX + 110, kY + 50}, kBlack), 0) << "two glyphs of 20 pixels";
}

TEST_F(ScreenTest, ButtonShowsHotAndPushedAndAClickReachesItsDelegateFirst) {
  auto* button = static_cast<kit::CButtonUI*>(window->Find(_T("btn"))->GetInterface(DUI_CTR_BUTTON));
  ASSERT_NE(button, nullptr);
  ClickRecorder recorder;
  button->OnNotify += kit::MakeDelegate(&recorder, &ClickRecorder::OnClick, DUI_MSGTYPE_CLICK);
  window->notifications.clear();

  MouseMove(kX + 270, kY + 30);
  ASSERT_TRUE(PumpUntil([&] { return At(270, 30) == kGreen; })) << "hot";
  MouseDown();
  ASSERT_TRUE(PumpUntil([&] { return At(270, 30) == kBlue; })) << "pushed";
  EXPECT_TRUE(recorder.calls.empty()) << "a press alone does not click";
  MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return At(270, 30) == kGreen; })) << "hot again after the click";
  EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"delegate:click"});
  EXPECT_EQ(window->notifications, std::vector<std::wstring>{DUI_MSGTYPE_CLICK}) << "then the window's notifier";

  MouseMove(kX + 150, kY + 100);
  ASSERT_TRUE(PumpUntil([&] { return At(270, 30) == kRed; })) << "normal once the mouse has left";

  // Pressed over the button, released elsewhere: no click. The button stays down until the release, whatever fails.
  MouseMove(kX + 270, kY + 30);
  EXPECT_TRUE(PumpUntil([&] { return At(270, 30) == kGreen; })) << "hot before the press";
  MouseDown();
  EXPECT_TRUE(PumpUntil([&] { return At(270, 30) == kBlue; })) << "the press was taken";
  MouseMove(kX + 150, kY + 100);
  EXPECT_TRUE(PumpUntil([&] { return At(270, 30) == kRed; })) << "dragged off: no longer pushed";
  MouseUp();
  // A later press, input queued after that release, shows once the release and any click of it were handled.
  MouseMove(kX + 270, kY + 30);
  MouseDown();
  EXPECT_TRUE(PumpUntil([&] { return At(270, 30) == kBlue; })) << "the later press was taken";
  EXPECT_EQ(recorder.calls.size(), 1u) << "no click from the release elsewhere";
  MouseUp();
  EXPECT_TRUE(PumpUntil([&] { return recorder.calls.size() == 2; })) << "the later press and release click";
  MouseMove(kX + 150, kY + 100);
  EXPECT_TRUE(PumpUntil([&] { return At(270, 30) == kRed; })) << "normal again for the next test";
}

TEST_F(ScreenTest, CaptionAreaDragsTheWindowButNotOverTheButton) {
  auto hitTest = [&](int x, int y) { return window->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(kX + x, kY + y)); };
  EXPECT_EQ(hitTest(150, 20), HTCAPTION) << "bar";
  EXPECT_EQ(hitTest(50, 30), HTCAPTION) << "title label";
  EXPECT_EQ(hitTest(270, 30), HTCLIENT) << "button";
  EXPECT_EQ(hitTest(150, 45), HTCLIENT) << "below the 40-pixel caption";

  MouseMove(kX + 150, kY + 20);
  // The press starts the system's move loop inside this thread's dispatch: the rest of the drag comes from
  // another thread.
  std::thread hand([] {
    ::Sleep(200);
    for (int step = 1; step <= 5; ++step) {
      SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, kX + 150 + step * 20, kY + 20 + step * 12);
      ::Sleep(50);
    }
    SendMouse(MOUSEEVENTF_LEFTUP);
  });
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  RECT rc{};
  bool moved = PumpUntil([&] {
    ::GetWindowRect(*window, &rc);
    return rc.left == kX + 100 && rc.top == kY + 60;
  });
  hand.join();
  EXPECT_TRUE(moved);
  EXPECT_EQ(rc, (RECT{kX + 100, kY + 60, kX + 400, kY + 260}));
}

TEST(LayeredScreen, UndrawnPixelsOfATransparentWindowShowWhatLiesBehind) {
  SkinWindow behind(LR"(<Window><Control bkcolor="#FF00FF00" /></Window>)");
  ASSERT_NE(behind.Create(nullptr, _T("behind"), WS_POPUP | WS_VISIBLE, 0, kX, kY + 300, 150, 60), nullptr);
  SkinWindow layered(L"Layered.xml", kit::UILIB_ZIPRESOURCE, MAKEINTRESOURCE(201));
  ASSERT_NE(layered.Create(nullptr, _T("layered"), WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kX, kY + 300, 10, 10),
            nullptr);
  EXPECT_TRUE(::GetWindowLongPtrW(layered, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(kX + 10, kY + 310) == kRed; })) << "drawn half";
  EXPECT_EQ(ScreenPixel(kX + 80, kY + 310), kGreen) << "undrawn half";
  EXPECT_EQ(ScreenPixel(kX + 120, kY + 310), kGreen) << "beside the layered window";
  ::DestroyWindow(layered);
  ::DestroyWindow(behind);
}

TEST(RoundCornerScreen, CornersAreCutOffTheWindow) {
  SkinWindow w(LR"(<Window roundcorner="12,12"><Control bkcolor="#FFFF0000" /></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("round"), WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kX, kY + 400, 80, 40), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(kX + 40, kY + 420) == kRed; })) << "drawn";
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(w, region), ERROR);
  EXPECT_FALSE(::PtInRegion(region, 0, 0));
  EXPECT_FALSE(::PtInRegion(region, 79, 39));
  EXPECT_TRUE(::PtInRegion(region, 40, 20));
  ::DeleteObject(region);
  ::DestroyWindow(w);
}

namespace {

// A native window of a thread of its own, inside a kit window, that fills itself red; as a browser window in the
// child web window, it may paint before the kit window's thread gets to its own paint. Owned by the test; its
// thread shares only the state below, which it keeps while it runs.
class ForeignRedChild {
 public:
  ForeignRedChild(HWND parent, RECT rc) : m_thread([state = m_state, parent, rc] { Run(*state, parent, rc); }) {}
  ~ForeignRedChild() {
    HWND w = m_state->window.load();
    if (w && !::PostMessageW(w, WM_CLOSE, 0, 0)) ADD_FAILURE() << "the foreign child's close was not posted";
    // its destruction talks to the parent's thread, this one, which therefore pumps until the thread has ended
    const auto ended = [state = m_state] { return state->ended.load(); };
    if (!PumpUntil(ended)) {
      ADD_FAILURE() << "the foreign child window's thread did not end within 3 s";
      m_state->stop = true;
      if (!PumpUntil(ended)) {
        ADD_FAILURE() << "the foreign child window's thread did not end within 3 s of its stop; it is left to end";
        m_thread.detach();
        return;
      }
    }
    m_thread.join();
  }
  bool Painted() const { return m_state->painted.load(); }

 private:
  struct State {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> painted{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> stop{false};
  };

  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(w, &ps);
      HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
      ::FillRect(dc, &ps.rcPaint, red);
      ::DeleteObject(red);
      ::EndPaint(w, &ps);
      reinterpret_cast<State*>(::GetWindowLongPtrW(w, GWLP_USERDATA))->painted = true;
      return 0;
    }
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(w, message, wparam, lparam);
  }
  static void Run(State& state, HWND parent, RECT rc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ForeignRedChild";
    ::RegisterClassW(&wc);
    // No parent notification: it would wait for the kit window's thread, which is not pumping yet.
    HWND w = ::CreateWindowExW(WS_EX_NOPARENTNOTIFY, wc.lpszClassName, L"", WS_CHILD, rc.left, rc.top,
                               rc.right - rc.left, rc.bottom - rc.top, parent, nullptr, wc.hInstance, nullptr);
    if (!w) {
      ADD_FAILURE() << "the foreign child window was not created: error " << ::GetLastError();
      state.ended = true;
      return;
    }
    ::SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    state.window = w;
    ::ShowWindow(w, SW_SHOWNA);
    // A thread timer wakes the loop, so that a stop needs no message that could be lost.
    ::SetTimer(nullptr, 0, 10, nullptr);
    MSG msg;
    while (!state.stop && ::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    if (::IsWindow(w)) ::DestroyWindow(w);
    state.ended = true;
  }

  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;
};

}  // namespace

TEST(ChildWindowScreen, ANativeChildOfAnotherThreadThatPaintedFirstIsNotPaintedOver) {
  // The child web window's case: opaque white, without WS_CLIPCHILDREN.
  SkinWindow host(LR"(<Window><Control bkcolor="#FFFFFFFF" /></Window>)");
  ASSERT_NE(host.Create(nullptr, _T("host"), WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kX, kY + 300, 200, 80), nullptr);
  ASSERT_FALSE(::GetWindowLongPtrW(host, GWL_STYLE) & WS_CLIPCHILDREN);
  {
    ForeignRedChild child(host, RECT{20, 20, 120, 60});
    ASSERT_TRUE(HandleOnlySentMessagesUntil([&] { return child.Painted(); })) << "the child painted first";
    // the kit window's paint that its busy thread comes to only now
    ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    EXPECT_TRUE(PumpUntil([&] {
      return !::GetUpdateRect(host, nullptr, FALSE) && ScreenPixel(kX + 150, kY + 340) == kWhite;
    })) << "the kit window beside it";
    EXPECT_EQ(ScreenPixel(kX + 70, kY + 340), kRed) << "the child, after the kit window's paint";
  }
  ::DestroyWindow(host);
}
