/*
 * Logs the module's compile date and time, and the SDK version split into its high and low bytes,
 * when a process loads the library.
 */
#include <windows.h>

#include "IQvCef.h"
#include "QvLog.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    QVLOG("module compile date:%s %s", __DATE__, __TIME__);
    QVLOG("SDK Version Main:%d Sub:%d", QvCefSdk::SDK_VERSION >> 8, QvCefSdk::SDK_VERSION & 0xFF);
  }
  return TRUE;
}
