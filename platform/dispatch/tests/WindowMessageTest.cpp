/*
 * Tests how WindowMessage::Build turns a JSON request into a main-window message. A parameterised
 * suite feeds malformed requests and checks that the error text names each fault. A table checks
 * every listed message, given by name and by number, for its number and for whether it is sent or
 * posted. Delivery to a null window must fail with an explaining text.
 */
#include "WindowMessage.h"

#include <gtest/gtest.h>

#include "JsonText.h"
#include "QV_DispatchMessages.h"

namespace dispatch {
namespace {

// A parse failure is a non-fatal expectation, so the test goes on with the partly filled value and
// prints the parser's text.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  std::string error;
  EXPECT_TRUE(ParseJson(text, value, error)) << error;
  return value;
}

struct Faulty {
  const char* request;
  const char* fault;  // a part of the fault text
};

class FaultyWindowMessageTest : public testing::TestWithParam<Faulty> {};

TEST_P(FaultyWindowMessageTest, IsRefusedWithAClearText) {
  WindowMessage message;
  std::string error;
  EXPECT_FALSE(message.Build(Parse(GetParam().request), error));
  // Only a part of the error is matched, so wording around the fault may change.
  EXPECT_NE(error.find(GetParam().fault), std::string::npos) << error;
}

// Limits lie one past each end: 4294967296 is 2^32, and the shortcut range -2147483648 to
// 4294967295 takes both signed and unsigned 32-bit values. Members are checked per message:
// "error" is accepted for WM_RUN_BKGAME but unknown for WM_GAME_ERROR, and "wparam" for
// WM_SHOWMAINWINDOW but not WM_PIPE_READY.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyWindowMessageTest,
    testing::Values(Faulty{R"({})", "\"message\" is missing"}, Faulty{R"([6044])", "must be a JSON object"},
                    Faulty{R"({"message": "WM_NOPE"})", "unknown message \"WM_NOPE\""},
                    Faulty{R"({"message": 6042})", "unknown message 6042"},
                    Faulty{R"({"message": "WM_UPDATE_GAME", "nmae": "x"})", "unknown member \"nmae\""},
                    Faulty{R"({"message": "WM_UPDATE_GAME", "name": ["x"]})", "\"name\" must be a text"},
                    Faulty{R"({"message": "WM_RUN_BKGAME", "error": 2})", "\"error\" must be true, false, 1 or 0"},
                    Faulty{R"({"message": "WM_GAME_ERROR", "error": 1})", "unknown member \"error\""},
                    Faulty{R"({"message": "WM_QUERY_INTERFACE_CALLBACK"})", "\"browser_id\" is missing"},
                    Faulty{R"({"message": "WM_QUERY_INTERFACE_CALLBACK", "browser_id": 4294967296})",
                           "\"browser_id\" must be a 32-bit integer"},
                    Faulty{R"({"message": "WM_SHOWMAINWINDOW", "wparam": 3})", "\"wparam\" must be 0, 1 or 2"},
                    Faulty{R"({"message": "WM_PIPE_READY", "wparam": 1})", "unknown member \"wparam\""},
                    Faulty{"{\"message\": \"WM_UPDATE_GAME\", \"name\": \"\xc3\x28\"}", "not valid UTF-8"},
                    Faulty{R"({"message": "WM_CHECK_BROWSER_READY", "shortcut": 4294967296})",
                           "\"shortcut\" must be true, false or an integer from -2147483648 to 4294967295"},
                    Faulty{R"({"message": "WM_CHECK_BROWSER_READY", "shortcut": -2147483649})", "\"shortcut\" must be"},
                    Faulty{R"({"message": "WM_CHECK_BROWSER_READY", "shortcut": 1.5})", "\"shortcut\" must be"},
                    Faulty{R"({"message": "WM_CHECK_BROWSER_READY", "shortcut": "1"})", "\"shortcut\" must be"}));

TEST(WindowMessageTest, TravelsAsTheMainWindowExpects) {
  struct Expected {
    const char* name;
    UINT number;
    bool sent;
  };
  // Only WM_GET_BROWSER_ID and WM_CHECK_BROWSER_READY are sent; the rest are posted.
  const Expected all[] = {
      {"WM_SSGAMERUN_REQUEST", 6039, false},  {"WM_SHOWMAINWINDOW", 6040, false},    {"WM_FORCE_RESTART", 6043, false},
      {"WM_UPDATE_GAME", 6044, false},        {"WM_UPDATE_GAME_ERROR", 6045, false}, {"WM_RUN_BKGAME", 6047, false},
      {"WM_GAME_ERROR", 6049, false},         {"WM_GET_BROWSER_ID", 6050, true},     {"WM_MINIWIN_SHOW", 6053, false},
      {"WM_MINIWIN_HIDE", 6054, false},       {"WM_PIPE_NOT_EXIST", 6057, false},    {"WM_PIPE_READY", 6058, false},
      {"WM_CHECK_BROWSER_READY", 6059, true},
  };
  for (const Expected& expected : all) {
    // Each message is built twice, once from its quoted name and once from its bare number, e.g.
    // "WM_UPDATE_GAME" and 6044, and both must give the same result.
    for (const std::string& id : {std::string("\"") + expected.name + "\"", std::to_string(expected.number)}) {
      WindowMessage message;
      std::string error;
      ASSERT_TRUE(message.Build(Parse("{\"message\": " + id + "}"), error)) << id << ": " << error;
      EXPECT_EQ(message.Name(), expected.name);
      EXPECT_EQ(message.Number(), expected.number);
      EXPECT_EQ(message.IsSent(), expected.sent) << expected.name;
    }
  }
  WindowMessage query;
  std::string error;
  // Kept out of the table because a bare request lacks the required browser_id.
  EXPECT_TRUE(query.Build(Parse(R"({"message": "WM_QUERY_INTERFACE_CALLBACK", "browser_id": 1})"), error));
  EXPECT_EQ(query.Number(), WM_QUERY_INTERFACE_CALLBACK);

  LRESULT result = 0;
  // With no window to deliver to, Deliver answers false and says the window does not exist.
  EXPECT_FALSE(query.Deliver(nullptr, result, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
}

}  // namespace
}  // namespace dispatch
