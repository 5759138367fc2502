// The usage-report settings of one test: the block's name and the CRC's start under the client's key, which the
// process's reports read afresh after the test wrote them and again after it removed them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>

#include "ClientRegistryKeys.h"
#include "UsageReport.h"

// Writes both values; a null name or a zero start removes that value instead.
inline bool WriteStatReportSettings(const wchar_t* blockName, DWORD crcStart) {
  const auto put = [](const wchar_t* name, DWORD type, const void* data, size_t size) {
    const LSTATUS status =
        data ? RegSetKeyValueW(HKEY_LOCAL_MACHINE, kClientKey, name, type, data, static_cast<DWORD>(size))
             : RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kClientKey, name);
    return status == ERROR_SUCCESS || (!data && status == ERROR_FILE_NOT_FOUND);
  };
  const bool nameDone =
      put(L"StatReportBlockName", REG_SZ, blockName, blockName ? (wcslen(blockName) + 1) * sizeof(wchar_t) : 0);
  const bool startDone = put(L"StatReportCrcStart", REG_DWORD, crcStart ? &crcStart : nullptr, sizeof(crcStart));
  return nameDone && startDone;
}

// Lives on the test thread for one test, on its stack; a failure to write fails the test.
class StatSettingsOfTest {
 public:
  explicit StatSettingsOfTest(const wchar_t* blockName, DWORD crcStart = 0) {
    if (!WriteStatReportSettings(blockName, crcStart)) ADD_FAILURE() << "the usage-report settings were not written";
    ForgetStatReportSettings();
  }
  ~StatSettingsOfTest() {
    WriteStatReportSettings(nullptr, 0);
    ForgetStatReportSettings();
  }
  StatSettingsOfTest(const StatSettingsOfTest&) = delete;
  StatSettingsOfTest& operator=(const StatSettingsOfTest&) = delete;
};
