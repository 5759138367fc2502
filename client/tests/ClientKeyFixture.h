// Tests that read the client's own registry key: each starts and ends with the key gone.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ClientRegistryKeys.h"

// Lives on the test's thread for one test.
class ClientKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClientKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClientKey); }

  static void Set(const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kClientKey, name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
};
