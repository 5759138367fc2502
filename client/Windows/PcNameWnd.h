// The PC-name strip: the computer's name in white, centred across the top of the screen, in a layered window
// kept at the bottom of the window order. The cafe switches it on with "ShowPcName".
#pragma once

#include <windows.h>

#include <string>

constexpr UINT WM_PCNAME_REPAINT = WM_USER + 1;  // posted to the strip itself

// One per process, made by the first Instance() and never freed in the program. Its window is made by the first
// show with the switch on (at start-up, on the main thread) and its procedure runs there; later shows from CEF's UI
// thread only move and repaint it through the system.
class CPcNameWnd {
 public:
  static CPcNameWnd& Instance();
  // Tests only, on the window's thread: ends the window, its class and the object; the next Instance() starts
  // as the first did.
  static void EndInstance();
  CPcNameWnd(const CPcNameWnd&) = delete;
  CPcNameWnd& operator=(const CPcNameWnd&) = delete;

  // Reads "ShowPcName" at every call; with it off, nothing is made, shown or hidden.
  void Show(bool show);
  HWND Window() const { return m_hWnd; }

 private:
  CPcNameWnd();

  HWND m_hWnd;  // written once, by the first show that makes the window
};

LRESULT CALLBACK PcNameWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// "PreFix" + the computer name (its digits alone with "ShowNumOnly") + "Suffix", read now.
std::wstring PcNameText();
// Draws the text into a 32-bit bitmap selected into dc: white, centred, 10 pixels below the box's top.
void PaintContent(HDC dc, const RECT& box);
// A zeroed (fully transparent) 32-bit bottom-up DIB section.
HBITMAP CreateDib32(HDC dc, int width, int height, void** bits);
