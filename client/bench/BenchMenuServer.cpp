/*
 * A clock, a median and the start-up of the menu server, shared by the benchmarks.
 */
#include "BenchMenuServer.h"

#include <windows.h>

#include <algorithm>

#include "../ClientRegistryKeys.h"

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  // Ticks times 1000 divided by ticks per second: 5,000,000 ticks at 10 MHz gives 500 ms.
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For {1, 2, 3, 4}, the index is 4 / 2 = 2, so the result is 3.
  return values.empty() ? 0 : values[values.size() / 2];
}

std::unique_ptr<LocalHttpServer> StartBenchMenuServer(const std::string& page) {
  // The whole café settings key is deleted first, so every bench run starts from no settings.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kCafeSettingsKey);
  return StartMenuServer(page);
}
