/*
 * Pins SplitString and ParseQueryString by example: each expectation pairs an input with the exact
 * pieces or map it must give.
 */
#include "TextSplit.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitString, KeepsOnlyNonEmptyPieces) {
  EXPECT_EQ(SplitString("1.2.3", "."), (Pieces{"1", "2", "3"}));
  EXPECT_EQ(SplitString(",1,,2", ","), (Pieces{"1", "2"}));
  EXPECT_EQ(SplitString("", "."), Pieces{});
  EXPECT_EQ(SplitString("a<>b<><>c", "<>"), (Pieces{"a", "b", "c"}));
  // An empty separator leaves the text whole as one piece instead of splitting it.
  EXPECT_EQ(SplitString("abc", ""), Pieces{"abc"});
}

TEST(ParseQueryString, SkipsPiecesWithoutKeyOrEquals) {
  std::map<std::string, std::string> values;
  // Only the first "=" splits a piece, so "1.2=3" stays whole; the empty piece from "&&", the
  // keyless "=x" and "flag" without "=" are all skipped.
  ParseQueryString("opt=Init&version=1.2=3&&=x&flag", values);
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"opt", "Init"}, {"version", "1.2=3"}}));
}

TEST(ParseQueryString, LaterKeyWinsAndNothingIsDecoded) {
  std::map<std::string, std::string> values{{"kept", "1"}};
  // The map is added to, not cleared, so "kept" survives while the second "a" replaces the first.
  ParseQueryString("a=1&a=%20&empty=", values);
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"kept", "1"}, {"a", "%20"}, {"empty", ""}}));
}

}  // namespace
