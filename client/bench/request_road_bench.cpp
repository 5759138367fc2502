// A page request's whole road through VornMenu.exe and the dispatch module stand-in, in round trips per second,
// beside the library's own bridge (webview/bench/bridge_bench.exe, run as a child in the same run). The road of one
// round trip:
//   page QVTesselAsyn.TesselCommunicateAsyn("GameInfo", "opt=bench") -> DoJsPost in the browser process -> the main
//   window (posted) -> the dispatch module's PostMsg -> its reply entry with "answer_post" queues the listener call
//   on the module's own thread -> CMainWnd::OnLogicTask -> "JsHandleCallback" in the page, which sends the next.
// The bench plays no part in it: it only reads the client's day file for the page's final report. One run of either
// road varies by a factor of four from one process to the next and with the machine's load, so the two take turns
// for several rounds, each with fresh processes, and the figures are medians of the rounds. A round's two roads run
// back to back under much the same load, so the median of the rounds' own ratios is the steadiest figure. Runs
// under Wine:
//   scripts/wine-run.sh build/client/bench/request_road_bench.exe [--calls=N] [--rounds=N]   (100 and 7 by default)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMenuServer.h"
#include "DispatchJournal.h"
#include "MenuProgram.h"
#include "support/child_output.h"

namespace {

constexpr double kTimeoutMs = 120000;
// bridge_bench's own wait for its page's report, and the time it is given in all: the wait, its start and its end.
constexpr int kBridgePageSeconds = 120;
constexpr int kBridgeEndSeconds = kBridgePageSeconds + 60;
// The module answers a post only when its command matches an entry exactly, so every request is the same.
const char kRequest[] = "opt=bench";
const char kDoneReport[] = "opt=bench_done&ms=";

// Counts only the module's answers to the bench's request: the client may call JsHandleCallback for its own events.
// The clock starts at the first answer, so the client's start-up work, which may still hold the browser process
// when the page has loaded, stays out of the figure.
std::string RoadPage(int calls) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>road</title><script>\n"
         "var calls = " +
         std::to_string(calls) +
         ", n = -1, start = 0;\n"
         "function ask() { QVTesselAsyn.TesselCommunicateAsyn('GameInfo', '" +
         kRequest +
         "'); }\n"
         "function JsHandleCallback(text) {\n"
         "  if (text !== 'bench') return;\n"
         "  if (++n === 0) start = Date.now();\n"
         "  if (n < calls) { ask(); return; }\n"
         "  QVTesselAsyn.TesselCommunicateAsyn('GameInfo', '" +
         kDoneReport +
         "' + (Date.now() - start));\n"
         "}\n"
         "window.onload = ask;\n"
         "</script></head><body><p>request road bench</p></body></html>";
}

// The module's reply file in the bench's own program folder: it answers each request with "bench".
std::string RoadReplyFile() {
  return std::string("{\"replies\": [{\"channel\": \"GameInfo\", \"command\": \"") + kRequest +
         "\", \"answer_post\": true, \"reply\": \"bench\"}]}";
}

// The page's own clock over all round trips, from the main window's line for the final report in the day file;
// -1 when it did not come in time.
double WaitForPageMs(const MenuProgramFolder& folder) {
  for (const double deadline = NowMs() + kTimeoutMs; NowMs() < deadline; Sleep(250)) {
    const std::string log = folder.LogText();
    const size_t report = log.find(kDoneReport);
    if (report != std::string::npos) return atof(log.c_str() + report + strlen(kDoneReport));
  }
  return -1;
}

// How many requests of the page reached the main window (the first one included), by its day-file lines.
int RequestsLogged(const MenuProgramFolder& folder) {
  const std::string log = folder.LogText();
  const std::string request = std::string("Arg:") + kRequest;
  int count = 0;
  for (size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) ++count;
  return count;
}

struct BridgeResult {
  double replyRate = 0;   // QVWebApp.PostCPPTask answered at once in DoJsPost
  double answerRate = 0;  // answered through the host's main window with a page call
  std::string output;
};

// bridge_bench.exe beside this build, under the same Wine; its report read from its standard output. It is told to
// wait for its page less long than it is given here, so that it says itself when the page is late.
BridgeResult RunBridgeBench(int calls) {
  const std::wstring folder = BuiltMenuFolder() + L"\\..\\..\\webview\\bench";
  const std::wstring program = folder + L"\\bridge_bench.exe";
  const std::wstring commandLine =
      L"\"" + program + L"\" " + std::to_wstring(calls) + L" " + std::to_wstring(kBridgePageSeconds);
  const cef_test::ChildOutput run = cef_test::RunForOutput(program, commandLine, folder, kBridgeEndSeconds * 1000);
  BridgeResult result;
  result.output = run.output;
  if (!run.started) {
    result.output = "bridge_bench.exe did not start: error " + std::to_string(run.start_error) + "\n";
  } else if (!run.ended_in_time) {
    result.output += "\n(bridge_bench.exe did not end within " + std::to_string(kBridgeEndSeconds) + " s)\n";
  }
  const size_t reply = result.output.find("immediate reply:");
  const size_t answer = result.output.find("answer by page call:");
  if (reply != std::string::npos) result.replyRate = atof(result.output.c_str() + reply + strlen("immediate reply:"));
  if (answer != std::string::npos)
    result.answerRate = atof(result.output.c_str() + answer + strlen("answer by page call:"));
  return result;
}

// One run of VornMenu.exe in a fresh program folder: the page's time a round trip, or -1 (said why) when the page
// did not finish.
double RunClientRoad(int calls) {
  MenuProgramFolder folder(L"bench-road");
  WriteTextFile(folder.File(L"QV_DispatchModule.json"), RoadReplyFile());
  MenuProcess menu(folder, L"");
  const double pageMs = WaitForPageMs(folder);
  menu.Terminate();
  if (!WaitForNoInstance(30000)) {
    printf("VornMenu.exe still holds its single-instance semaphore 30 s after its end\n");
    return -1;
  }
  if (pageMs <= 0) {
    printf("the page did not finish its %d round trips (%d requests reached the main window); day file in %ls\n", calls,
           RequestsLogged(folder), folder.Path().c_str());
    return -1;
  }
  return pageMs / calls;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 100, rounds = 7;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--calls=", 8) == 0) calls = std::max(1, atoi(argv[i] + 8));
    if (strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, atoi(argv[i] + 9));
  }

  if (!WaitForNoInstance(30000)) {
    printf("another VornMenu.exe still runs\n");
    return 1;
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu");
  UseOwnDispatchPort();  // the module's control server still starts: a port of its own, clear of other runs
  const auto menuServer = StartBenchMenuServer(RoadPage(calls));

  std::vector<double> roadRates, answerRates, replyRates, answerRatios, replyRatios;
  for (int round = 1; round <= rounds; ++round) {
    const double roadMs = RunClientRoad(calls);
    if (roadMs <= 0) return 1;
    const BridgeResult bridge = RunBridgeBench(calls);
    if (bridge.replyRate <= 0 || bridge.answerRate <= 0) {
      printf("bridge_bench.exe gave no figures; it said:\n%s", bridge.output.c_str());
      return 1;
    }
    roadRates.push_back(1000.0 / roadMs);
    answerRates.push_back(bridge.answerRate);
    replyRates.push_back(bridge.replyRate);
    answerRatios.push_back(roadRates.back() / bridge.answerRate);
    replyRatios.push_back(roadRates.back() / bridge.replyRate);
    printf("round %d: client road %.0f, bridge with page call %.0f, immediate reply %.0f round trips/s (ratio %.2f)\n",
           round, roadRates.back(), bridge.answerRate, bridge.replyRate, answerRatios.back());
    fflush(stdout);
  }

  const double roadRate = Median(roadRates), answerRate = Median(answerRates), replyRate = Median(replyRates);
  printf("\nmedians of %d rounds of %d round trips each\n", rounds, calls);
  const char kRow[] = "%-98s %6.0f round trips/s\n";
  printf(kRow, "client road (page -> DoJsPost -> main window (posted) -> PostMsg -> listener thread -> page call):",
         roadRate);
  printf(kRow, "library bridge (PostCPPTask -> DoJsPost -> host window (posted) -> page call):", answerRate);
  printf(kRow, "library bridge (PostCPPTask -> DoJsPost -> immediate reply):", replyRate);
  printf(
      "client road: %.3f ms a round trip; ratio to the bridge with page call: %.2f, to the immediate reply: %.2f "
      "(goal: at least 0.80)\n",
      1000.0 / roadRate, roadRate / answerRate, roadRate / replyRate);
  printf("median of the rounds' own ratios: to the bridge with page call: %.2f, to the immediate reply: %.2f\n",
         Median(answerRatios), Median(replyRatios));
  return 0;
}
