// The cafe's settings in the registry as the tests set them; the client reads them at each use.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// Writes a DWORD value of the cafe settings key, making the key when it is missing; a failure names the value.
testing::AssertionResult WriteCafeDword(const wchar_t* name, DWORD value);

// A DWORD value of the cafe settings key for the object's lifetime; the value it had comes back after. Lives on the
// test thread, owned by the test.
class CafeDwordOverride {
 public:
  CafeDwordOverride(const wchar_t* name, DWORD value);
  ~CafeDwordOverride();
  CafeDwordOverride(const CafeDwordOverride&) = delete;
  CafeDwordOverride& operator=(const CafeDwordOverride&) = delete;

 private:
  std::wstring m_name;
  bool m_had = false;
  DWORD m_before = 0;
};
