/*
 * Tests that CefCommandLine splits one Windows command string into a program, switches and plain
 * arguments. They check that appended switches lose their leading dashes and keep their append
 * order in the rebuilt string, while a lookup returns the last value given. They also check that
 * the global command line ignores changes and that a copy of it can be changed.
 */
#include "include/cef_command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CefCommandLine, ParsesSwitchesValuesAndArgumentsAsChromiumDoes) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromString(
      L"\"C:\\Program Files\\app.exe\" --type=renderer -Single /Slash=\"a b\" plain -- --not-a-switch");
  EXPECT_EQ(line->GetProgram().ToString(), "C:\\Program Files\\app.exe");
  EXPECT_EQ(line->GetSwitchValue("type").ToString(), "renderer");
  EXPECT_TRUE(line->HasSwitch("single"));  // names compare without case on Windows
  EXPECT_EQ(line->GetSwitchValue("slash").ToString(), "a b");
  CefCommandLine::ArgumentList arguments;
  line->GetArguments(arguments);
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[0].ToString(), "plain");
  // Everything after the lone -- is an argument, even text that starts with dashes, so it is
  // listed here and is not a switch.
  EXPECT_EQ(arguments[1].ToString(), "--not-a-switch");
  EXPECT_FALSE(line->HasSwitch("not-a-switch"));
}

TEST(CefCommandLine, AppendedSwitchesStripTheirDashesKeepOrderAndTheLastValueWins) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromString(L"app.exe");
  line->AppendSwitch("--no-proxy-server");
  line->AppendSwitchWithValue("lang", "zh-CN");
  line->AppendSwitch("expose-gc");
  line->AppendSwitchWithValue("--lang", "en-US");
  EXPECT_TRUE(line->HasSwitch("no-proxy-server"));
  EXPECT_TRUE(line->HasSwitch("--no-proxy-server"));
  EXPECT_EQ(line->GetSwitchValue("lang").ToString(), "en-US");
  // The rebuilt string keeps both lang switches in the order they were appended. Only the lookup
  // above and the switch map, with three names for four appends, fold the duplicate into one.
  EXPECT_EQ(line->GetCommandLineString().ToString(), "app.exe --no-proxy-server --lang=zh-CN --expose-gc --lang=en-US");
  CefCommandLine::SwitchMap switches;
  line->GetSwitches(switches);
  EXPECT_EQ(switches.size(), 3u);
  // The string reads back as the same command line.
  CefRefPtr<CefCommandLine> again = CefCommandLine::CreateCommandLine();
  again->InitFromString(line->GetCommandLineString());
  EXPECT_EQ(again->GetSwitchValue("lang").ToString(), "en-US");
}

TEST(CefCommandLine, TheGlobalCommandLineIsReadOnly) {
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(global->IsReadOnly());
  global->AppendSwitch("changed");
  EXPECT_FALSE(global->HasSwitch("changed"));
  EXPECT_FALSE(global->Copy()->IsReadOnly());
}

}  // namespace
