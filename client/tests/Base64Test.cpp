/*
 * Checks Base64Encode on inputs of each length modulo 3, on the empty input and on high and NUL
 * bytes.
 */
#include "Base64.h"

#include <gtest/gtest.h>

namespace {

std::string Encode(const std::string& bytes) {
  // The size is passed along, so NUL bytes inside the string are encoded too.
  return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Base64Encode, PadsTheLastGroup) {
  EXPECT_EQ(Encode("\xFF\xEE"), "/+4=");
  EXPECT_EQ(Encode(""), "");
  EXPECT_EQ(Encode("f"), "Zg==");
  EXPECT_EQ(Encode("fo"), "Zm8=");
  EXPECT_EQ(Encode("foo"), "Zm9v");
  EXPECT_EQ(Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Encode(std::string("\0\0\0\xFF", 4)), "AAAA/w==");
}

}  // namespace
