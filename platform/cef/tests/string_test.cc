/*
 * Checks CefString conversions among UTF-8, wide and UTF-16 forms, its reference form that writes
 * into the string fields of CEF structures, and the styles CefWindowInfo sets for popups and
 * children.
 */
#include "include/internal/cef_string.h"
#include "include/internal/cef_types_wrappers.h"
#include "include/internal/cef_win.h"

#include <gtest/gtest.h>

namespace {

TEST(CefString, Utf8FormsRoundTripIncludingNonBmp) {
  const std::string utf8 = u8"a\u00e9\u4e2d\U0001F600";
  CefString s(utf8);
  EXPECT_EQ(s.length(), 5u);  // 'a', 'é', '中' and a surrogate pair
  EXPECT_EQ(s.ToString(), utf8);
  EXPECT_EQ(s.ToWString(), std::wstring(L"a\u00e9\u4e2d\U0001F600"));
  EXPECT_EQ(CefString(L"x"), CefString("x"));
  EXPECT_TRUE(CefString().empty());
  // A default string gives an empty wide C string, not null.
  EXPECT_STREQ(CefString().c_str(), L"");
}

TEST(CefString, ReferenceWritesThroughIntoStructures) {
  CefSettings settings;
  // A CefString built from a field's address refers to that field, so assigning to it writes into
  // the structure.
  CefString(&settings.locale) = "zh-CN";
  EXPECT_EQ(CefString(&settings.locale).ToString(), "zh-CN");
  CefSettings copy = settings;
  // The copy must keep "zh-CN", so copying the settings copies the string rather than sharing it.
  CefString(&settings.locale) = "en-US";
  EXPECT_EQ(CefString(&copy.locale).ToString(), "zh-CN");
  // The constructor fills `size` with the size of the C structure.
  EXPECT_EQ(settings.size, sizeof(cef_settings_t));
}

TEST(CefString, WindowInfoPopupAndChildStyles) {
  CefWindowInfo info;
  info.SetAsPopup(nullptr, "dev_tool");
  EXPECT_EQ(info.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE));
  // SetAsPopup leaves the position to the system through CW_USEDEFAULT.
  EXPECT_EQ(info.bounds.x, CW_USEDEFAULT);
  EXPECT_EQ(CefString(&info.window_name).ToString(), "dev_tool");
  CefWindowInfo copy = info;
  EXPECT_EQ(CefString(&copy.window_name).ToString(), "dev_tool");
  info.SetAsChild(reinterpret_cast<HWND>(1), CefRect(1, 2, 3, 4));
  EXPECT_EQ(info.style, static_cast<DWORD>(WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE));
  EXPECT_EQ(info.bounds.width, 3);
}

}  // namespace
