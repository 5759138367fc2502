/*
 * Checks the QVLOG macros. At compile time, QualifiedName must pull the scope-qualified function
 * name out of a signature and SourceUnit must keep only the file name of a path. At run time, a
 * logged line must carry the process id, file, line and function after its timestamp and level.
 * The fixture sends the process logger's lines to a capture handler for one test. The last test
 * checks that every thread gets the same logger, whose base name is the executable's stem in a log
 * folder beside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string_view>
#include <thread>

#include "QvLog.h"

namespace {

// A constexpr comparison, so the checks below can run inside static_assert.
constexpr bool NameIs(std::string_view actual, std::string_view expected) { return actual == expected; }

// Worked out at compile time; each signature in GCC's own spelling.
static_assert(NameIs(qvlog::QualifiedName("int QvCefSdk::get_dpi_ex(int*, int)").text, "QvCefSdk::get_dpi_ex"));
// The return type and parameter list are stripped, leaving scope and name.
static_assert(NameIs(qvlog::QualifiedName("LRESULT CMsgPumpWnd::HandleMessage(UINT, WPARAM, LPARAM)").text,
                     "CMsgPumpWnd::HandleMessage"));
static_assert(NameIs(qvlog::QualifiedName("static void browser_mgr::reloadAll()").text, "browser_mgr::reloadAll"));
static_assert(NameIs(qvlog::QualifiedName("CMainWnd::CMainWnd()").text, "CMainWnd::CMainWnd"));
static_assert(NameIs(qvlog::QualifiedName("virtual CMainWnd::~CMainWnd()").text, "CMainWnd::~CMainWnd"));
// Template arguments inside the name stay, while the trailing [with ...] bindings, the return type
// and const go.
static_assert(NameIs(qvlog::QualifiedName("std::map<int, std::basic_string<char> > a::B<T>::Get(int) const [with T "
                                          "= int]")
                         .text,
                     "a::B<T>::Get"));
// Parentheses inside the return type are not taken for the parameter list.
static_assert(NameIs(qvlog::QualifiedName("std::function<void(int)> Make(int)").text, "Make"));
// Operator names keep their own symbol, even when it is parentheses or <.
static_assert(NameIs(qvlog::QualifiedName("bool Key::operator()(int) const").text, "Key::operator()"));
static_assert(NameIs(qvlog::QualifiedName("bool Key::operator<(const Key&) const").text, "Key::operator<"));
// A conversion operator keeps its target type.
static_assert(NameIs(qvlog::QualifiedName("Key::operator bool() const").text, "Key::operator bool"));
// operator inside an ordinary name is not taken for an operator.
static_assert(NameIs(qvlog::QualifiedName("void Cooperator(int)").text, "Cooperator"));
// A lambda's suffix is dropped, so a lambda logs as its enclosing function.
static_assert(NameIs(qvlog::QualifiedName("CMainWnd::Init()::<lambda()>").text, "CMainWnd::Init"));
static_assert(NameIs(qvlog::QualifiedName("void {anonymous}::Helper()").text, "{anonymous}::Helper"));
// SourceUnit cuts at the last backslash or slash, and a bare name stays as it is.
static_assert(NameIs(qvlog::SourceUnit("C:\\src\\webview\\runtime\\QvCefSdk.cpp"), "QvCefSdk.cpp"));
static_assert(NameIs(qvlog::SourceUnit("/work/webview/runtime/dllmain.cpp"), "dllmain.cpp"));
static_assert(NameIs(qvlog::SourceUnit("bare.cpp"), "bare.cpp"));

std::vector<std::string> g_captured;
void Capture(int level, const char* text, int length) {
  // Every QVLOG line arrives at level 2.
  EXPECT_EQ(level, 2);
  g_captured.emplace_back(text, length);
}

// The process logger's lines go to the capture for the life of one test.
class QvLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(GetLogger(), nullptr);
    GetLogger()->handler = Capture;
    g_captured.clear();
  }
  void TearDown() override { GetLogger()->handler = nullptr; }

  // Builds the part of a line after its 30-character prefix: 23 characters of timestamp, a space,
  // INFO padded to five, and a space.
  static std::string Suffix(int line, const char* function, const char* text) {
    return "[" + std::to_string(GetCurrentProcessId()) + "]-[QvLogTest.cpp:" + std::to_string(line) + ":" + function +
           "] " + text + "\n";
  }
};

struct CSampleWnd {
  int HandleMessage(unsigned message, const wchar_t* text) {
    QVLOG("msg:%u text[%s]", message, WideToAnsiOrEmpty(text).c_str());
    // __LINE__ - 1 is the QVLOG line, so the test can compare it with the logged line number.
    return __LINE__ - 1;
  }
  static int Static() {
    int line = 0;
    // The function logged is Static, not the lambda.
    auto inner = [&line] {
      QVLOG("from lambda");
      line = __LINE__ - 1;
    };
    inner();
    return line;
  }
};

template <typename T>
int Generic(T value) {
  QVLOG("value %d", static_cast<int>(value));
  return __LINE__ - 1;
}

TEST_F(QvLogTest, LineCarriesProcessFileLineAndQualifiedFunction) {
  int line = CSampleWnd().HandleMessage(15, L"\u4E2D");
  ASSERT_EQ(g_captured.size(), 1u);
  ASSERT_GT(g_captured[0].size(), 30u);
  EXPECT_TRUE(
      std::regex_match(g_captured[0].substr(0, 30), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  )")))
      << g_captured[0];
  // The wide argument arrives as its code-page bytes, and the anonymous namespace shows in the
  // function name.
  EXPECT_EQ(g_captured[0].substr(30), Suffix(line, "{anonymous}::CSampleWnd::HandleMessage", "msg:15 text[\xD6\xD0]"));
}

TEST_F(QvLogTest, LambdasAndTemplatesLogTheirFunction) {
  int lambdaLine = CSampleWnd::Static();
  int templateLine = Generic(3.5);
  ASSERT_EQ(g_captured.size(), 2u);
  EXPECT_EQ(g_captured[0].substr(30), Suffix(lambdaLine, "{anonymous}::CSampleWnd::Static", "from lambda"));
  EXPECT_EQ(g_captured[1].substr(30), Suffix(templateLine, "{anonymous}::Generic", "value 3"));
}

TEST_F(QvLogTest, ExplicitSourceUnit) {
  // The given path replaces the file name and is cut to its last component, while the function is
  // still the test body.
  QVLOG_AS("C:\\src\\QvCefSdk.cpp", "call %s", "close_all");
  ASSERT_EQ(g_captured.size(), 1u);
  EXPECT_NE(g_captured[0].find("]-[QvCefSdk.cpp:"), std::string::npos) << g_captured[0];
  EXPECT_NE(g_captured[0].find(":QvLogTest_ExplicitSourceUnit_Test::TestBody] call close_all\n"), std::string::npos)
      << g_captured[0];
}

TEST(LibraryLoggerTest, OneLoggerPerProcessBesideTheModule) {
  LogWriter* seen[4] = {};
  std::vector<std::thread> threads;
  // Four threads race for the first call, and all must get the one logger.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = GetLogger(); });
  for (auto& thread : threads) thread.join();
  for (LogWriter* logger : seen) EXPECT_EQ(logger, GetLogger());

  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  // In this test binary the module is the executable itself.
  EXPECT_EQ(GetSelfModuleHandle(), GetModuleHandleA(nullptr));
  std::filesystem::path exe(module);
  // The log folder beside the executable, plus the executable's name without its extension.
  std::string expected = (exe.parent_path() / "log" / exe.stem()).string();
  EXPECT_STREQ(GetLogger()->baseName, expected.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(exe.parent_path() / "log"));
}

}  // namespace
