// Stand-in of the cafe's statistics program for the usage-report tests: publishes the shared-memory block and
// appends every WM_COPYDATA record it receives, byte for byte, to a file.
//   vorn_stat_standin --block=NAME --class=CLASS --out=FILE [--flags=1] [--longest=4096] [--size=276]
//                     [--hold-answers=EVENT]
// It is ready once a window of CLASS exists, and ends on WM_CLOSE. With --hold-answers it answers each record only
// once the named event is set, or after a minute, longer than any sender may wait.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options {
  std::string block, windowClass, out, holdAnswers;
  uint32_t flags = 1, longest = 4096, size = 276;
};

Options g_options;
HANDLE g_release = nullptr;  // with --hold-answers

bool TakeOption(const char* arg, const char* name, std::string& value) {
  const size_t length = strlen(name);
  if (strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  value = arg + length + 1;
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (TakeOption(argv[i], "--block", options.block) || TakeOption(argv[i], "--class", options.windowClass) ||
        TakeOption(argv[i], "--out", options.out) || TakeOption(argv[i], "--hold-answers", options.holdAnswers)) {
      continue;
    }
    if (TakeOption(argv[i], "--flags", value)) options.flags = strtoul(value.c_str(), nullptr, 0);
    if (TakeOption(argv[i], "--longest", value)) options.longest = strtoul(value.c_str(), nullptr, 0);
    if (TakeOption(argv[i], "--size", value)) options.size = strtoul(value.c_str(), nullptr, 0);
  }
  return options;
}

// Header, flags at 8, class name at 12, longest data text at 272; the mapping holds at least those fields.
HANDLE PublishBlock(const Options& options) {
  const uint32_t mapped = std::max<uint32_t>(options.size, 276);
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, mapped, options.block.c_str());
  if (!block) return nullptr;
  auto* view = static_cast<uint8_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, mapped));
  if (!view) return nullptr;
  memcpy(view, &options.size, 4);
  memcpy(view + 8, &options.flags, 4);
  strncpy(reinterpret_cast<char*>(view + 12), options.windowClass.c_str(), 259);
  memcpy(view + 272, &options.longest, 4);
  UnmapViewOfFile(view);
  return block;
}

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    if (g_release) WaitForSingleObject(g_release, 60000);
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (FILE* file = fopen(g_options.out.c_str(), "ab")) {
      fwrite(copy->lpData, 1, copy->cbData, file);
      fclose(file);
    }
    return TRUE;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  g_options = ParseOptions(argc, argv);
  if (g_options.block.empty() || g_options.windowClass.empty() || g_options.out.empty()) return 2;
  if (!g_options.holdAnswers.empty() && !(g_release = OpenEventA(SYNCHRONIZE, FALSE, g_options.holdAnswers.c_str()))) {
    return 6;
  }
  HANDLE block = PublishBlock(g_options);
  if (!block) return 3;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ReceiverProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = g_options.windowClass.c_str();
  if (!RegisterClassA(&windowClass)) return 4;
  if (!CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, windowClass.hInstance,
                       nullptr)) {
    return 5;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  CloseHandle(block);
  return 0;
}
