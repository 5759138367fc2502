// The web control's load reports, attributes and interface told apart without a browser: the library's events
// are called as the library calls them, and the main window's stand-in records what the control posts.
#include "Control/WebControl.h"

#include <gtest/gtest.h>

#include "ClientSettings.h"
#include "MainWndRecorder.h"
#include "PumpWait.h"
#include "TestFiles.h"

namespace {

using UiLib::CWebControl;

// Each test gets a recording main window and a paint manager set up with it, which the controls
// post their messages through.
class WebControlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main.hwnd()) << "the main window's stand-in";
    manager.Init(main.hwnd());
  }
  // What the control posted to the main window since the last look.
  std::vector<std::string> Posted() {
    // Pumps messages briefly so posted messages reach the recorder before it is read.
    PumpFor(20);
    std::vector<std::string> messages = main.Messages();
    // Clearing makes each call return only what came since the last one.
    main.Clear();
    return messages;
  }
  MainWndRecorder main;
  UiLib::CPaintManagerUI manager;
};

// The one message a failed home page load posts.
const std::vector<std::string> kFailed = {"WM_HOMEPAGE_LOADSTATE(0,0)"};
const std::vector<std::string> kNothing;

TEST_F(WebControlEvents, LoadEndFallsBackOnErrorStatusesOfTheHomePage) {
  CWebControl web(&manager);
  web.SetDefaultPage(L"http://10.0.0.5:8048/tessel_v5/index.html?gid=1");
  const std::wstring home = L"http://10.0.0.5:8048/tessel_v5/index.html?gid=1";
  const std::wstring longer = home + L"&x=1";
  // A load end fails the home page when its URL equals or extends the home page's and its status
  // is 0 or at least 400; other URLs, statuses below 400 and a null URL post nothing.
  const struct {
    const wchar_t* url;
    int status;
    const std::vector<std::string>& posted;
  } cases[] = {
      {home.c_str(), 0, kFailed},
      {home.c_str(), 400, kFailed},
      {home.c_str(), 503, kFailed},
      {home.c_str(), 399, kNothing},
      {home.c_str(), 200, kNothing},
      {longer.c_str(), 404, kFailed},
      {L"http://10.0.0.5:8048/other", 404, kNothing},
      {nullptr, 0, kNothing},
  };
  for (const auto& c : cases) {
    web.OnLoadEnd(nullptr, 1, c.url, c.status);
    EXPECT_EQ(Posted(), c.posted) << (c.url ? "url" : "null url") << " status " << c.status;
  }
}

TEST_F(WebControlEvents, PublicMenuSiteFallsBackOnlyOnConnectionErrors) {
  CWebControl web(&manager);
  // For the public menu host, under https or upper-case HTTP, a 404 load end posts nothing, while
  // a refused connection still reports failure.
  for (const std::wstring& home : {L"https://" + PublicMenuHost() + L"/tessel_v5/index.html",
                                   L"HTTP://" + PublicMenuHost() + L"/tessel_v5/index.html"}) {
    web.SetHomePage(home.c_str());
    web.OnLoadEnd(nullptr, 1, home.c_str(), 404);
    EXPECT_EQ(Posted(), kNothing);
    web.OnLoadError(nullptr, 1, home.c_str(), home.c_str(), home.c_str(), -102, L"refused");
    EXPECT_EQ(Posted(), kFailed);
  }
}

TEST_F(WebControlEvents, LoadErrorFallsBackOnlyForConnectionFailuresOfTheHomePage) {
  CWebControl web(&manager);
  const std::wstring home = L"http://10.0.0.5:8048/tessel_v5/index.html";
  web.SetDefaultPage(home.c_str());
  LogTail log(nullptr);
  // Only these three codes count as connection failures; the codes in the next loop post nothing.
  for (int code : {-101, -102, -118}) {
    web.OnLoadError(nullptr, 1, home.c_str(), home.c_str(), home.c_str(), code, L"x");
    EXPECT_EQ(Posted(), kFailed) << code;
  }
  for (int code : {-105, -3, -6, 0}) {
    web.OnLoadError(nullptr, 1, home.c_str(), home.c_str(), home.c_str(), code, L"x");
    EXPECT_EQ(Posted(), kNothing) << code;
  }
  // The failure concerns a URL other than the home page, so nothing is posted, but it is still
  // logged once with its URL, code and text.
  web.OnLoadError(nullptr, 1, home.c_str(), L"", L"http://10.0.0.5:8048/img.png", -102, L"x");
  EXPECT_EQ(Posted(), kNothing) << "not the home page";
  EXPECT_EQ(log.Count("CWebControl::OnLoadError url[" + std::string("http://10.0.0.5:8048/img.png") +
                      "],errcode[-102],info[x]"),
            1);

  // Without a main window the control posts nothing at all.
  CWebControl orphan(nullptr);
  orphan.SetDefaultPage(home.c_str());
  orphan.OnLoadError(nullptr, 1, home.c_str(), home.c_str(), home.c_str(), -102, L"x");
  orphan.OnLoadEnd(nullptr, 1, home.c_str(), 404);
  orphan.OnLoadStart(nullptr, 1, home.c_str());
  EXPECT_EQ(Posted(), kNothing);
}

TEST_F(WebControlEvents, OnlyTheFirstLoadStartOfAnyFrameIsReported) {
  CWebControl web(&manager);
  web.SetDefaultPage(L"http://10.0.0.5:8048/tessel_v5/index.html");
  LogTail log(nullptr);
  web.OnLoadStart(nullptr, 1, L"http://ads.example/frame.html");
  web.OnLoadStart(nullptr, 1, L"http://10.0.0.5:8048/tessel_v5/index.html");
  // Only the first load start is reported, even though it came from another frame's URL.
  EXPECT_EQ(Posted(), std::vector<std::string>{"WM_HOMEPAGE_LOADSTATE(1,0)"});
  EXPECT_EQ(log.Count("BrowserStartLoad"), 1);
  // Every load start is still logged.
  EXPECT_EQ(log.Count("CWebControl::OnLoadStart hWnd:0,browserId:1,url:"), 2);
}

TEST_F(WebControlEvents, AttributesAndInterfaceNamesAreComparedExactly) {
  CWebControl web(&manager);
  EXPECT_EQ(web.GetInterface(L"WebControl"), &web);
  // Interface names are matched case-sensitively.
  EXPECT_NE(web.GetInterface(L"webcontrol"), &web);
  // The id stays -1 until a browser exists.
  EXPECT_EQ(web.GetBrowserId(), -1) << "no browser yet";
  LogTail log(nullptr);
  web.SetAttribute(L"homepage", L"http://a.example/");
  // Attribute names are matched exactly too, so "HomePage" is ignored and only one home page is
  // logged.
  web.SetAttribute(L"HomePage", L"http://b.example/");
  web.SetAttribute(L"windowless", L"true");
  web.SetAttribute(L"initimage", L"x.png");
  web.SetAttribute(L"name", L"MainBrowser");
  web.PreLoad();
  EXPECT_EQ(log.Count("UiLib::CWebControl::PreLoad] PreLoad WebControl"), 1);
  EXPECT_EQ(log.Count("CWebControl::SetHomePage url:"), 1);
  EXPECT_EQ(log.Count("CWebControl::SetHomePage url:http://a.example/"), 1);
  EXPECT_EQ(web.GetName(), L"MainBrowser");
  // The home page is the one "homepage" set: its load end of status 404 falls back.
  web.OnLoadEnd(nullptr, 1, L"http://a.example/", 404);
  // The second URL was never the home page, so its 404 adds nothing and exactly one failure is
  // posted.
  web.OnLoadEnd(nullptr, 1, L"http://b.example/", 404);
  EXPECT_EQ(Posted(), kFailed);
}

}  // namespace
