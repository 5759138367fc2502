// Pages calling native code through the library's and the host's script objects, in a real renderer process.
#include <gtest/gtest.h>

#include <string>

#include "PumpTasks.h"
#include "RuntimeTestHost.h"
#include "TestBrowser.h"
#include "TestFiles.h"
#include "TestText.h"
#include "support/http_server.h"

namespace {

// Opens a page with the given script and keeps the browser until the test ends.
class ScriptBridge : public testing::Test {
 protected:
  void Load(const std::string& name, const std::string& script) {
    mark = Host().Mark();
    ASSERT_TRUE(browser.Open(WritePage(name, "<body>" + name + "<script>\n" + script + "\n</script></body>")));
    id = browser.browser()->GetIdentifier();
  }
  std::string Report(const std::string& tag) {
    std::string text = "(no report " + tag + ")";
    Host().WaitForReport(tag, 10000, &text, mark);
    return text;
  }
  // The arguments of the first post named `name` whose argument `index` is `text`.
  std::string PostArgs(const std::string& name, size_t index, const std::string& text) {
    PostRecord record;
    bool seen = Host().WaitForPost(
        [&](const PostRecord& post) {
          return post.name == name && post.texts.size() > index && post.texts[index] == text;
        },
        10000, &record, mark);
    return seen ? record.args : "(no post)";
  }

  TestBrowser browser;
  int id = 0;
  size_t mark = 0;
};

}  // namespace

TEST_F(ScriptBridge, SynchronousCallGivesTheHostEachValueType) {
  Load("sync.html", "report('sync', QVTestSyn.Describe(true, 7, 2.5, 'abc'));");
  EXPECT_EQ("id=" + std::to_string(id) + ";fn=Describe;VT_BOOL:1,VT_I4:7,VT_R8:2.5,VT_BSTR:abc", Report("sync"));
}

TEST_F(ScriptBridge, AsynchronousCallReachesDoJsPostOnTheUiThread) {
  Load("async.html", "QVTestAsyn.Post(true, 7, 2.5, 'abc');");
  PostRecord record;
  ASSERT_TRUE(Host().WaitForPost([](const PostRecord& post) { return post.name == "Post"; }, 10000, &record, mark));
  EXPECT_EQ("VT_I4:-1,VT_BOOL:1,VT_I4:7,VT_R8:2.5,VT_BSTR:abc", record.args);
  EXPECT_EQ(id, record.browserId);
  EXPECT_NE(MainThreadId(), record.threadId);
}

TEST_F(ScriptBridge, FirstPostWithoutCallbackUsesTheDummyUnderIdZero) {
  Load("first.html",
       "QVWebApp.PostCPPTask('x', 'y');\n"
       "var poll = setInterval(function() {\n"
       "  var after = QVWebApp.SendCPPTask('after', '');\n"
       "  if (after) { clearInterval(poll); report('after', after); }\n"
       "}, 20);");
  EXPECT_EQ("VT_I4:0,VT_EMPTY,VT_BSTR:x,VT_BSTR:y", PostArgs("PostCPPTask", 2, "VT_BSTR:x"));
  EXPECT_EQ("PostCPPTask|_dummyCallback|VT_EMPTY", Report("after"));
}

// Every report's reply runs _dummyCallback, which replaces the host's after-callback record: a page that reads
// the record does so before it reports anything.
TEST_F(ScriptBridge, ImmediateReplyRunsTheCallbackWithTheHostsExtras) {
  Load("callback.html",
       "QVTestAsyn.Post(function withExtras() {\n"
       "  var extras = JSON.stringify(Array.prototype.slice.call(arguments));\n"
       "  setTimeout(function() {\n"
       "    var after = QVWebApp.SendCPPTask('after', '');\n"
       "    report('extras', extras);\n"
       "    report('after', after);\n"
       "  }, 0);\n"
       "  return 5;\n"
       "}, 'a', 'b');");
  EXPECT_EQ("VT_I4:0,VT_EMPTY,VT_BSTR:a,VT_BSTR:b", PostArgs("Post", 2, "VT_BSTR:a"));
  EXPECT_EQ("[42,\"extra\",null]", Report("extras"));
  EXPECT_EQ("Post|withExtras|VT_I4:5", Report("after"));
}

// Both objects draw their callback ids from one counter, so neither callback replaces the other.
TEST_F(ScriptBridge, CallbacksOfTwoScriptObjectsBothRun) {
  Load("shared.html",
       "QVWebApp.PostCPPTask('p', 'q', function one() { report('one', arguments.length); });\n"
       "QVTestAsyn.Post(function two() { report('two', arguments.length); }, 'z');");
  EXPECT_EQ("VT_I4:0,VT_EMPTY,VT_BSTR:p,VT_BSTR:q", PostArgs("PostCPPTask", 2, "VT_BSTR:p"));
  EXPECT_EQ("VT_I4:1,VT_EMPTY,VT_BSTR:z", PostArgs("Post", 2, "VT_BSTR:z"));
  EXPECT_EQ("0", Report("one")) << "a reply carries no values, and this host adds none";
  EXPECT_EQ("0", Report("two"));
}

TEST_F(ScriptBridge, ArgumentShapes) {
  Load("shapes.html",
       "QVTestAsyn.Post();\n"
       "QVTestAsyn.Post('nested', [1, [2, 3]], 'c');\n"
       "QVTestAsyn.Post('endfn', 'b', function() {});\n"
       "QVTestAsyn.Post('endobj', {k: 1});\n"
       "QVTestAsyn.Post('hole', null, 'c');\n"
       "QVTestAsyn.Post('empty', []);\n"
       "var cyclic = []; cyclic.push(cyclic, cyclic, 1); QVTestAsyn.Post('cyclic', cyclic);\n"
       "var deep = []; for (var i = 0; i < 5000; i++) deep = [deep]; QVTestAsyn.Post('deep', deep);\n"
       "report('done', 'ok');");
  EXPECT_EQ("VT_I4:-1,VT_BSTR:nested,VT_EMPTY,VT_BSTR:c", PostArgs("Post", 1, "VT_BSTR:nested"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:endfn,VT_BSTR:b", PostArgs("Post", 1, "VT_BSTR:endfn"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:endobj", PostArgs("Post", 1, "VT_BSTR:endobj"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:hole,VT_EMPTY,VT_BSTR:c", PostArgs("Post", 1, "VT_BSTR:hole"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:empty,VT_EMPTY", PostArgs("Post", 1, "VT_BSTR:empty"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:cyclic,VT_EMPTY", PostArgs("Post", 1, "VT_BSTR:cyclic"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:deep,VT_EMPTY", PostArgs("Post", 1, "VT_BSTR:deep"));
  EXPECT_EQ("ok", Report("done")) << "the renderer survived the cyclic and the deep array";
  // Only this page's posts: an earlier test's call without arguments must not answer for this one.
  bool emptyCall = false;
  const std::vector<PostRecord> posts = Host().Posts();
  for (size_t i = mark; i < posts.size(); ++i) {
    if (posts[i].name == "Post" && posts[i].browserId == id && posts[i].texts.empty()) emptyCall = true;
  }
  EXPECT_TRUE(emptyCall) << "a call without arguments carries an empty list";
  EXPECT_EQ(0, browser.delegate().Count("terminated"));
}

// An array that shares its sub-arrays would take 2^40 conversions; the call's budget ends it, that argument and
// the ones after it arrive as null, and a line is logged. A call within the budget keeps every argument.
TEST_F(ScriptBridge, ConversionOfOneCallIsBounded) {
  LogTail log(nullptr);
  Load("bounded.html",
       "var shared = [1]; for (var i = 0; i < 40; i++) shared = [shared, shared];\n"
       "QVTestAsyn.Post('shared', shared, 'after');\n"
       "var wide = []; for (var j = 0; j < 1000; j++) wide.push([j, 'x']);\n"
       "QVTestAsyn.Post('wide', wide, 'kept');\n"
       "report('done', 'ok');");
  EXPECT_EQ("VT_I4:-1,VT_BSTR:shared,VT_EMPTY,VT_EMPTY", PostArgs("Post", 1, "VT_BSTR:shared"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:wide,VT_EMPTY,VT_BSTR:kept", PostArgs("Post", 1, "VT_BSTR:wide"));
  EXPECT_EQ("ok", Report("done"));
  EXPECT_EQ(1, log.Count("script values past 100000 in one call became null"));
}

// The engine also calls numbers from 2^31 to 2^32-1 integers: they reach the host unsigned on the synchronous
// road, as doubles on the asynchronous one and unsigned as a page function's result, never negative.
TEST_F(ScriptBridge, NumbersAboveTheSignedRange) {
  Load("unsigned.html",
       "var values = [3000000000, 4294967295, 2147483648, 2147483647, -2147483648, -1];\n"
       "var sync = QVTestSyn.Describe.apply(null, values);\n"
       "QVTestAsyn.Post.apply(null, ['unsigned'].concat(values));\n"
       "QVTestAsyn.Post(function big() {\n"
       "  setTimeout(function() {\n"
       "    var after = QVWebApp.SendCPPTask('after', '');\n"
       "    report('sync', sync);\n"
       "    report('after', after);\n"
       "  }, 0);\n"
       "  return 3000000000;\n"
       "}, 'result');");
  EXPECT_EQ("id=" + std::to_string(id) +
                ";fn=Describe;VT_UI4:3000000000,VT_UI4:4294967295,VT_UI4:2147483648,VT_I4:2147483647,"
                "VT_I4:-2147483648,VT_I4:-1",
            Report("sync"));
  EXPECT_EQ(
      "VT_I4:-1,VT_BSTR:unsigned,VT_R8:3e+09,VT_R8:4.29497e+09,VT_R8:2.14748e+09,VT_I4:2147483647,"
      "VT_I4:-2147483648,VT_I4:-1",
      PostArgs("Post", 1, "VT_BSTR:unsigned"));
  EXPECT_EQ("Post|big|VT_UI4:3000000000", Report("after"));
}

TEST_F(ScriptBridge, CallKindFollowsTheFunctionName) {
  Load("kinds.html",
       "report('sync', QVTestAsyn.SendCPPTask('describe', 1));\n"
       "QVTestSyn.PostCPPTask('bysync', 'y');\n"
       "report('plain', typeof QVWebApp.SendCPPTask('describe', 'json'));");
  EXPECT_EQ("id=" + std::to_string(id) + ";fn=SendCPPTask;VT_BSTR:describe,VT_I4:1", Report("sync"));
  EXPECT_EQ("VT_I4:-1,VT_BSTR:bysync,VT_BSTR:y", PostArgs("PostCPPTask", 1, "VT_BSTR:bysync"));
  EXPECT_EQ("string", Report("plain"));
}

TEST_F(ScriptBridge, ResultsOfDoJsSend) {
  Load("results.html",
       "function t(v) { return typeof v + ':' + String(v); }\n"
       "report('results', [t(QVWebApp.SendCPPTask('uint', '')), t(QVWebApp.SendCPPTask('ui4', '')),\n"
       "  t(QVWebApp.SendCPPTask('none', '')), t(QVWebApp.SendCPPTask('bool', '')),\n"
       "  t(QVWebApp.SendCPPTask('int', ''))].join('|'));");
  EXPECT_EQ("number:4294967295|undefined:undefined|undefined:undefined|boolean:true|number:-7", Report("results"));
}

TEST_F(ScriptBridge, TextsReachTheHostAsUtf16) {
  Load("texts.html",
       "report('cjk', QVTestSyn.Describe('\\u4e2d\\u6587'));\n"
       "report('nul', QVTestSyn.Describe('a\\u0000b'));");
  EXPECT_EQ("id=" + std::to_string(id) + ";fn=Describe;VT_BSTR:中文", Report("cjk"));
  EXPECT_EQ("id=" + std::to_string(id) + ";fn=Describe;VT_BSTR:a", Report("nul"));
}

// A browser's first page holds a frame from another host whose script calls at once, while the page's own script
// is still on its way: every call reaches DoJsPost in every run, before the frame's popup request.
TEST(ScriptBridgeFrames, AFrameFromAnotherHostThatCallsAtOnceReachesDoJsPost) {
  constexpr int kRuns = 10;
  constexpr int kCalls = 5;
  cef_test::PageWithForeignFrame page("for (var i = 0; i < " + std::to_string(kCalls) +
                                          "; i++) QVTestAsyn.Post('early', i);\n"
                                          "window.open('about:blank');",
                                      "var pageScript = 1;", 300);
  LogTail log(nullptr);
  int runsWithLosses = 0;
  for (int run = 0; run < kRuns; ++run) {
    size_t mark = Host().Mark();
    TestBrowser browser;
    browser.delegate().popupHandled = true;
    ASSERT_TRUE(browser.Open(WideOfUtf8(page.Url())));
    ASSERT_TRUE(browser.delegate().WaitFor("beforepopup", 1, 10000)) << "the frame's script ran";
    std::vector<PostRecord> posts = Host().Posts();
    int arrived = 0;
    for (size_t i = mark; i < posts.size(); ++i) {
      const PostRecord& post = posts[i];
      if (post.name != "Post" || post.texts.size() != 3 || post.texts[1] != "VT_BSTR:early") continue;
      EXPECT_EQ(browser.browser()->GetIdentifier(), post.browserId);
      EXPECT_EQ("VT_I4:" + std::to_string(arrived), post.texts[2]);
      ++arrived;
    }
    if (arrived != kCalls) ++runsWithLosses;
    EXPECT_TRUE(browser.Close());
  }
  EXPECT_EQ(0, runsWithLosses) << "runs out of " << kRuns << " in which calls were lost";
  EXPECT_EQ(0, log.Count("Post not sent:"));
}
