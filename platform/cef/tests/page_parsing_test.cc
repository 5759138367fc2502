/*
 * Tests the two parsers the browser relies on. ResolveUrl joins a reference onto a base URL,
 * CanonicalUrl normalises a URL or a Windows path, and FileUrlToPath turns a parsed file URL back
 * into a path. ParseHtml turns page bytes into an HtmlDocument, which holds the title, the
 * colours, the text and link runs, the select boxes, the iframes and the scripts. The last test
 * shows how the bytes' encoding is chosen: by a byte order mark or by a meta charset.
 */
#include <gtest/gtest.h>

#include "src/browser/html_document.h"
#include "src/common/url_util.h"

namespace {

using cefimpl::CanonicalUrl;
using cefimpl::ContentRun;
using cefimpl::ParseHtml;
using cefimpl::ResolveUrl;

// Each case pairs a base with a reference. A query-only reference keeps the base path. The HTTPS
// case shows the scheme and host lower-cased, the default port 443 dropped and an empty path
// turned into "/". A javascript: reference comes back unchanged whatever the base.
TEST(Urls, ResolveAndCanonicalise) {
  struct Case {
    const wchar_t* base;
    const wchar_t* reference;
    const wchar_t* expected;
  } cases[] = {
      {L"http://host/a/b.html", L"c.html", L"http://host/a/c.html"},
      {L"http://host/a/b.html", L"../c.html?q=1#f", L"http://host/c.html?q=1#f"},
      {L"http://host/a/b.html", L"/root", L"http://host/root"},
      {L"http://host/a/b.html", L"//other/x", L"http://other/x"},
      {L"http://host/a/b.html", L"?only", L"http://host/a/b.html?only"},
      {L"http://host/a/b.html", L"HTTPS://Example.COM:443", L"https://example.com/"},
      {L"file:///C:/pages/index.html", L"error.html", L"file:///C:/pages/error.html"},
      {L"http://host:8048/x", L"javascript:void(0)", L"javascript:void(0)"},
  };
  // The reference is streamed with a failure, so a broken case names itself.
  for (const Case& c : cases) EXPECT_EQ(ResolveUrl(c.base, c.reference), c.expected) << c.reference;
  // A Windows drive path becomes a file URL: backslashes turn into slashes and the space is
  // escaped as %20.
  EXPECT_EQ(CanonicalUrl(L"C:\\Menu Pages\\index.html"), L"file:///C:/Menu%20Pages/index.html");
  EXPECT_EQ(CanonicalUrl(L"http://127.0.0.1:80"), L"http://127.0.0.1/");
  EXPECT_EQ(CanonicalUrl(L"about:blank"), L"about:blank");
  // Input that cannot be parsed yields an empty string rather than a partial URL.
  EXPECT_EQ(CanonicalUrl(L"http://"), L"");
  EXPECT_EQ(CanonicalUrl(L"not a url"), L"");
  cefimpl::Url url;
  ASSERT_TRUE(cefimpl::ParseUrl(L"file:///C:/Menu%20Pages/%E4%B8%AD.html", &url));
  // Percent-escapes are decoded as UTF-8 on the way back, and slashes become backslashes.
  EXPECT_EQ(cefimpl::FileUrlToPath(url), L"C:\\Menu Pages\\\u4e2d.html");
}

TEST(HtmlDocument, ReadsTitleColoursTextLinksSelectsFramesAndScripts) {
  const char page[] =
      "<!DOCTYPE html><html><head><title> Menu &amp; more </title><style>body{}</style>"
      "<script src=\"lib.js\"></script></head>"
      "<body bgcolor=\"#102030\" style=\"color: rgb(1, 2, 3)\"><p>Hello&nbsp;there</p>"
      "<a href=\"next.html\" target=\"_blank\">go on</a>"
      "<div style=\"display:none\">hidden text</div>"
      "<select><option>one<option selected>two</select>"
      "<iframe src=\"side.html\" name=\"side\" width=\"120\"></iframe>"
      "<script>var inline = 1;</script></body></html>";
  cefimpl::HtmlDocument doc = ParseHtml(page, L"http://host/dir/index.html", L"text/html");
  EXPECT_TRUE(doc.has_title);
  // The title has its surrounding spaces trimmed and its entity decoded.
  EXPECT_EQ(doc.title, L"Menu & more");
  EXPECT_EQ(doc.background, RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(doc.text_color, RGB(1, 2, 3));
  std::wstring text;
  for (const ContentRun& run : doc.runs)
    if (run.kind == ContentRun::kText) text += run.text;
  // The search uses a plain space, so &nbsp; must come out as an ordinary space.
  EXPECT_NE(text.find(L"Hello there"), std::wstring::npos) << text;
  // Neither display:none text nor the body of a script may appear in the text runs.
  EXPECT_EQ(text.find(L"hidden"), std::wstring::npos) << text;
  EXPECT_EQ(text.find(L"inline"), std::wstring::npos) << text;
  bool link = false;
  for (const ContentRun& run : doc.runs)
    if (run.href == L"http://host/dir/next.html" && run.target == L"_blank" && run.text == L"go on") link = true;
  EXPECT_TRUE(link);
  ASSERT_EQ(doc.selects.size(), 1u);
  EXPECT_EQ(doc.selects[0].options, (std::vector<std::wstring>{L"one", L"two"}));
  // The index is 1 because the selected attribute is on the second option.
  EXPECT_EQ(doc.selects[0].selected, 1);
  ASSERT_EQ(doc.iframes.size(), 1u);
  EXPECT_EQ(doc.iframes[0].src, L"http://host/dir/side.html");
  EXPECT_EQ(doc.iframes[0].name, L"side");
  EXPECT_EQ(doc.iframes[0].width, 120);
  // The markup gives no height, so the test expects 150 from the parser itself.
  EXPECT_EQ(doc.iframes[0].height, 150);
  // Scripts are listed in document order: the external one in the head comes first, then the
  // inline one in the body.
  ASSERT_EQ(doc.scripts.size(), 2u);
  EXPECT_EQ(doc.scripts[0].src, L"http://host/dir/lib.js");
  EXPECT_EQ(doc.scripts[1].code, L"var inline = 1;");
}

TEST(HtmlDocument, DecodesByByteOrderMarkOrCharset) {
  std::string gbk = "<meta charset=\"gbk\"><title>\xD6\xD0\xCE\xC4</title>";
  // With no byte order mark, the meta charset decides how the title's bytes are decoded.
  EXPECT_EQ(ParseHtml(gbk, L"http://h/", L"text/html").title, L"\u4e2d\u6587");
  // The leading bytes are a UTF-8 byte order mark, which selects UTF-8 with no meta tag.
  std::string utf8 = "\xEF\xBB\xBF<title>\xE4\xB8\xAD</title>";
  EXPECT_EQ(ParseHtml(utf8, L"http://h/", L"text/html").title, L"\u4e2d");
  EXPECT_FALSE(ParseHtml("<b>no title</b>", L"http://h/", L"text/html").has_title);
}

}  // namespace
