// The navigation policy's pure parts as tables: what ParseUrl makes of an address, which main-frame navigations
// stay, and what becomes of a popup's address (through a shell that starts nothing).
#include "NavigationPolicy.h"

#include <gtest/gtest.h>

#include "Base64.h"
#include "Control/WebControl.h"
#include "PageText.h"
#include "TestFiles.h"
#include "TestText.h"

namespace {

TEST(ParseUrl, KindsHostsPortsAndFileNames) {
  struct Case {
    const wchar_t* url;
    int kind;
    const wchar_t* host;
    const wchar_t* port;
    const wchar_t* fileName;
  };
  const Case cases[] = {
      {L"file:///C:/menu/error.html?gid=1&ver=/x", kUrlFile, L"", L"", L"error.html"},
      // the last '/' wins over any '\\' after it
      {L"FILE://C:\\menu\\mini_error.html", kUrlFile, L"", L"", L"C:\\menu\\mini_error.html"},
      {L"file:C:\\menu\\mini_error.html", kUrlOther, L"", L"", L""},
      {L"file:///C:/menu/", kUrlFile, L"", L"", L""},
      {L"http://10.0.0.5:8048/tessel_v5/index.html", kUrlHttp, L"10.0.0.5", L"8048", L""},
      {L"HTTPS://Menu.Example/x", kUrlHttps, L"Menu.Example", L"", L""},
      {L"http://x:8048@evil.example/", kUrlHttp, L"evil.example", L"", L""},
      {L"http://evil.example?@menu.example/", kUrlHttp, L"evil.example", L"", L""},
      {L"http://evil.example\\@menu.example/", kUrlHttp, L"evil.example", L"", L""},
      {L"http://user@host.example#frag", kUrlHttp, L"host.example", L"", L""},
      {L"http://[::1]:8048/", kUrlHttp, L"[::1]", L"8048", L""},
      {L"http://menu.example", kUrlHttp, L"", L"", L""},
      {L"http://", kUrlHttp, L"", L"", L""},
      {L"ftp://menu.example/", kUrlOther, L"", L"", L""},
      {L"about:blank", kUrlOther, L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.url));
    ParsedUrl parsed = ParseUrl(c.url);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.host, c.host);
    EXPECT_EQ(parsed.port, c.port);
    EXPECT_EQ(parsed.fileName, c.fileName);
  }
}

TEST(DecideNavigation, MainFrameStaysOnlyOnTrustedHostsAndTheProgramsOwnErrorPages) {
  // The program folder as Wine shows it, with a blank and two Chinese characters in it.
  const TrustRules rules{{L":8048", L"devtools", L"menu.example", L"trusted.host", L"shop.example:8080"},
                         L"10.0.0.5",
                         L"Z:\\work\\Vorn Menu\\\u83DC\u5355\\"};
  using V = NavigationVerdict;
  struct Case {
    Navigation navigation;
    bool childAlive;
    V verdict;
    const wchar_t* programFolder = nullptr;  // when set, in place of the rules' folder
  };
  const std::wstring menu = L"http://10.0.0.5:8048/tessel_v5/index.html";
  const Case cases[] = {
      {{menu, L"http://10.0.0.5:8048/tessel_v5/game.html", L"", L""}, true, V::kAllow},
      {{menu, L"http://10.0.0.6:8048/", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"http://x:8048@evil.example/", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"http://trusted.host.evil.example/", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"http://trusted.host/", L"", L""}, true, V::kAllow},
      {{menu, L"https://menu.example/a", L"", L""}, true, V::kAllow},
      {{menu, L"https://MENU.Example/a", L"", L""}, true, V::kAllow},
      {{menu, L"https://www.menu.example/a", L"", L""}, true, V::kAllow},
      {{menu, L"https://evilmenu.example/", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"https://menu.example.evil.com/", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"http://menu.example", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"http://shop.example:8080/", L"", L""}, true, V::kAllow},
      {{menu, L"http://shop.example/", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"ftp://menu.example/", L"", L""}, true, V::kCancelAndLocation},
      // only the program folder's own two error pages, with any query, however the folder is written
      {{menu, L"file:///Z:/work/Vorn%20Menu/%E8%8F%9C%E5%8D%95/error.html?gid=1&oemid=&ver=&support=", L"", L""},
       true,
       V::kAllow},
      {{menu, L"file:///Z:/work/Vorn Menu/\u83DC\u5355/mini_error.html", L"", L""}, true, V::kAllow},
      {{menu, L"FILE:///z:/WORK/vorn%20menu/\u83DC\u5355/error.html", L"", L""}, true, V::kAllow},
      {{menu, L"file:///Z:\\work\\Vorn Menu\\\u83DC\u5355/error.html", L"", L""}, true, V::kAllow},
      {{menu, L"file:///Z:/work/Vorn%20Menu/\u83DC\u5355/Error.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file:///Z:/work/Vorn%20Menu/\u83DC\u5355/x-error.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file:///Z:/work/Vorn%20Menu/\u83DC\u5355/error.html/other.html", L"", L""},
       true,
       V::kCancelAndLocation},
      {{menu, L"file:///Z:/work/Vorn%20Menu/\u83DC\u5355/sub/error.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file:///Z:/work/Vorn%20Menu/\u83DC\u5355%2Ferror.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file:///Z:/work/Vorn%2GMenu/\u83DC\u5355/error.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file:///Z:/work/error.html", L"", L""}, true, V::kCancelAndLocation},
      // a '%' that starts no escape is part of the folder's name, written bare or escaped; a real escape is decoded
      {{menu, L"file:///C:/50%OFF/Vorn/error.html?gid=1", L"", L""}, true, V::kAllow, L"C:\\50%OFF\\Vorn\\"},
      {{menu, L"file:///C:/50%25OFF/Vorn/mini_error.html", L"", L""}, true, V::kAllow, L"C:\\50%OFF\\Vorn\\"},
      {{menu, L"file:///C:/Vorn%20100%/error.html", L"", L""}, true, V::kAllow, L"C:\\Vorn 100%\\"},
      {{menu, L"file:///C:/Vorn%20100%25/error.html", L"", L""}, true, V::kAllow, L"C:\\Vorn 100%\\"},
      {{menu, L"file:///C:/50%41/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\50%41\\"},
      {{menu, L"file:///C:/50%2541/error.html", L"", L""}, true, V::kAllow, L"C:\\50%41\\"},
      // a decoded control byte, NUL above all, is in no folder of the program: a NUL would end the folder early
      {{menu, L"file:///C:/Vorn/%00/x/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\\"},
      {{menu, L"file:///C:/Vorn/%00/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\\"},
      {{menu, L"file:///C:/Vorn%00/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\\"},
      {{menu, L"file:///C:/Vorn%01/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\x01\\"},
      {{menu, L"file:///C:/Vorn%1F/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\x1F\\"},
      {{menu, L"file:///C:/Vorn%7F/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\x7F\\"},
      {{menu, L"file:///C:/Vorn\x7F/error.html", L"", L""}, true, V::kCancelAndLocation, L"C:\\Vorn\x7F\\"},
      {{menu, L"file:///C:/VORN~1/error.html", L"", L""}, true, V::kAllow, L"C:\\Vorn~1\\"},
      // a host or a share, whatever the path
      {{menu, L"file://host.example/share/x-error.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file://host.example/Z:/work/Vorn%20Menu/\u83DC\u5355/error.html", L"", L""},
       true,
       V::kCancelAndLocation},
      {{menu, L"file:////host.example/share/error.html", L"", L""}, true, V::kCancelAndLocation},
      // a foreign folder
      {{menu, L"file:///C:/Users/Public/Downloads/my-error.html", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"file:///C:/Users/Public/Downloads/error.html?gid=1", L"", L""}, true, V::kCancelAndLocation},
      {{menu, L"http://evil.example/", L"", L"SubFrame"}, true, V::kAllow},
      {{menu, L"http://evil.example/", L"", L"named"}, true, V::kAllow},
      {{menu, L"http://evil.example/", L"", L""}, false, V::kAllow},
      // with a referrer, a target the current page already holds is cancelled silently
      {{L"http://evil.example/a?b", L"http://evil.example/a", menu, L""}, true, V::kCancel},
      {{menu, L"http://evil.example/a", menu, L""}, true, V::kCancelAndLocation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.navigation.url.c_str()) + " frame:" + Utf8Of(c.navigation.frameName.c_str()));
    TrustRules caseRules = rules;
    if (c.programFolder) caseRules.programFolder = c.programFolder;
    EXPECT_EQ(DecideNavigation(c.navigation, c.childAlive, caseRules), c.verdict);
  }
  // Without a program folder no local page stays.
  EXPECT_EQ(DecideNavigation({menu, L"file:///Z:/work/error.html", L"", L""}, true, TrustRules{{}, L"", L""}),
            V::kCancelAndLocation);
  // Without a configured menu server ":8048" trusts nothing.
  EXPECT_EQ(DecideNavigation({menu, L"http://127.0.0.1:8048/", L"", L""}, true, TrustRules{{L":8048"}, L""}),
            V::kCancelAndLocation);
  EXPECT_EQ(DecideNavigation({menu, L"http://LOCALHOST:8048/", L"", L""}, true, TrustRules{{L":8048"}, L"localhost"}),
            V::kAllow);
}

// Records what it is asked to open; Open answers the result it is given. Owned by one test, on its thread.
class FakeShell : public ISystemShell {
 public:
  explicit FakeShell(INT_PTR openResult) : m_openResult(openResult) {}
  INT_PTR Open(const std::wstring& url) override {
    calls.push_back(L"open " + url);
    return m_openResult;
  }
  void OpenWith(const std::wstring& program, const std::wstring& parameters) override {
    calls.push_back(L"with " + program + L" " + parameters);
  }
  std::vector<std::wstring> calls;

 private:
  INT_PTR m_openResult;
};

TEST(OpenInSystemBrowser, OnlyWebAddressesWithTheQuotedFallBack) {
  FakeShell opens(42);
  EXPECT_TRUE(OpenInSystemBrowser(L"https://shop.example/a b", opens));
  EXPECT_EQ(opens.calls, std::vector<std::wstring>{L"open https://shop.example/a b"});

  FakeShell fails(2);
  EXPECT_TRUE(OpenInSystemBrowser(L"http://shop.example/\" -x", fails));
  EXPECT_EQ(fails.calls, (std::vector<std::wstring>{L"open http://shop.example/\" -x",
                                                    L"with iexplore.exe \"http://shop.example/%22 -x\""}));

  FakeShell refuses(42);
  for (const wchar_t* url :
       {L"file:///C:/Windows/system32/calc.exe", L"javascript:alert(1)", L"C:\\x.exe", L"ms-settings:", L""}) {
    EXPECT_FALSE(OpenInSystemBrowser(url, refuses)) << Utf8Of(url);
  }
  EXPECT_TRUE(refuses.calls.empty());
}

TEST(PageTexts, LocationEventAndDownloaderCommandLine) {
  EXPECT_EQ(LocationEventText(L"http://evil.example/a?x=1"),
            "{\n"
            "   \"fn\" : \"clientMsg_handle\",\n"
            "   \"pars\" : {\n"
            "      \"Info\" : \"location\",\n"
            "      \"data\" : {\n"
            "         \"param\" : \"\",\n"
            "         \"url\" : \"http://evil.example/a?x=1\"\n"
            "      }\n"
            "   },\n"
            "   \"task_id\" : \"\"\n"
            "}\n");

  LogTail log(nullptr);
  const std::string argument = "-url=http://dl.example/g.zip -path=C:\\ -name=game";
  const std::string encoded = Base64Encode(reinterpret_cast<const unsigned char*>(argument.data()), argument.size());
  EXPECT_EQ(DownloadCommandLine("C:\\Program Files\\Vorn\\", "http://dl.example/g.zip", "game"),
            "\"C:\\Program Files\\Vorn\\TesselDownloaderShell.exe\" " + encoded);
  EXPECT_EQ(log.Count("DownloadTask For Downloader,cmd:" + argument), 1);
  EXPECT_EQ(log.Count("] " + encoded), 1);
}

}  // namespace
