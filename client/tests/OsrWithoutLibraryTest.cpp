// The windowless views in a program that never loaded the library: a call of an export the library lacks is
// skipped, so the views neither crash nor call through a null pointer.
#include <gtest/gtest.h>

#include "OsrHostWindow.h"
#include "OsrWnd.h"
#include "QvCefSdkBinding.h"

TEST(OsrViewsWithoutTheLibrary, SkipEveryCallOfAMissingExport) {
  ASSERT_EQ(QvCefSdkApi().module, nullptr) << "this program must not load the library";
  EXPECT_EQ(CurrentDisplayPercent(), 100);
  EXPECT_EQ(CurrentDisplayScale(), 1.0f);
  COsrWnd notice;
  notice.Create(L"notice", L"http://127.0.0.1/notice.html", RECT{0, 0, 495, 450}, nullptr);
  notice.ShowDevTools();
  notice.ShowWindow(false);
}
