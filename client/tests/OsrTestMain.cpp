// The entry of the notice-window and assistant-bar tests, which is also the executable of their CEF
// sub-processes: it starts "QvCefSdk.dll" as the client does, with the pump window on its own thread, and
// returns at once when the process was a finished sub-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "ClientRegistryKeys.h"
#include "LibraryEnd.h"
#include "OsrTestHost.h"
#include "QvCefSdkBinding.h"

namespace {

void WriteDword(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  HMODULE library = LoadLibraryW(L"QvCefSdk.dll");
  if (!library) {
    fprintf(stderr, "QvCefSdk.dll is not beside the test program\n");
    return 1;
  }
  if (!InstallScaleSeam(library)) {
    fprintf(stderr, "the library does not import GetScaleFactorForMonitor\n");
    return 1;
  }
  const int result = LoadQvCefSdk(&Host(), &Host(), true, false);
  if (result >= 0) return result;
  // Before the first use of either value: the bar takes its wider page, the PC-name strip exists.
  WriteDword(L"SupportBq", 1);
  WriteDword(L"ShowPcName", 1);
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  ShutDownLibrary(QvCefSdkApi().close_all, QvCefSdkApi().un_initialize);
  return failed;
}
