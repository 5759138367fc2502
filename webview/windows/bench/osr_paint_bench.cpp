// Frames per second of the windowless painter with 1920x1080 frames (every frame dirty, and a small dirty
// rectangle), beside a bare loop of UpdateLayeredWindow on a prepared DIB of the same size.
//   osr_paint_bench.exe [frames]        (run under Xvfb: scripts/wine-run.sh .../osr_paint_bench.exe)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "osr_render_handler_win_gl.h"

namespace {

// Each picture is kWidth * kHeight * 4 bytes: 1920 * 1080 * 4 = 8,294,400 bytes.
const int kWidth = 1920;
const int kHeight = 1080;

// Returns null when window creation fails, which main reports as a missing display.
HWND CreateLayeredWindow() {
  WNDCLASSEXW wcex = {};
  wcex.cbSize = sizeof(wcex);
  wcex.lpfnWndProc = DefWindowProcW;
  wcex.hInstance = GetModuleHandleW(nullptr);
  wcex.lpszClassName = L"osr_paint_bench";
  RegisterClassExW(&wcex);
  return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, wcex.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0,
                         kWidth, kHeight, nullptr, nullptr, wcex.hInstance, nullptr);
}

// A premultiplied BGRA picture that changes from frame to frame.
void FillFrame(std::vector<uint8_t>& frame, int serial) {
  auto* pixels = reinterpret_cast<uint32_t*>(frame.data());
  // Alpha is always 0xFF, so premultiplied and straight colour agree; serial 1 gives (37 & 0xFF)
  // << 8 = 0x2500, and pixel 300 then becomes 0xFF00252C.
  const uint32_t shade = 0xFF000000u | static_cast<uint32_t>((serial * 37) & 0xFF) << 8;
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = shade | static_cast<uint32_t>(i & 0xFF);
}

// draw(0) runs untimed; the clock then covers frames calls numbered 1 to frames, and the rate is
// frames divided by elapsed seconds.
double FramesPerSecond(int frames, const std::function<void(int)>& draw) {
  draw(0);  // warm-up
  auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= frames; ++i) draw(i);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return frames / seconds.count();
}

// Drains every queued message of this thread, so the window's message handling after each frame
// counts in the timing.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that isn't a number, so no frames are timed.
  const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
  HWND hwnd = CreateLayeredWindow();
  if (!hwnd) {
    std::fprintf(stderr, "no window (is there a display?)\n");
    return 1;
  }
  // Four different pictures, cycled with i % 4, so each frame differs from the previous one.
  std::vector<std::vector<uint8_t>> pictures(4, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4));
  for (size_t i = 0; i < pictures.size(); ++i) FillFrame(pictures[i], static_cast<int>(i));

  client::OsrRenderHandlerWinGL painter(OsrRenderSettings(), hwnd);
  const CefRenderHandler::RectList full = {CefRect(0, 0, kWidth, kHeight)};
  const CefRenderHandler::RectList small = {CefRect(400, 300, 64, 32)};
  // The returned closure refers to full or small, which live until main returns, past both timing
  // runs.
  auto paint = [&](const CefRenderHandler::RectList& dirty) {
    return [&painter, &pictures, &dirty](int i) {
      painter.OnPaint(nullptr, PET_VIEW, dirty, pictures[i % pictures.size()].data(), kWidth, kHeight);
      PumpPending();
    };
  };
  const double fullFps = FramesPerSecond(frames, paint(full));
  const double smallFps = FramesPerSecond(frames, paint(small));

  HDC screen = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Picture 0 is copied once, so the bare loop shows the same bits each time and measures
  // UpdateLayeredWindow alone.
  std::memcpy(bits, pictures[0].data(), pictures[0].size());
  HGDIOBJ old = SelectObject(memory, dib);
  const double bareFps = FramesPerSecond(frames, [&](int) {
    POINT destination = {0, 0};
    SIZE size = {kWidth, kHeight};
    POINT source = {0, 0};
    // Constant alpha 255 with AC_SRC_ALPHA blends by each pixel's own alpha.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, screen, &destination, &size, memory, &source, 0, &blend, ULW_ALPHA);
    PumpPending();
  });
  // The old bitmap goes back into the memory DC before the DIB is deleted, because a bitmap still
  // selected into a DC can't be deleted.
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);
  DestroyWindow(hwnd);

  std::printf("frames per case: %d, frame %dx%d\n", frames, kWidth, kHeight);
  std::printf("painter, whole frame dirty:        %8.1f fps\n", fullFps);
  std::printf("painter, 64x32 dirty rectangle:    %8.1f fps\n", smallFps);
  std::printf("bare UpdateLayeredWindow on a DIB: %8.1f fps\n", bareFps);
  return 0;
}
