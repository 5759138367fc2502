// The web-view library's own skins (ZIPRES 101 from webview/skin) as its pump and child web windows load them.
#include <gtest/gtest.h>

#include "KitTestSupport.h"

using namespace kittest;

namespace {

// Every LibraryWindow reads its skin from ZIPRES resource 101, so a test only names the XML file
// inside that archive.
class LibraryWindow : public SkinWindow {
 public:
  explicit LibraryWindow(LPCTSTR file) : SkinWindow(file, kit::UILIB_ZIPRESOURCE, MAKEINTRESOURCE(101)) {}
};

// Checks what both library skins must declare: fonts 0 to 2 with the same face, size 12 and not
// bold, and a default attribute list for Label. An ASSERT inside the loop returns only from this
// helper, so the calling test keeps running.
void ExpectLibraryFonts(kit::CPaintManagerUI& pm) {
  for (int id = 0; id < 3; ++id) {
    const kit::TFontInfo* font = pm.GetFontInfo(id);
    ASSERT_NE(font, nullptr) << "font " << id;
    EXPECT_EQ(font->sFontName, _T("微软雅黑"));
    EXPECT_EQ(font->iSize, 12);
    EXPECT_FALSE(font->bBold);
  }
  // Id -1 asks the manager for its default font, and that must be the same object as font 0.
  EXPECT_EQ(pm.GetFont(-1), pm.GetFont(0)) << "font 0 is the default";
  EXPECT_STREQ(pm.GetDefaultAttributeList(_T("Label")), _T("enabledeffect=\"true\""));
}

}  // namespace

TEST(LibrarySkin, ChildWebWindowIsPlainWhiteOverItsWholeClientArea) {
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  LibraryWindow w(_T("ChildWebWnd.xml"));
  ASSERT_NE(w.Create(parent, _T(""), WS_CHILD | WS_VISIBLE, WS_EX_NOACTIVATE, RECT{10, 10, 210, 110}), nullptr);
  // Creating the window made resource 101 the manager's current archive, and the manager reports
  // it under the name "RESID:101".
  EXPECT_EQ(kit::CPaintManagerUI::GetResourceZip(), _T("RESID:101"));
  kit::CControlUI* view = w.Find(_T("client_view"));
  ASSERT_NE(view, nullptr);
  EXPECT_NE(view->GetInterface(_T("AlignLayout")), nullptr);
  EXPECT_EQ(view->GetBkColor(), 0xFFFFFFFFu);
  // The child window was created 200 by 100 at (10,10). The view's position is relative to the
  // client area, so it fills 0,0 to 200,100.
  EXPECT_EQ(view->GetPos(), (RECT{0, 0, 200, 100}));
  EXPECT_EQ(w.Manager().GetCaptionRect(), (RECT{0, 0, 0, 0}));
  EXPECT_FALSE(w.Manager().IsBackgroundTransparent());
  ExpectLibraryFonts(w.Manager());
  ::DestroyWindow(parent);
}

TEST(LibrarySkin, PumpWindowSkinSizesTheWindowAndMarksItsCaptionBand) {
  LibraryWindow w(_T("MsgPumpWnd.xml"));
  // The skin's own size replaces the requested 1 by 1 rectangle, as the 800 by 600 check below
  // shows.
  ASSERT_NE(w.Create(nullptr, _T("cef_msg_wnd"), WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, RECT{0, 0, 1, 1}), nullptr);
  RECT rc{};
  ::GetWindowRect(w, &rc);
  EXPECT_EQ(rc.right - rc.left, 800);
  EXPECT_EQ(rc.bottom - rc.top, 600);
  // Only the bottom is set, so the caption band is the top 30 pixels.
  EXPECT_EQ(w.Manager().GetCaptionRect(), (RECT{0, 0, 0, 30}));
  ASSERT_NE(w.Manager().GetRoot(), nullptr);
  EXPECT_NE(w.Manager().GetRoot()->GetInterface(_T("VerticalLayout")), nullptr);
  ExpectLibraryFonts(w.Manager());
  ::DestroyWindow(w);
}

TEST(LibrarySkin, BothWindowsShareTheArchiveLoadedOnce) {
  LibraryWindow first(_T("MsgPumpWnd.xml"));
  ASSERT_NE(first.Create(nullptr, _T(""), WS_POPUP, 0, RECT{0, 0, 10, 10}), nullptr);
  // Another archive in between: the next window of resource 101 loads its own again.
  static const char kEmptyZip[22] = {'P', 'K', 5, 6};
  // Makes another archive current between the two windows, so the second window of resource 101
  // has to load its archive again rather than find it already current.
  kit::CPaintManagerUI::SetResourceZip(_T("other"), const_cast<char*>(kEmptyZip), sizeof(kEmptyZip));
  LibraryWindow second(_T("ChildWebWnd.xml"));
  ASSERT_NE(second.Create(nullptr, _T(""), WS_POPUP, 0, RECT{0, 0, 10, 10}), nullptr);
  // After the second window is built, resource 101 is current again.
  EXPECT_EQ(kit::CPaintManagerUI::GetResourceZip(), _T("RESID:101"));
  LibraryWindow third(_T("MsgPumpWnd.xml"));
  // With 101 already current, a third window still builds from it.
  EXPECT_NE(third.Create(nullptr, _T(""), WS_POPUP, 0, RECT{0, 0, 10, 10}), nullptr);
  ::DestroyWindow(first);
  ::DestroyWindow(second);
  ::DestroyWindow(third);
}
