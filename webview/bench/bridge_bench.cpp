// Round trips of a script call through the library's own bridge, measured in the page:
//   reply:  QVWebApp.PostCPPTask -> DoJsPost in the browser process -> the immediate reply runs the callback;
//   answer: QVWebApp.PostCPPTask -> DoJsPost -> the host's main window (posted, as the menu client does) answers
//           with browser operation 7, a call of a page function.
// The program is also the executable of its CEF sub-processes. Run it under Wine: scripts/wine-run.sh
// build/webview/bench/bridge_bench.exe [calls] [seconds to wait for the page, 600 by default]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "BrowserOps.h"
#include "IBrowserEvent.h"
#include "QvCefSdk.h"
#include "client_handler.h"

namespace {

const wchar_t kWindowClass[] = L"qvcef_bridge_bench";
const UINT kAnswerMessage = WM_APP + 1;  // wParam: the browser id
std::atomic<HWND> g_window{nullptr};
std::atomic<bool> g_answerLost{false};

// The page's final report, a global of the program: set on CEF's UI thread, read on the main thread.
class PageResult {
 public:
  void Set(const std::string& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_text = text;
  }
  std::string Get() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text;
  }

 private:
  std::mutex m_lock;
  std::string m_text;
};
PageResult g_result;

// Answers each "answer" call with a page call, and takes the page's final report.
class BenchHost : public QvCefSdk::IQvBrowserAppEvent, public QvCefSdk::IJSCallbackHandler {
 public:
  bool DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) override {
    if (argCount < 4 || args[2].vt != VT_BSTR) return true;
    std::wstring tag = args[2].bstrVal;
    if (tag == L"answer") {
      if (!PostMessageW(g_window, kAnswerMessage, browserId, 0)) g_answerLost = true;
    } else if (tag == L"done" && args[3].vt == VT_BSTR) {
      std::wstring text = args[3].bstrVal;
      g_result.Set(std::string(text.begin(), text.end()));
    }
    return true;
  }
};

// Keeps the browser for the window's operations.
class BenchDelegate : public IBrowserEvent {
 public:
  BenchDelegate() : IBrowserEvent(nullptr) {}
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override { m_browser = browser; }
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override { m_browser = nullptr; }
  CefRefPtr<CefBrowser> browser() { return m_browser; }

 private:
  CefRefPtr<CefBrowser> m_browser;
};

BenchDelegate* g_delegate = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAnswerMessage) {
    QvCefSdk::JsCallArgs call{L"benchAnswer", nullptr, 0};
    return QvCefSdk::sync_op_browser(hwnd, static_cast<int>(wParam), QvCefSdk::eBrowserOp_call_js,
                                     reinterpret_cast<LPARAM>(&call));
  }
  if (g_delegate) {
    bool handled = false;
    LRESULT result = FilterOpMessage(g_delegate->browser(), hwnd, message, wParam, lParam, handled);
    if (handled) return result;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring WriteBenchPage(int calls) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"bridge_bench.html";
  std::ofstream page(std::filesystem::path(path), std::ios::binary);
  page << "<html><body>bench<script>\n"
          "var calls = "
       << calls
       << ", n = 0, start = 0, replyMs = 0;\n"
          "function report(tag, text) { QVWebApp.PostCPPTask(tag, String(text)); }\n"
          "function replied() {\n"
          "  if (++n < calls) { QVWebApp.PostCPPTask('reply', '', replied); return; }\n"
          "  replyMs = Date.now() - start; n = 0; start = Date.now(); QVWebApp.PostCPPTask('answer', '');\n"
          "}\n"
          "function benchAnswer() {\n"
          "  if (++n < calls) { QVWebApp.PostCPPTask('answer', ''); return; }\n"
          "  report('done', replyMs + ' ' + (Date.now() - start));\n"
          "}\n"
          "setTimeout(function() { start = Date.now(); QVWebApp.PostCPPTask('reply', '', replied); }, 200);\n"
          "</script></body></html>\n";
  std::wstring url = L"file:///" + path;
  for (wchar_t& c : url) {
    if (c == L'\\') c = L'/';
  }
  return url;
}

}  // namespace

int main(int argc, char** argv) {
  static BenchHost host;
  int code = QvCefSdk::__init_ex(&host, &host, true, QvCefSdk::SDK_VERSION);
  if (code >= 0) return code;
  int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
  const DWORD waitSeconds = argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : 600;

  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);
  g_window = CreateWindowExW(0, kWindowClass, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, wc.hInstance, nullptr);
  if (!g_window) {
    std::printf("the bench window was not created\n");
    return 1;
  }
  static BenchDelegate delegate;
  g_delegate = &delegate;
  CefRefPtr<client::ClientHandler> handler = new client::ClientHandler(&delegate, false, "");
  handler->SetHostWindow(g_window);
  CefWindowInfo info;
  info.SetAsChild(g_window, CefRect(0, 0, 400, 300));
  CefBrowserSettings settings;
  if (!CefBrowserHost::CreateBrowser(info, handler, WriteBenchPage(calls), settings, nullptr, nullptr)) {
    std::printf("the browser was not created\n");
    return 1;
  }

  DWORD start = GetTickCount();
  std::string result;
  while ((result = g_result.Get()).empty() && !g_answerLost && GetTickCount() - start < waitSeconds * 1000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (g_answerLost) {
    std::printf("an answer could not be posted to the bench window\n");
    return 1;
  }
  if (result.empty()) {
    std::printf("no result from the page within %lu s\n", static_cast<unsigned long>(waitSeconds));
    return 1;
  }
  double replyMs = 0, answerMs = 0;
  std::sscanf(result.c_str(), "%lf %lf", &replyMs, &answerMs);
  std::printf("%d calls each\n", calls);
  std::printf("bridge, immediate reply:     %8.0f round trips/s (%.3f ms each)\n", calls * 1000.0 / replyMs,
              replyMs / calls);
  std::printf("bridge, answer by page call: %8.0f round trips/s (%.3f ms each)\n", calls * 1000.0 / answerMs,
              answerMs / calls);
  std::fflush(stdout);
  QvCefSdk::close_all(nullptr);
  ExitProcess(0);
}
