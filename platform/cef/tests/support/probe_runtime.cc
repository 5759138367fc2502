/*
 * Gives each process its own temporary folder and writes test pages into it as file URLs. It
 * initializes CEF with windowless rendering and a message loop that runs on CEF's own thread, and
 * opens windowless browsers. OpenProbeBrowser blocks until the client has seen the browser
 * created.
 */
#include "support/probe_runtime.h"

#include <windows.h>

#include "include/cef_browser.h"

namespace cefimpl {
namespace testing {

std::wstring ProbeFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps concurrent runs apart. The trailing backslash lets names be appended
  // directly: process 1234 gives "<temp>cef_probe_1234\".
  return std::wstring(temp) + L"cef_probe_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

std::wstring WriteProbePage(const std::wstring& name, const std::string& html) {
  // Failure, for example when the folder already exists, is ignored.
  CreateDirectoryW(ProbeFolder().c_str(), nullptr);
  const std::wstring path = ProbeFolder() + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // If the file cannot be opened, nothing is written, but the URL is still returned.
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, html.data(), static_cast<DWORD>(html.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::wstring url = L"file:///" + path;
  for (wchar_t& c : url)
    if (c == L'\\') c = L'/';
  return url;
}

bool StartProbeBrowserProcess(CefRefPtr<CefApp> app) {
  CreateDirectoryW(ProbeFolder().c_str(), nullptr);
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.multi_threaded_message_loop = 1;
  settings.windowless_rendering_enabled = 1;
  CefString(&settings.cache_path) = ProbeFolder() + L"cache";
  return CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app, nullptr);
}

CefRefPtr<CefBrowser> OpenProbeBrowser(CefRefPtr<ProbeClient> client, const std::wstring& url) {
  CefWindowInfo window;
  window.SetAsWindowless(nullptr);
  if (!CefBrowserHost::CreateBrowser(window, client, url, CefBrowserSettings(), nullptr, nullptr)) return nullptr;
  // This waits for the client's default 20000 ms and returns null if no browser arrived.
  return client->WaitForBrowser();
}

}  // namespace testing
}  // namespace cefimpl
