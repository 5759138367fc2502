// Script-call round trips per second between a page and the browser process, beside plain named-pipe round
// trips between the same two processes.
//
//   cef_script_roundtrip_bench.exe [--calls=N] [--pipe-messages=N]
//
// Script round trip: the page calls Probe.post(callback); the renderer sends a process message to the browser
// process, whose client answers at once; the answer runs the callback in the page, which makes the next call.
// Pipe round trip: the browser process writes 64 bytes to a named pipe, a thread of the renderer reads them and
// writes them back.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include "include/cef_app.h"
#include "support/probe_app.h"
#include "support/probe_client.h"
#include "support/probe_runtime.h"

namespace {

using cefimpl::testing::ProbeClient;

const char kPage[] =
    "<html><head><title>Round trips</title></head><body>round trips<script>\n"
    "function run(n) {\n"
    "  var done = 0, start = Date.now();\n"
    "  function next() {\n"
    "    if (++done === n) { probeReport('done', n, Date.now() - start); return; }\n"
    "    Probe.post(next);\n"
    "  }\n"
    "  Probe.post(next);\n"
    "}\n"
    "probeReport('ready');\n"
    "</script></body></html>";

int SwitchValue(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
  const size_t length = wcslen(name);
  for (int i = 1; i < argc; ++i)
    if (wcsncmp(argv[i], name, length) == 0 && argv[i][length] == L'=') return _wtoi(argv[i] + length + 1);
  return fallback;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Script round trips: seconds for `calls` of them, or a negative value when the page did not finish.
double TimeScriptCalls(ProbeClient& client, int calls) {
  CefRefPtr<CefListValue> call = CefListValue::Create();
  call->SetString(0, "");
  call->SetString(1, "run");
  call->SetInt(2, calls);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  client.SendToRenderer("callPage", call);
  if (!client.TakeReport("done", 600000)) return -1;
  QueryPerformanceCounter(&end);
  return Seconds(start, end);
}

// Ends the bench unless destroyed within two minutes: the pipe's blocking calls have no time-out of their own.
class PipeWatchdog {
 public:
  PipeWatchdog()
      : watch_([this] {
          if (WaitForSingleObject(finished_, 120000) == WAIT_OBJECT_0) return;
          std::fprintf(stderr, "the renderer's end of the pipe did not connect or answer within 120 s\n");
          ExitProcess(1);
        }) {}
  ~PipeWatchdog() {
    SetEvent(finished_);
    watch_.join();
    CloseHandle(finished_);
  }

 private:
  HANDLE finished_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread watch_;
};

// Pipe round trips: seconds for `messages` of them, or a negative value on a pipe failure.
double TimePipe(ProbeClient& client, int messages) {
  PipeWatchdog watchdog;
  const std::wstring name = L"\\\\.\\pipe\\cef-bench-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe =
      CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return -1;
  CefRefPtr<CefListValue> request = CefListValue::Create();
  request->SetString(0, name);
  request->SetInt(1, messages);
  client.SendToRenderer("echoPipe", request);
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
    CloseHandle(pipe);
    return -1;
  }
  char buffer[64] = "round trip";
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  bool ok = true;
  for (int i = 0; ok && i < messages; ++i) {
    DWORD done = 0;
    ok = WriteFile(pipe, buffer, sizeof(buffer), &done, nullptr) &&
         ReadFile(pipe, buffer, sizeof(buffer), &done, nullptr) && done == sizeof(buffer);
  }
  QueryPerformanceCounter(&end);
  CloseHandle(pipe);
  return ok ? Seconds(start, end) : -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CefRefPtr<cefimpl::testing::ProbeApp> app = new cefimpl::testing::ProbeApp();
  const int exit_code = CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), app, nullptr);
  if (exit_code >= 0) return exit_code;

  const int calls = SwitchValue(argc, argv, L"--calls", 5000);
  const int pipe_messages = SwitchValue(argc, argv, L"--pipe-messages", 20000);
  if (!cefimpl::testing::StartProbeBrowserProcess(app)) {
    std::fprintf(stderr, "CefInitialize failed\n");
    return 1;
  }
  CefRefPtr<ProbeClient> client = new ProbeClient();
  CefRefPtr<CefBrowser> browser =
      cefimpl::testing::OpenProbeBrowser(client, cefimpl::testing::WriteProbePage(L"roundtrip.html", kPage));
  int result = 1;
  if (browser && client->TakeReport("ready")) {
    TimeScriptCalls(*client, calls / 10 + 1);  // warm-up
    const double script_seconds = TimeScriptCalls(*client, calls);
    const double pipe_seconds = TimePipe(*client, pipe_messages);
    if (script_seconds > 0 && pipe_seconds > 0) {
      std::printf("script-call round trips (page -> browser process -> page): %d in %.3f s = %.0f per second\n", calls,
                  script_seconds, calls / script_seconds);
      std::printf("plain named-pipe round trips (same two processes, 64 bytes): %d in %.3f s = %.0f per second\n",
                  pipe_messages, pipe_seconds, pipe_messages / pipe_seconds);
      result = 0;
    } else {
      std::fprintf(stderr, "a measurement did not finish\n");
    }
  } else {
    std::fprintf(stderr, "the page did not load\n");
  }
  if (browser) {
    browser->GetHost()->CloseBrowser(true);
    if (!client->WaitForClose()) std::fprintf(stderr, "the browser did not close within 20 s\n");
  }
  CefShutdown();
  return result;
}
