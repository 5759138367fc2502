/*
 * Checks that the client's host and site settings come from values under its registry key, with
 * built-in defaults when a value is missing or malformed. Each test starts with the key removed by
 * the fixture, writes values with Set and then calls the getters. The getters read the registry
 * again on every call. The malformed cases also capture the log, to show that a fallback is
 * reported.
 */
#include "ClientSettings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ClientKeyFixture.h"
#include "LogCapture.h"

namespace {

class ClientSettingsTest : public ClientKeyTest {};

TEST_F(ClientSettingsTest, DevelopmentDefaultsWhenMissing) {
  EXPECT_EQ(PublicMenuHost(), L"menu.vornmenu.test");
  EXPECT_EQ(CloudDriveSiteUrl(), L"https://drive.vornmenu.test/");
  EXPECT_EQ(ProductSiteUrl(), L"https://www.vornmenu.test/");
  const std::vector<std::wstring> hosts = TrustedNavigationHosts();
  // With no key, the default trusted list has nine entries, and its third is whatever
  // PublicMenuHost returns at that moment.
  ASSERT_EQ(hosts.size(), 9u);
  EXPECT_EQ(hosts[0], L":8048");
  EXPECT_EQ(hosts[1], L"devtools");
  EXPECT_EQ(hosts[2], PublicMenuHost());
}

TEST_F(ClientSettingsTest, ReadsEachValueAtTheMomentOfUse) {
  Set(L"PublicMenuHost", L"menu.example.test:8443");
  // Empty items between semicolons are dropped, so this list yields just the two named hosts.
  Set(L"TrustedNavigationHosts", L";:8048;;a.test;");
  Set(L"CloudDriveSiteUrl", L"https://drive.example.test/x?y=1");
  // The upper-case scheme is accepted and kept as written, and no trailing slash is added to the
  // address.
  Set(L"ProductSiteUrl", L"HTTPS://www.example.test");
  EXPECT_EQ(PublicMenuHost(), L"menu.example.test:8443");
  EXPECT_EQ(TrustedNavigationHosts(), (std::vector<std::wstring>{L":8048", L"a.test"}));
  EXPECT_EQ(CloudDriveSiteUrl(), L"https://drive.example.test/x?y=1");
  EXPECT_EQ(ProductSiteUrl(), L"HTTPS://www.example.test");
  // A value changed after a read is seen at once, so nothing is cached between calls.
  Set(L"PublicMenuHost", L"other.test");
  EXPECT_EQ(PublicMenuHost(), L"other.test");
}

TEST_F(ClientSettingsTest, TheDefaultTrustedHostsHoldThePublicMenuHostAsSet) {
  Set(L"PublicMenuHost", L"menu.other.test");
  const std::vector<std::wstring> hosts = TrustedNavigationHosts();
  ASSERT_EQ(hosts.size(), 9u);
  EXPECT_EQ(hosts[2], L"menu.other.test");
  // No entry keeps the built-in menu host once another host is set, so the default list is built
  // from the current setting.
  EXPECT_EQ(std::count(hosts.begin(), hosts.end(), L"menu.vornmenu.test"), 0);
}

TEST_F(ClientSettingsTest, MalformedValuesCountAsMissing) {
  LogCapture capture;
  struct Case {
    const wchar_t* name;
    const wchar_t* bad;
    std::function<bool()> isDefault;
  };
  // Each bad value falls back to its default: an empty host, a host with a path or a space, a list
  // with no host or with a host that has a path, an http or bare https drive address, and a
  // product address with a space or a non-https scheme.
  const Case cases[] = {
      {L"PublicMenuHost", L"", [] { return PublicMenuHost() == L"menu.vornmenu.test"; }},
      {L"PublicMenuHost", L"evil.test/path", [] { return PublicMenuHost() == L"menu.vornmenu.test"; }},
      {L"PublicMenuHost", L"a b.test", [] { return PublicMenuHost() == L"menu.vornmenu.test"; }},
      {L"TrustedNavigationHosts", L";;", [] { return TrustedNavigationHosts().size() == 9; }},
      {L"TrustedNavigationHosts", L"a.test;b.test/x", [] { return TrustedNavigationHosts().size() == 9; }},
      {L"CloudDriveSiteUrl", L"http://drive.test/",
       [] { return CloudDriveSiteUrl() == L"https://drive.vornmenu.test/"; }},
      {L"CloudDriveSiteUrl", L"https://", [] { return CloudDriveSiteUrl() == L"https://drive.vornmenu.test/"; }},
      {L"ProductSiteUrl", L"https://a.test/ b", [] { return ProductSiteUrl() == L"https://www.vornmenu.test/"; }},
      {L"ProductSiteUrl", L"file:///C:/x.exe", [] { return ProductSiteUrl() == L"https://www.vornmenu.test/"; }},
  };
  for (const Case& c : cases) {
    Set(c.name, c.bad);
    // The message names the setting and quotes the bad text, so one failing case can be told from
    // another.
    EXPECT_TRUE(c.isDefault()) << c.name << " = " << testing::PrintToString(std::wstring(c.bad));
  }
  // Only two of the four settings are checked for a log line, each matched on the text that
  // follows a closing bracket.
  EXPECT_NE(LogCapture::Find("] PublicMenuHost is malformed, the default is used"), "");
  EXPECT_NE(LogCapture::Find("] ProductSiteUrl is malformed, the default is used"), "");
}

}  // namespace
