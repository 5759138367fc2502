/*
 * Runs CurlHttpGet against a local server that answers from a scripted list of replies and records
 * each request. Every fetch appends its body through Collect. Get retries up to the given count
 * while the status is not 200 and returns CURLE_OK only on a 200. Cookies from a 200 are kept in
 * g_savedCookies under g_cookieLock and sent with later fetches, so SetUp empties that list to
 * keep tests apart. curl's global state is set up once for the whole suite.
 */
#include "CurlHttpGet.h"

#include <gtest/gtest.h>

#include "LocalHttpServer.h"

namespace {

// A curl write callback: it appends size * count bytes and returns that same number, which curl
// takes to mean that every byte was handled.
size_t Collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

class CurlHttpGetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CurlGlobalInit(); }
  static void TearDownTestSuite() { CurlGlobalCleanup(); }
  void SetUp() override {
    CAutoCritSec guard(g_cookieLock);
    g_savedCookies.clear();
  }

  // One fetch with a fresh component, as the settings fetch makes it.
  static CURLcode Fetch(const std::string& url, std::string& body, long timeout = 5, int retries = 0) {
    CurlHttpGet get;
    return get.Get(url, Collect, &body, timeout, retries);
  }
};

TEST_F(CurlHttpGetTest, SucceedsOnlyOnStatus200) {
  LocalHttpServer server({{200, "{\"ok\":1}"}});
  std::string body;
  EXPECT_EQ(Fetch(server.Url("/cfg?gid=1"), body), CURLE_OK);
  EXPECT_EQ(body, "{\"ok\":1}");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].text.rfind("GET /cfg?gid=1 HTTP/1.1\r\n", 0), 0u);
}

TEST_F(CurlHttpGetTest, RetriesUntil200AndKeepsEveryBody) {
  LocalHttpServer server({{404, "a"}, {404, "b"}, {404, "c"}, {200, "ok"}});
  std::string body;
  EXPECT_EQ(Fetch(server.Url("/"), body, 5, 3), CURLE_OK);
  EXPECT_EQ(body, "abcok");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (size_t i = 1; i < requests.size(); ++i) {
    // Attempts arrive at least 45 ms apart, so Get waits between retries. The bodies of failed
    // attempts are appended as well, which gives "abcok".
    EXPECT_GE(requests[i].arrival - requests[i - 1].arrival, std::chrono::milliseconds(45)) << i;
  }
}

TEST_F(CurlHttpGetTest, AttemptStartLetsTheCallerKeepTheLastBody) {
  LocalHttpServer server({{404, "a"}, {404, "b"}, {200, "ok"}});
  std::string body;
  CurlHttpGet get;
  const auto clear = [](void* sink) { static_cast<std::string*>(sink)->clear(); };
  // The last argument runs as each attempt starts; clearing the body there leaves only the text of
  // the final reply.
  EXPECT_EQ(get.Get(server.Url("/"), Collect, &body, 5, 3, clear), CURLE_OK);
  EXPECT_EQ(body, "ok");
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(CurlHttpGetTest, GivesUpAfterTheRetries) {
  struct Case {
    int retries;
    size_t attempts;
  };
  // retries counts extra attempts: 0 gives one request and 2 give three. -1 gives no request at
  // all, yet the HTTP error is still returned.
  for (const Case& c : {Case{0, 1}, Case{2, 3}, Case{-1, 0}}) {
    LocalHttpServer server({{404, "x"}});
    std::string body;
    EXPECT_EQ(Fetch(server.Url("/"), body, 5, c.retries), CURLE_HTTP_RETURNED_ERROR) << c.retries;
    EXPECT_EQ(server.Requests().size(), c.attempts) << c.retries;
  }
}

TEST_F(CurlHttpGetTest, RedirectIsNotFollowed) {
  LocalHttpServer server({{302, "", {"Location: /elsewhere"}}});
  std::string body;
  EXPECT_EQ(Fetch(server.Url("/"), body, 5, 1), CURLE_HTTP_RETURNED_ERROR);
  const auto requests = server.Requests();
  // With one retry the second request asks for / again and not /elsewhere, so a 302 counts as a
  // failed attempt.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].text.rfind("GET / ", 0), 0u);
}

TEST_F(CurlHttpGetTest, SlowAnswerTimesOut) {
  HttpReply late{200, "late"};
  late.held = true;  // answered only as the server goes
  LocalHttpServer server({late});
  std::string body;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(server.Url("/"), body, 1, 0), CURLE_HTTP_RETURNED_ERROR);
  // The fetch's 1 s limit ended it: not the server, which holds the answer for a minute, nor the 5 s of the settings
  // fetch, which could not end it before 5 s.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            4000);
  EXPECT_EQ(body, "");
}

TEST_F(CurlHttpGetTest, NoServerIsAFailedAttempt) {
  std::string url;
  {
    LocalHttpServer server({{200, ""}});
    url = server.Url("/");
  }  // the port is closed again
  std::string body;
  // A refused connection, even after its retry, comes back as the same HTTP error code as a bad
  // status.
  EXPECT_EQ(Fetch(url, body, 2, 1), CURLE_HTTP_RETURNED_ERROR);
}

TEST_F(CurlHttpGetTest, CookiesOfA200GoWithTheNextFetches) {
  LocalHttpServer server({{200, "", {"Set-Cookie: sid=abc; Path=/"}}, {200, ""}, {200, ""}});
  std::string body;
  ASSERT_EQ(Fetch(server.Url("/login"), body), CURLE_OK);
  ASSERT_EQ(Fetch(server.Url("/a"), body), CURLE_OK);  // answered without cookies
  ASSERT_EQ(Fetch(server.Url("/b"), body), CURLE_OK);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Header("Cookie"), "");
  EXPECT_EQ(requests[1].Header("Cookie"), "sid=abc");
  EXPECT_EQ(requests[2].Header("Cookie"), "sid=abc");
  CAutoCritSec guard(g_cookieLock);
  ASSERT_EQ(g_savedCookies.size(), 1u);
  // The saved entry holds the cookie's name and value separated by a tab, as in curl's cookie-list
  // lines.
  EXPECT_NE(g_savedCookies.front().find("sid\tabc"), std::string::npos);
}

TEST_F(CurlHttpGetTest, NewerCookiesReplaceTheSavedOnes) {
  LocalHttpServer server(
      {{200, "", {"Set-Cookie: sid=abc; Path=/"}}, {200, "", {"Set-Cookie: sid=def; Path=/"}}, {200, ""}});
  std::string body;
  ASSERT_EQ(Fetch(server.Url("/"), body), CURLE_OK);
  ASSERT_EQ(Fetch(server.Url("/"), body), CURLE_OK);
  ASSERT_EQ(Fetch(server.Url("/"), body), CURLE_OK);
  EXPECT_EQ(server.Requests()[2].Header("Cookie"), "sid=def");
}

TEST_F(CurlHttpGetTest, WithoutSavedCookiesEachFetchDropsTheHandlesCookies) {
  // The first answer sets a cookie but is no 200, so nothing is saved; the same component fetches again.
  LocalHttpServer server({{404, "", {"Set-Cookie: sid=abc; Path=/"}}, {200, ""}});
  CurlHttpGet get;
  std::string body;
  EXPECT_EQ(get.Get(server.Url("/"), Collect, &body, 5, 0), CURLE_HTTP_RETURNED_ERROR);
  EXPECT_EQ(get.Get(server.Url("/"), Collect, &body, 5, 0), CURLE_OK);
  ASSERT_EQ(server.Requests().size(), 2u);
  // The second request carries no cookie, so a component used for another Get does not keep the
  // cookie from a failed attempt.
  EXPECT_EQ(server.Requests()[1].Header("Cookie"), "");
}

}  // namespace
