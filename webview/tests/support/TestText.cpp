/*
 * Converts text between UTF-16 and UTF-8 with the Win32 code-page calls, and registers test window
 * classes once per process by name.
 */
#include "TestText.h"

#include <mutex>
#include <set>

std::string Utf8Of(const wchar_t* text) {
  if (!text || !*text) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The counted size includes the terminator, so the string is one shorter. The second call then
  // writes the terminator into the string's own trailing null slot.
  std::string out(size - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  return out;
}

std::wstring WideOfUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(size - 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], size);
  return out;
}

void RegisterTestWindowClass(const wchar_t* name, WNDPROC procedure) {
  static std::mutex lock;
  static std::set<std::wstring> registered;
  std::lock_guard<std::mutex> hold(lock);
  // A repeated name returns here, which keeps the procedure given by the first call.
  if (!registered.insert(name).second) return;
  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}
