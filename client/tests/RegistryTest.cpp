// Tests run in a Wine prefix of their own, elevated, so they may write under HKLM.
#include "Registry.h"
#include "Wow64.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The whole tree under this HKLM key is deleted before and after each test, so values left by one
// test cannot affect another.
const wchar_t kTestKey[] = L"SOFTWARE\\VornTests\\Registry";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTestKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTestKey); }

  // Writes raw bytes of any type and size without the code under test, so the reads are checked
  // against data that this code did not write.
  static void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kTestKey, name, type, data, size), ERROR_SUCCESS);
  }

  // With no data buffer the call reports only the size in bytes; RRF_RT_ANY accepts every type,
  // and the type comes back through the pointer.
  static DWORD StoredSize(const wchar_t* name, DWORD* type) {
    DWORD size = 0;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kTestKey, name, RRF_RT_ANY | RRF_NOEXPAND, type, nullptr, &size),
              ERROR_SUCCESS);
    return size;
  }
};

TEST_F(RegistryTest, WriteStoresTheTextWithItsNulAndReadsBack) {
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kTestKey, L"Four", L"abcd", true, false));
  DWORD type = 0;
  // "abcd" and its NUL make 5 UTF-16 units, which is 10 bytes.
  EXPECT_EQ(StoredSize(L"Four", &type), 10u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  std::wstring text;
  ASSERT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, kTestKey, L"Four", text, true));
  EXPECT_EQ(text, L"abcd");
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kTestKey, L"Four", L"\u6E38\u620F", true, false));
  ASSERT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, kTestKey, L"Four", text, true));
  EXPECT_EQ(text, L"\u6E38\u620F");
}

TEST_F(RegistryTest, WriteCreatesAMissingKeyPath) {
  const std::wstring deep = std::wstring(kTestKey) + L"\\a\\b";
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, deep, true));
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, deep, L"v", L"", true, false));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, deep, true));
  // Filling the text with "old" first shows that a read of an empty value really empties it.
  std::wstring text = L"old";
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, deep, L"v", text, true));
  EXPECT_EQ(text, L"");
}

TEST_F(RegistryTest, CreatesVolatileAndPlainKeys) {
  EXPECT_TRUE(RegCreateKeyPath(HKEY_LOCAL_MACHINE, std::wstring(kTestKey) + L"\\plain", true, false));
  // Only the key's existence is checked here, not whether it is volatile.
  EXPECT_TRUE(RegCreateKeyPath(HKEY_LOCAL_MACHINE, std::wstring(kTestKey) + L"\\volatile", true, true));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kTestKey) + L"\\volatile", true));
}

TEST_F(RegistryTest, ReadStringTakesAnyTypeUpToTheFirstNul) {
  const DWORD number = 0x00420041;  // "AB" in UTF-16
  SetRaw(L"Dword", REG_DWORD, &number, sizeof(number));
  const wchar_t unterminated[] = {L'x', L'y', L'z'};
  SetRaw(L"NoNul", REG_BINARY, unterminated, sizeof(unterminated));
  const wchar_t twoTexts[] = L"one\0two";
  SetRaw(L"Multi", REG_MULTI_SZ, twoTexts, sizeof(twoTexts));
  SetRaw(L"Empty", REG_SZ, nullptr, 0);
  const char odd[] = {'A', 0, 'B'};
  SetRaw(L"Odd", REG_BINARY, odd, sizeof(odd));

  struct Case {
    const wchar_t* name;
    const wchar_t* text;
  };
  // The DWORD's bytes read as two UTF-16 units, a value without a NUL is read whole, a
  // multi-string stops at its first NUL, and a value of zero bytes gives empty text.
  for (const Case& c : {Case{L"Dword", L"AB"}, Case{L"NoNul", L"xyz"}, Case{L"Multi", L"one"}, Case{L"Empty", L""},
                        Case{L"Odd", L"AB"}}) {
    std::wstring text = L"old";
    EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, kTestKey, c.name, text, true)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST_F(RegistryTest, ReadStringOfMissingValueFailsWithEmptyText) {
  for (const wchar_t* key : {kTestKey, L"SOFTWARE\\VornTests\\NoSuchKey"}) {
    // The first key exists without the value; the second key does not exist at all.
    RegCreateKeyPath(HKEY_LOCAL_MACHINE, kTestKey, true, false);
    std::wstring text = L"old";
    EXPECT_FALSE(RegReadString(HKEY_LOCAL_MACHINE, key, L"Missing", text, true));
    // A failed read still empties the text instead of leaving "old" in it.
    EXPECT_EQ(text, L"");
  }
}

TEST_F(RegistryTest, ReadDwordFailsOnLongValuesAndKeepsTheBuffer) {
  const DWORD number = 7;
  SetRaw(L"Dword", REG_DWORD, &number, sizeof(number));
  const unsigned long long wide = 9;
  SetRaw(L"Qword", REG_QWORD, &wide, sizeof(wide));
  // The fill pattern shows whether a read wrote anything into the value.
  DWORD value = 0xAAAAAAAA;
  EXPECT_TRUE(RegReadDword(HKEY_LOCAL_MACHINE, kTestKey, L"Dword", value, true));
  EXPECT_EQ(value, 7u);
  value = 0xAAAAAAAA;
  // An 8-byte QWORD is refused and leaves the value untouched.
  EXPECT_FALSE(RegReadDword(HKEY_LOCAL_MACHINE, kTestKey, L"Qword", value, true));
  EXPECT_EQ(value, 0xAAAAAAAAu);
  EXPECT_FALSE(RegReadDword(HKEY_LOCAL_MACHINE, kTestKey, L"Missing", value, true));
  EXPECT_EQ(value, 0xAAAAAAAAu);
}

TEST_F(RegistryTest, ReadDwordTakesTheTypeUnchecked) {
  const char two[] = {0x34, 0x12};
  SetRaw(L"Short", REG_BINARY, two, sizeof(two));
  DWORD value = 0xAAAAAAAA;
  EXPECT_TRUE(RegReadDword(HKEY_LOCAL_MACHINE, kTestKey, L"Short", value, true));
  // The two bytes 0x34, 0x12 fill only the low half in little-endian order, giving 0x1234, while
  // the upper two bytes keep their 0xAA fill: 0xAAAA1234.
  EXPECT_EQ(value, 0xAAAA1234u);
}

TEST_F(RegistryTest, ASixtyFourBitProcessUsesItsNativeViewEitherWay) {
  // Both the write with false and the read with true reach the same value, since the test process
  // is not running under WOW64.
  EXPECT_FALSE(IsWow64Cached());
  ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kTestKey, L"v", L"native", false, false));
  std::wstring text;
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, kTestKey, L"v", text, true));
  EXPECT_EQ(text, L"native");
}

}  // namespace
