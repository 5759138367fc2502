// Display scale in percent (100 = 96 DPI), per active display path or per monitor.
#pragma once

#include <windows.h>
#include <shellscalingapi.h>

#include <cstdint>
#include <vector>

#include "QvCefSdk.h"  // the get_dpi exports

namespace DpiHelper {

// The scale of one display source; only `current` reaches the exports.
struct DpiScale {
  uint32_t minimum = 100;
  uint32_t maximum = 100;
  uint32_t current = 100;
  uint32_t recommended = 100;
  bool valid = false;
};

// The system functions the scale queries go through. Tests replace entries, since Wine answers every monitor with
// 100 and fails the source-scale request. Process-wide, read on the caller's thread.
struct SystemApi {
  decltype(&::GetDisplayConfigBufferSizes) getDisplayConfigBufferSizes;
  decltype(&::QueryDisplayConfig) queryDisplayConfig;
  decltype(&::DisplayConfigGetDeviceInfo) displayConfigGetDeviceInfo;
  decltype(&::GetDC) getDC;
  decltype(&::ReleaseDC) releaseDC;
  decltype(&::EnumDisplayMonitors) enumDisplayMonitors;
  decltype(&::GetScaleFactorForMonitor) getScaleFactorForMonitor;
};
SystemApi& Api();
// The table of the real system functions.
SystemApi SystemFunctions();

bool GetPathsAndModes(std::vector<DISPLAYCONFIG_PATH_INFO>& paths, std::vector<DISPLAYCONFIG_MODE_INFO>& modes,
                      UINT32 flags);
DpiScale GetDpiScaleForSource(LUID adapter, UINT32 sourceId);
// Never empty: 100 when no monitor reports a factor.
std::vector<int32_t> GetDpiFromMonitors();
BOOL CALLBACK MonitorScaleProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM list);

}  // namespace DpiHelper
