// A page request's whole road through VornMenu.exe, in round trips per second, beside the library's own bridge
// (webview/bench/bridge_bench.exe, run as a child in the same run). The road of one round trip:
//   page QVTesselAsyn.TesselCommunicateAsyn("GameInfo", "opt=bench&task_id=N") -> DoJsPost in the browser
//   process -> the main window (posted) -> the dispatch module's PostMsg (journaled) -> this bench, polling the
//   module's control server, sees it (GET /journal?since=) and answers (POST /listener) -> the module's thread
//   calls the listener, CMainWnd::OnLogicTask -> "JsHandleCallback" in the page, which sends the next request.
// The stand-in module answers nothing by itself, so the bench's control-server calls are part of the road; their
// round trip alone is measured too. Runs under Wine:
//   scripts/wine-run.sh build/client/bench/request_road_bench.exe [--calls=N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchMenuServer.h"
#include "DispatchJournal.h"
#include "LoopbackHttp.h"
#include "MenuProgram.h"

namespace {

constexpr double kTimeoutMs = 120000;

// Counts only the bench's own answers: the client may call JsHandleCallback for its own events too.
std::string RoadPage(int calls) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>road</title><script>\n"
         "var calls = " +
         std::to_string(calls) +
         ", n = 0, start = 0;\n"
         "function ask() { QVTesselAsyn.TesselCommunicateAsyn('GameInfo', 'opt=bench&task_id=' + n); }\n"
         "function JsHandleCallback(text) {\n"
         "  if (text !== 'bench') return;\n"
         "  if (++n < calls) { ask(); return; }\n"
         "  QVTesselAsyn.TesselCommunicateAsyn('GameInfo', 'opt=bench_done&ms=' + (Date.now() - start));\n"
         "}\n"
         "window.onload = function() { setTimeout(function() { start = Date.now(); ask(); }, 500); };\n"
         "</script></head><body><p>request road bench</p></body></html>";
}

struct RoadResult {
  double pageMs = -1;  // the page's own clock over all round trips
  int polls = 0;       // GET /journal calls while the road ran
  int answers = 0;     // POST /listener calls
};

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

Json::Value Answer(const std::string& browserId) {
  Json::Value call;
  call["function"] = "JsHandleCallback";
  call["argument"] = "bench";
  call["browser_id"] = browserId;
  return call;
}

// Plays the module's answering side until the page reports its time.
RoadResult RunRoad(uint16_t port) {
  RoadResult result;
  bool started = false;
  Json::UInt64 since = 0;
  for (const double deadline = NowMs() + kTimeoutMs; result.pageMs < 0 && NowMs() < deadline;) {
    const Json::Value journal = HttpCall(port, "GET", "/journal?since=" + std::to_string(since)).json;
    if (started) ++result.polls;
    since = std::max(since, journal["last_seq"].asUInt64());
    for (const Json::Value& entry : journal["entries"]) {
      const std::string command = entry["command"].asString();
      if (entry["channel"].asString() != "GameInfo") continue;
      if (StartsWith(command, "opt=bench&")) {
        started = true;
        ++result.answers;
        HttpCall(port, "POST", "/listener", JsonBody(Answer(entry["data"].asString())));
      } else if (StartsWith(command, "opt=bench_done&ms=")) {
        result.pageMs = atof(command.c_str() + strlen("opt=bench_done&ms="));
      }
    }
    if (!started) Sleep(20);
  }
  return result;
}

// The mean time of one control-server call of each kind, with the client idle.
double ControlRoundTripMs(uint16_t port, const std::string& method, const std::string& path, const std::string& body,
                          int calls) {
  const double start = NowMs();
  for (int i = 0; i < calls; ++i) HttpCall(port, method, path, body);
  return (NowMs() - start) / calls;
}

struct BridgeResult {
  double replyRate = 0;   // QVWebApp.PostCPPTask answered at once in DoJsPost
  double answerRate = 0;  // answered through the host's main window with a page call
  std::string output;
};

// bridge_bench.exe beside this build, under the same Wine; its report read from its standard output.
BridgeResult RunBridgeBench(int calls) {
  BridgeResult result;
  const std::wstring folder = BuiltMenuFolder() + L"\\..\\..\\webview\\bench";
  const std::wstring program = folder + L"\\bridge_bench.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + std::to_wstring(calls);
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &startup, &process);
  CloseHandle(writeEnd);
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) result.output.append(buffer, read);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  const size_t reply = result.output.find("immediate reply:");
  const size_t answer = result.output.find("answer by page call:");
  if (reply != std::string::npos) result.replyRate = atof(result.output.c_str() + reply + strlen("immediate reply:"));
  if (answer != std::string::npos)
    result.answerRate = atof(result.output.c_str() + answer + strlen("answer by page call:"));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 300;
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--calls=", 8) == 0) calls = std::max(1, atoi(argv[i] + 8));

  if (!WaitForNoInstance(30000)) {
    printf("another VornMenu.exe still runs\n");
    return 1;
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
  const uint16_t port = UseOwnDispatchPort();
  const auto menuServer = StartBenchMenuServer(RoadPage(calls));
  MenuProgramFolder folder(L"bench-road");
  MenuProcess menu(folder, L"");
  const RoadResult road = RunRoad(port);
  const int idleCalls = 200;
  const double journalMs = ControlRoundTripMs(port, "GET", "/journal?since=1000000000", "", idleCalls);
  Json::Value idle = Answer("");
  idle["argument"] = "idle";
  const double listenerMs = ControlRoundTripMs(port, "POST", "/listener", JsonBody(idle), idleCalls);
  menu.Terminate();
  WaitForNoInstance(30000);
  if (road.pageMs <= 0) {
    printf("the page did not finish its %d round trips (%d answered)\n", calls, road.answers);
    return 1;
  }

  const BridgeResult bridge = RunBridgeBench(calls);
  printf("bridge_bench.exe said:\n%s", bridge.output.c_str());
  if (bridge.replyRate <= 0 || bridge.answerRate <= 0) {
    printf("bridge_bench.exe gave no figures\n");
    return 1;
  }

  const double roadMs = road.pageMs / calls;
  const double benchShareMs = journalMs + listenerMs;  // at least one poll that finds the request, one answer
  printf("\n%d round trips\n", calls);
  printf(
      "client road (page -> DoJsPost -> main window -> PostMsg -> bench polls GET /journal -> POST /listener ->\n"
      "  OnLogicTask -> JsHandleCallback):                  %8.0f round trips/s (%.3f ms each)\n",
      1000.0 / roadMs, roadMs);
  printf("  bench's control calls in it: %.2f polls and %.2f answers a round trip\n",
         static_cast<double>(road.polls) / calls, static_cast<double>(road.answers) / calls);
  printf("control server round trip alone, client idle: GET /journal %.3f ms, POST /listener %.3f ms\n", journalMs,
         listenerMs);
  printf("client road without one poll and one answer (%.3f ms): %8.0f round trips/s (%.3f ms each)\n", benchShareMs,
         roadMs > benchShareMs ? 1000.0 / (roadMs - benchShareMs) : 0.0, std::max(0.0, roadMs - benchShareMs));
  printf("library bridge (PostCPPTask -> DoJsPost -> host window (posted) -> page call): %8.0f round trips/s\n",
         bridge.answerRate);
  printf("library bridge (PostCPPTask -> DoJsPost -> immediate reply):                %8.0f round trips/s\n",
         bridge.replyRate);
  printf("ratio client road / bridge with page call: %.2f; / bridge immediate reply: %.2f (goal: at least 0.80)\n",
         1000.0 / roadMs / bridge.answerRate, 1000.0 / roadMs / bridge.replyRate);
  return 0;
}
