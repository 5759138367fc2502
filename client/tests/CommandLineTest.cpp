/*
 * Checks the parser that turns command-line text into a table of named switches with optional
 * values. The parameterized cases pass text to CCommandLine's constructor and look up each switch
 * with HasSwitch and GetSwitchValue. The plain tests cover empty text, case in lookups and
 * reparsing with Parse.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Switches = std::vector<std::pair<std::wstring, std::wstring>>;

struct ParseCase {
  const wchar_t* text;
  Switches expected;  // every switch that must be there, with its value
  // Names that must not be found; an empty name here checks that a lone dash makes no switch.
  std::vector<std::wstring> absent;
};

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, FillsTheTable) {
  const ParseCase& c = GetParam();
  const CCommandLine line(c.text);
  for (const auto& [name, value] : c.expected) {
    EXPECT_TRUE(line.HasSwitch(name)) << name;
    EXPECT_EQ(line.GetSwitchValue(name), value) << name;
  }
  for (const auto& name : c.absent) EXPECT_FALSE(line.HasSwitch(name)) << name;
}

// Each case shows one rule. '-' and '/' both start a switch, ':' or '=' separates its value,
// quotes group words even with no closing quote, and of two names equal apart from case the first
// wins. A dash inside a word starts a switch, and a second dash becomes part of the name. Case
// folding covers only ASCII letters, so Ä and ä stay apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParse,
    ::testing::Values(
        ParseCase{L"-shortcut:C:\\Games\\a.exe -param:x", {{L"shortcut", L"C:\\Games\\a.exe"}, {L"param", L"x"}}, {}},
        ParseCase{L"/Mini", {{L"mini", L""}}, {}},
        ParseCase{L"-name:\"two words\" -next", {{L"name", L"two words"}, {L"next", L""}}, {}},
        ParseCase{L"-a=1 -A=2", {{L"a", L"1"}}, {}}, ParseCase{L"-a:1 -a:2", {{L"a", L"1"}}, {}},
        ParseCase{L"-name:\"no end here", {{L"name", L"no end here"}}, {}},
        ParseCase{L"-a -b", {{L"a", L""}, {L"b", L""}}, {}}, ParseCase{L"-a:", {{L"a", L""}}, {}},
        ParseCase{L"abc-def", {{L"def", L""}}, {L"abc"}},
        ParseCase{L"--mini --no_show_main", {{L"-mini", L""}, {L"-no_show_main", L""}}, {L"mini"}},
        ParseCase{L"- -x:1", {{L"x", L"1"}}, {L""}}, ParseCase{L"-", {}, {L""}},
        ParseCase{L"-\u00C4B:v", {{L"\u00C4b", L"v"}}, {L"\u00E4b"}}));

TEST(CommandLine, EmptyTextGivesEmptyTable) {
  for (const CCommandLine& line : {CCommandLine(), CCommandLine(L"")}) {
    EXPECT_FALSE(line.HasSwitch(L"shortcut"));
    EXPECT_EQ(line.GetSwitchValue(L"shortcut"), L"");
  }
}

TEST(CommandLine, LookupIgnoresCaseButRawTextDoesNot) {
  const CCommandLine line(L"-Shortcut:X");
  EXPECT_EQ(line.GetSwitchValue(L"shortcut"), L"X");
  EXPECT_EQ(line.GetSwitchValue(L"SHORTCUT"), L"X");
  // The raw argument text keeps "Shortcut" as typed, so searching it for the lower-case name finds
  // nothing.
  EXPECT_EQ(line.GetArgumentText().find(L"shortcut"), std::wstring::npos);
}

// Parse discards the earlier switches and the earlier raw text alike.
TEST(CommandLine, ParseReplacesTheTable) {
  CCommandLine line(L"-a:1");
  line.Parse(L"-b:2");
  EXPECT_FALSE(line.HasSwitch(L"a"));
  EXPECT_EQ(line.GetSwitchValue(L"b"), L"2");
  EXPECT_EQ(line.GetArgumentText(), L"-b:2");
}

}  // namespace
