#include "BenchMenuServer.h"

#include <windows.h>

#include "../ClientRegistryKeys.h"

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

std::unique_ptr<LocalHttpServer> StartBenchMenuServer(const std::string& page) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCafeSettingsKey);
  return StartMenuServer(page);
}
