/*
 * Reports display scale in percent in two ways. Per active display path, it uses the
 * display-configuration query and a source-scale device-info request, whose relative step is
 * mapped onto a table of percents. Per monitor, it uses monitor enumeration and the shell's scale
 * factor. Every system call goes through the replaceable table that Api returns. The exported
 * functions fill a caller buffer up to its count and return the first scale, or without a buffer
 * return how many scales there are; failures report a single scale of 100.
 */
#include "DpiHelper.h"

#include "QvLog.h"

namespace {

constexpr int32_t kScaleSteps[] = {100, 125, 150, 175, 200, 225, 250, 300, 350, 400, 450, 500};
constexpr int64_t kScaleStepCount = sizeof kScaleSteps / sizeof kScaleSteps[0];

// The source-scale request: the standard header, then the relative scale steps the system writes.
struct SourceScaleRequest {
  DISPLAYCONFIG_DEVICE_INFO_HEADER header;
  int32_t minimum;
  int32_t current;
  int32_t maximum;
};
static_assert(sizeof(SourceScaleRequest) == 32, "the system expects a 32-byte packet");
constexpr auto kSourceScaleType = static_cast<DISPLAYCONFIG_DEVICE_INFO_TYPE>(-3);

// The exports log under the library's interface unit.
constexpr char kExportUnit[] = "QvCefSdk.cpp";

// Guards every table index, including a negative one from a maximum below zero.
bool InTable(int64_t index) { return index >= 0 && index < kScaleStepCount; }

}  // namespace

namespace DpiHelper {

SystemApi SystemFunctions() {
  return {::GetDisplayConfigBufferSizes, ::QueryDisplayConfig,      ::DisplayConfigGetDeviceInfo, ::GetDC, ::ReleaseDC,
          ::EnumDisplayMonitors,         ::GetScaleFactorForMonitor};
}

SystemApi& Api() {
  // Filled from the real functions on first use. Entries overwritten later are seen by every
  // following query.
  static SystemApi api = SystemFunctions();
  return api;
}

bool GetPathsAndModes(std::vector<DISPLAYCONFIG_PATH_INFO>& paths, std::vector<DISPLAYCONFIG_MODE_INFO>& modes,
                      UINT32 flags) {
  UINT32 pathCount = 0;
  UINT32 modeCount = 0;
  // The first call sizes the arrays. The query writes back how many entries it actually filled,
  // which may be fewer.
  if (Api().getDisplayConfigBufferSizes(flags, &pathCount, &modeCount) != ERROR_SUCCESS) return false;
  std::vector<DISPLAYCONFIG_PATH_INFO> foundPaths(pathCount);
  std::vector<DISPLAYCONFIG_MODE_INFO> foundModes(modeCount);
  if (Api().queryDisplayConfig(flags, &pathCount, foundPaths.data(), &modeCount, foundModes.data(), nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The outputs are swapped in only on success, so a failure leaves the caller's vectors as they
  // were.
  foundPaths.resize(pathCount);
  foundModes.resize(modeCount);
  paths.swap(foundPaths);
  modes.swap(foundModes);
  return true;
}

DpiScale GetDpiScaleForSource(LUID adapter, UINT32 sourceId) {
  DpiScale scale;
  SourceScaleRequest request{};
  request.header.type = kSourceScaleType;
  request.header.size = sizeof request;
  request.header.adapterId = adapter;
  request.header.id = sourceId;
  // On failure every field stays 100 and valid stays false.
  if (Api().displayConfigGetDeviceInfo(&request.header) != ERROR_SUCCESS) return scale;

  int64_t current = request.current;
  // The current step is clamped into the range from minimum to maximum before it indexes the
  // table.
  if (current < request.minimum) {
    current = request.minimum;
  } else if (current > request.maximum) {
    current = request.maximum;
  }
  // The steps are relative to the recommended one, which sits |minimum| steps up the table.
  int64_t base = request.minimum < 0 ? -int64_t{request.minimum} : int64_t{request.minimum};
  int64_t top = base + request.maximum;
  // Every index is checked: a step set that leaves the table keeps the defaults.
  if (!InTable(base) || !InTable(base + current) || !InTable(top)) return scale;
  // For example, minimum -2, current 1 and maximum 3 give base 2. Current is then index 3 (175),
  // recommended index 2 (150) and maximum index 5 (225). scale.minimum keeps its default.
  scale.current = kScaleSteps[base + current];
  scale.recommended = kScaleSteps[base];
  scale.maximum = kScaleSteps[top];
  scale.valid = true;
  return scale;
}

// The LPARAM carries the vector from GetDpiFromMonitors. factor starts invalid, so a monitor whose
// query leaves it unset adds nothing. Returning TRUE keeps the enumeration going over every
// monitor.
BOOL CALLBACK MonitorScaleProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM list) {
  DEVICE_SCALE_FACTOR factor = DEVICE_SCALE_FACTOR_INVALID;
  Api().getScaleFactorForMonitor(monitor, &factor);
  if (factor != DEVICE_SCALE_FACTOR_INVALID) reinterpret_cast<std::vector<int32_t>*>(list)->push_back(factor);
  return TRUE;
}

std::vector<int32_t> GetDpiFromMonitors() {
  std::vector<int32_t> factors;
  if (HDC screen = Api().getDC(nullptr)) {
    Api().enumDisplayMonitors(screen, nullptr, MonitorScaleProc, reinterpret_cast<LPARAM>(&factors));
    // The screen DC is released on the same path it was taken; when none is had, only the debugger
    // output notes it.
    Api().releaseDC(nullptr, screen);
  } else {
    OutputDebugStringA("DpiHelper::GetDpiFromMonitors GetDC failed");
  }
  if (factors.empty()) factors.push_back(100);
  return factors;
}

}  // namespace DpiHelper

namespace QvCefSdk {

// Fills scales with the current scale of each active path, in path order, up to count entries, and
// returns the first. For example, paths at 150 and 125 with count 1 write 150 and return 150. With
// no buffer or count 0, it returns the number of active paths, at least 1.
int get_dpi_ex(int* scales, int count) {
  std::vector<DISPLAYCONFIG_PATH_INFO> paths;
  std::vector<DISPLAYCONFIG_MODE_INFO> modes;
  if (!DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS)) {
    QVLOG_AS(kExportUnit, "DpiHelper::GetPathsAndModes() failed");
    // A failed query reports one scale of 100, or a count of 1 without a buffer.
    if (scales && count != 0) {
      scales[0] = 100;
      return 100;
    }
    return 1;
  }
  if (scales && count != 0) {
    for (size_t i = 0; i < paths.size() && static_cast<int64_t>(i) < count; ++i) {
      scales[i] = static_cast<int>(
          DpiHelper::GetDpiScaleForSource(paths[i].targetInfo.adapterId, paths[i].sourceInfo.id).current);
    }
    // A zero first entry is reported as 100. With no active paths, scales[0] keeps what the caller
    // put there.
    return scales[0] != 0 ? scales[0] : 100;
  }
  return paths.empty() ? 1 : static_cast<int>(paths.size());
}

int get_dpi() {
  // Preset to 100, so an empty path list still returns 100.
  int scale = 100;
  return get_dpi_ex(&scale, 1);
}

// Same contract as get_dpi_ex, but over the monitor factors. A count of 0 or less counts as no
// buffer. Since the list is never empty, the count returned is at least 1.
int get_dpi_from_monitor_ex(int* scales, int count) {
  std::vector<int32_t> factors = DpiHelper::GetDpiFromMonitors();
  if (scales && count > 0) {
    for (size_t i = 0; i < factors.size() && static_cast<int64_t>(i) < count; ++i) scales[i] = factors[i];
    return scales[0] != 0 ? scales[0] : 100;
  }
  return static_cast<int>(factors.size());
}

int get_dpi_from_monitor() {
  int scale = 100;
  return get_dpi_from_monitor_ex(&scale, 1);
}

}  // namespace QvCefSdk
