// Helpers of the kit's tests: pumping messages, real mouse input, reading the screen back, and a skinned window
// whose skin the test chooses. Compiled against whichever kit the test links (DuiLib or UiLib).
#pragma once

#include "UIlib.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kittest {

namespace kit = DUIKIT_NAMESPACE;

// Dispatches the thread's messages until `done` holds or `timeoutMs` has passed; answers `done()`.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
  DWORD start = ::GetTickCount();
  for (;;) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!kit::CPaintManagerUI::TranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    if (done()) return true;
    if (::GetTickCount() - start > timeoutMs) return done();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}
// Handles only the messages that other threads send to the calling thread until `done` holds or `timeoutMs` has
// passed; posted messages and paints wait, as they do while the thread is busy at its own work. Answers `done()`.
inline bool HandleOnlySentMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
  const DWORD start = ::GetTickCount();
  while (!done() && ::GetTickCount() - start < timeoutMs) {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
  }
  return done();
}

// The screen's colours in a rectangle, row by row, as 0xRRGGBB.
inline std::vector<DWORD> ScreenPixels(const RECT& rc) {
  const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(mem, dib);
  ::BitBlt(mem, 0, 0, cx, cy, screen, rc.left, rc.top, SRCCOPY);
  ::GdiFlush();
  std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + cx * cy);
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  ::SelectObject(mem, old);
  ::DeleteObject(dib);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

inline DWORD ScreenPixel(int x, int y) { return ScreenPixels(RECT{x, y, x + 1, y + 1})[0]; }

// How many pixels of a screen rectangle have exactly this colour.
inline int CountScreenPixels(const RECT& rc, DWORD rgb) {
  std::vector<DWORD> pixels = ScreenPixels(rc);
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
}

// Real input through the system's queue: hit tests, capture and the move loop see it like a person's mouse.
inline void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    input.mi.dx = x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  ::SendInput(1, &input, sizeof(input));
}

inline void MouseMove(int x, int y) {
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
  PumpFor(60);
}
inline void MouseDown() {
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  PumpFor(60);
}
inline void MouseUp() {
  SendMouse(MOUSEEVENTF_LEFTUP);
  PumpFor(60);
}

// A window whose skin is the test's (a file of the current archive, or XML text); it records its init hook,
// its notifications and its final message. Lives on the test's thread; owned by the test.
class SkinWindow : public kit::WindowImplBase {
 public:
  explicit SkinWindow(std::wstring skin, kit::UILIB_RESOURCETYPE type = kit::UILIB_FILE, LPCTSTR resourceId = _T(""))
      : m_skin(std::move(skin)), m_type(type), m_resourceId(resourceId) {}

  LPCTSTR GetWindowClassName() const override { return _T("DuiKitTestWindow"); }
  kit::CDuiString GetSkinFolder() override { return _T(""); }
  kit::CDuiString GetSkinFile() override { return m_skin.c_str(); }
  kit::UILIB_RESOURCETYPE GetResourceType() const override { return m_type; }
  LPCTSTR GetResourceID() const override { return m_resourceId; }
  void InitWindow() override { ++initCount; }
  void Notify(kit::TNotifyUI& msg) override { notifications.push_back(msg.sType.GetData()); }
  void OnFinalMessage(HWND hWnd) override {
    kit::WindowImplBase::OnFinalMessage(hWnd);
    finalMessage = true;
  }

  kit::CPaintManagerUI& Manager() { return m_PaintManager; }
  kit::CControlUI* Find(LPCTSTR name) { return m_PaintManager.FindControl(name); }
  // The named control's rectangle in the window's client coordinates.
  RECT PosOf(LPCTSTR name) {
    kit::CControlUI* control = Find(name);
    return control ? control->GetPos() : RECT{-1, -1, -1, -1};
  }
  bool Notified(LPCTSTR type) const {
    for (const auto& n : notifications) {
      if (n == type) return true;
    }
    return false;
  }

  int initCount = 0;
  bool finalMessage = false;
  std::vector<std::wstring> notifications;

 private:
  std::wstring m_skin;
  kit::UILIB_RESOURCETYPE m_type;
  LPCTSTR m_resourceId;
};

}  // namespace kittest

// RECT equality for gtest messages.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
