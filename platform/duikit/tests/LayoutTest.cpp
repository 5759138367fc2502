// Layout: where the builder's controls land in a window, and when a window lays out and says "windowinit".
#include <gtest/gtest.h>

#include "KitTestSupport.h"

using namespace kittest;

namespace {

struct Expected {
  LPCTSTR name;
  RECT pos;
};

// Builds a hidden 300 x 200 window from skin text and checks where the named controls are.
void ExpectLayout(const wchar_t* skin, std::initializer_list<Expected> expected) {
  SkinWindow w(skin);
  ASSERT_NE(w.Create(nullptr, _T("layout"), WS_POPUP, 0, 0, 0, 300, 200), nullptr);
  for (const Expected& e : expected)
    EXPECT_EQ(w.PosOf(e.name), e.pos) << "control " << std::string(e.name, e.name + wcslen(e.name));
  ::DestroyWindow(w);
}

}  // namespace

TEST(Layout, VerticalStacksFixedAndSharesTheRest) {
  ExpectLayout(
      LR"(<Window><VerticalLayout name="root" inset="10,5,10,5" childpadding="4">
      <Control name="fixed" height="30" />
      <Control name="a" />
      <Control name="padded" height="20" width="50" padding="7,3,0,2" />
      <Control name="b" maxheight="40" />
      <Control name="hidden" height="90" visible="false" />
    </VerticalLayout></Window>)",
      {{_T("root"), {0, 0, 300, 200}},
       {_T("fixed"), {10, 5, 290, 35}},
       // 190 high inside; fixed 30 + padded 20+5 + 3 gaps of 4 leave 123 for two: 61 each, b capped at 40
       {_T("a"), {10, 39, 290, 100}},
       {_T("padded"), {17, 107, 67, 127}},
       {_T("b"), {10, 133, 290, 173}}});
}

TEST(Layout, HorizontalLinesUpFixedAndSharesTheRest) {
  ExpectLayout(
      LR"(<Window><HorizontalLayout name="root" inset="1,1,1,1">
      <Control name="left" width="90" />
      <Control name="mid" />
      <Control name="short" width="28" height="28" padding="0,6,6,0" />
      <Control name="wide" minwidth="120" />
    </HorizontalLayout></Window>)",
      {{_T("left"), {1, 1, 91, 199}},
       // 298 wide: 90 + 28+6 fixed leave 174 to share, 87 each; wide takes its minimum of 120
       {_T("mid"), {91, 1, 178, 199}},
       {_T("short"), {178, 7, 206, 35}},
       {_T("wide"), {212, 1, 332, 199}}});
}

TEST(Layout, AlignLayoutPlacesChildrenByItsAlignment) {
  ExpectLayout(
      LR"(<Window><VerticalLayout>
      <AlignLayout name="centre" height="100" align="center" valign="center"><Control name="c" width="40" height="20" /></AlignLayout>
      <AlignLayout name="corner" align="right" valign="bottom"><Control name="br" width="10" height="10" /><Control name="fill" width="30" /></AlignLayout>
    </VerticalLayout></Window>)",
      {{_T("c"), {130, 40, 170, 60}}, {_T("br"), {290, 190, 300, 200}}, {_T("fill"), {270, 100, 300, 200}}});
}

TEST(Layout, FloatingControlsSitAtTheirOffsetFromTheParent) {
  ExpectLayout(
      LR"(<Window><VerticalLayout inset="5,5,5,5">
      <Control height="50" />
      <HorizontalLayout name="strip" height="40" width="90">
        <Control name="first" float="true" pos="3,6,31,34" />
        <Control name="third" float="true" pos="59,6,87,34" />
        <Control name="flow" />
      </HorizontalLayout>
    </VerticalLayout></Window>)",
      {{_T("strip"), {5, 55, 95, 95}},
       {_T("first"), {8, 61, 36, 89}},
       {_T("third"), {64, 61, 92, 89}},
       {_T("flow"), {5, 55, 95, 95}}});
}

TEST(Layout, DefaultAttributesComeFirstAndTheControlsOwnWin) {
  SkinWindow w(
      LR"(<Window><Default name="Label" value="width=&quot;77&quot; text=&quot;default&quot;" />
      <HorizontalLayout><Label name="plain" /><Label name="own" width="20" /><Control name="other" /></HorizontalLayout></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("defaults"), WS_POPUP, 0, 0, 0, 300, 200), nullptr);
  EXPECT_EQ(w.PosOf(_T("plain")).right - w.PosOf(_T("plain")).left, 77);
  EXPECT_EQ(w.PosOf(_T("own")).right - w.PosOf(_T("own")).left, 20);
  EXPECT_EQ(w.Find(_T("own"))->GetText(), _T("default"));
  EXPECT_EQ(w.PosOf(_T("other")).right - w.PosOf(_T("other")).left, 300 - 97);
  ::DestroyWindow(w);
}

TEST(Layout, HiddenWindowIsLaidOutAtOnceAndGetsWindowInitBeforeAnyPaint) {
  SkinWindow w(
      LR"(<Window><VerticalLayout name="root"><Control name="top" height="10" /><Control name="rest" /></VerticalLayout></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("hidden"), WS_POPUP, 0, 0, 0, 300, 200), nullptr);
  EXPECT_FALSE(::IsWindowVisible(w));
  EXPECT_EQ(w.initCount, 1);
  // Laid out inside Create, so a control's DoInit and the init hook may already use the sizes.
  EXPECT_EQ(w.PosOf(_T("rest")), (RECT{0, 10, 300, 200}));
  // "windowinit" is posted: it comes with the first pass of the message loop, hidden or not.
  EXPECT_FALSE(w.Notified(DUI_MSGTYPE_WINDOWINIT));
  ASSERT_TRUE(PumpUntil([&] { return w.Notified(DUI_MSGTYPE_WINDOWINIT); }));
  EXPECT_EQ(w.notifications, std::vector<std::wstring>{DUI_MSGTYPE_WINDOWINIT});

  // Resizing a hidden window lays it out again at once, without waiting for a paint.
  ::SetWindowPos(w, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(w.PosOf(_T("rest")), (RECT{0, 10, 500, 400}));
  PumpFor(100);
  EXPECT_EQ(w.notifications.size(), 1u) << "windowinit is sent once";
  ::DestroyWindow(w);
}

TEST(Layout, ShownBeforeTheLoopRunsStillSaysWindowInitBeforeItsFirstPaint) {
  SkinWindow w(LR"(<Window><Control name="all" bkcolor="#ff102030" /></Window>)");
  ASSERT_NE(w.Create(nullptr, _T("shown"), WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  ::ShowWindow(w, SW_SHOWNOACTIVATE);
  // WM_PAINT sent straight away, ahead of the posted message.
  ::UpdateWindow(w);
  EXPECT_TRUE(w.Notified(DUI_MSGTYPE_WINDOWINIT));
  PumpFor(50);
  EXPECT_EQ(w.notifications.size(), 1u);
  ::DestroyWindow(w);
}
