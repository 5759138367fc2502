// Start-up benchmark of VornMenu.exe: the time from starting the program to its menu page's load end and the
// working set of the client with its sub-processes, beside the library's sample host (samples/cef_sample)
// loading the same page in its child web window. Runs under Wine; each run starts from a fresh program folder.
// The figures are medians over the runs: one start varies by half a second on a busy machine.
//   startup_bench.exe [--runs=N]      (default 5)
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMenuServer.h"
#include "MenuProgram.h"

namespace fs = std::filesystem;

namespace {

// Its title changes when the page's scripts have run: the sample host shows the title as its window text.
const char kPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title>"
    "<script>window.onload = function() { document.title = 'loaded'; };</script></head>"
    "<body style=\"background-color: #1d2b45; color: #ffffff\"><h1>startup bench</h1><p>one page</p></body></html>";

// One run's result. loadMs is -1 when the page did not load within 60 s, when the program did not
// end or when the sample host did not start. workingSetMb is the sum over the whole process tree,
// in MiB.
struct Sample {
  double loadMs;
  double workingSetMb;
};

// The process and every process below it.
double WorkingSetMbOfTree(DWORD root) {
  // The tree holds only the root at first. The one snapshot is walked again and again, adding any
  // process whose parent is already in the tree, until a full pass adds nothing. For example, root
  // 10 with child 20 and grandchild 30, where 30 is listed before 20: pass one adds 20, pass two
  // adds 30, and pass three adds nothing and ends the loop.
  std::vector<DWORD> tree{root};
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (bool grew = true; grew;) {
    grew = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      if (std::find(tree.begin(), tree.end(), entry.th32ProcessID) == tree.end() &&
          std::find(tree.begin(), tree.end(), entry.th32ParentProcessID) != tree.end()) {
        tree.push_back(entry.th32ProcessID);
        grew = true;
      }
    }
  }
  CloseHandle(snapshot);
  // A process that cannot be opened or queried adds nothing to the sum. The byte total is divided
  // by 1024*1024, so 157286400 bytes give 150.0 MiB.
  SIZE_T bytes = 0;
  for (DWORD id : tree) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    PROCESS_MEMORY_COUNTERS counters{};
    if (process && GetProcessMemoryInfo(process, &counters, sizeof(counters))) bytes += counters.WorkingSetSize;
    if (process) CloseHandle(process);
  }
  return bytes / (1024.0 * 1024.0);
}

// Polls done(what) every 5 ms. It returns true as soon as done does, or false once NowMs passes
// the deadline, which is in the same milliseconds as NowMs. The condition is a plain function
// pointer, so it gets its state through the untyped pointer, and a captureless lambda fits it.
bool Until(double deadline, bool (*done)(const void*), const void* what) {
  while (!done(what)) {
    if (NowMs() > deadline) return false;
    Sleep(5);
  }
  return true;
}

Sample RunClient(int run) {
  // The folder name carries the run number, so each run starts from its own folder.
  MenuProgramFolder folder(L"bench-client-" + std::to_wstring(run));
  // The clock starts before MenuProcess is constructed, so the load time includes starting the
  // program.
  const double start = NowMs();
  MenuProcess menu(folder, L"");
  // The probe carries the folder to the captureless lambda below, which cannot capture it.
  struct Probe {
    const MenuProgramFolder* folder;
  } probe{&folder};
  // The page counts as loaded when the folder's log text holds the web control's load-end line
  // with status 200. The wait gives up 60 s after the start.
  const bool loaded = Until(
      start + 60000,
      [](const void* p) {
        return static_cast<const Probe*>(p)->folder->LogText().find("CWebControl::OnLoadEnd http_code:200") !=
               std::string::npos;
      },
      &probe);
  // After a timeout this is about 60000 ms, but the result below replaces it with -1.
  const double loadMs = NowMs() - start;
  // The working set is read one second after the load end, so it counts what the client and its
  // sub-processes hold once the page is up.
  Sleep(1000);
  const double workingSet = WorkingSetMbOfTree(menu.Id());
  menu.Terminate();
  // The next run's client needs the single-instance semaphore gone. If it is still held after 30
  // s, the run fails with -1 even when the page loaded.
  if (!WaitForNoInstance(30000)) {
    printf("VornMenu.exe of run %d still holds its single-instance semaphore 30 s after its end\n", run + 1);
    return {-1, workingSet};
  }
  if (!loaded) printf("VornMenu.exe of run %d did not load its menu page within 60 s\n", run + 1);
  return {loaded ? loadMs : -1, workingSet};
}

struct SampleWindowProbe {
  DWORD processId;
};

// EnumWindows callback. The probe points to a DWORD holding the sample host's process id. When a
// top-level window of that process has the text "loaded", which kPage's script sets as its title,
// the callback overwrites the id with 0. It then returns FALSE to stop the enumeration. The text
// is cut to 63 characters, which is more than enough for this comparison.
BOOL CALLBACK FindLoadedSample(HWND window, LPARAM probe) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  if (owner == *reinterpret_cast<DWORD*>(probe) && wcscmp(text, L"loaded") == 0) {
    *reinterpret_cast<DWORD*>(probe) = 0;
    return FALSE;
  }
  return TRUE;
}

Sample RunSampleHost(int run) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The tick count in the name gives each start a new folder, even for the same run number.
  const std::wstring folder =
      std::wstring(temp) + L"bench-sample-" + std::to_wstring(run) + L"-" + std::to_wstring(GetTickCount());
  fs::create_directories(fs::path(folder));
  // The sample host and its library are copied from the build tree, two folders above the built
  // menu folder.
  const std::wstring built = BuiltMenuFolder() + L"\\..\\..\\samples\\cef_sample\\";
  for (const wchar_t* file : {L"cef_sample.exe", L"QvCefSdk.dll"})
    fs::copy_file(fs::path(built + file), fs::path(folder + L"\\" + file));
  // The sample gets the same page that the bench menu server is started with, plus an empty page
  // for its other file.
  WriteTextFile(folder + L"\\sample_page.html", kPage);
  WriteTextFile(folder + L"\\sample_osr.html", "<html><body></body></html>");
  const std::wstring program = folder + L"\\cef_sample.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // As for the client, the clock starts just before the process is created.
  const double start = NowMs();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    printf("cef_sample.exe of run %d did not start: error %lu\n", run + 1, GetLastError());
    return {-1, 0};
  }
  bool loaded = false;
  while (!loaded && NowMs() < start + 60000) {
    // The probe is set back to the process id before each enumeration, because a match sets it to
    // 0.
    DWORD probe = process.dwProcessId;
    EnumWindows(FindLoadedSample, reinterpret_cast<LPARAM>(&probe));
    loaded = probe == 0;
    if (!loaded) Sleep(5);
  }
  const double loadMs = NowMs() - start;
  Sleep(1000);
  const double workingSet = WorkingSetMbOfTree(process.dwProcessId);
  // Only the host process itself is terminated. Its sub-processes end on their own, which the
  // pause below waits for.
  TerminateProcess(process.hProcess, 0);
  const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!ended) {
    printf("cef_sample.exe of run %d did not end within 10 s of its termination\n", run + 1);
    return {-1, workingSet};
  }
  Sleep(2000);  // its renderers end when their pipes break
  if (!loaded) printf("cef_sample.exe of run %d did not load its page within 60 s\n", run + 1);
  return {loaded ? loadMs : -1, workingSet};
}

}  // namespace

int main(int argc, char** argv) {
  // --runs=N sets the run count. A value below 1 or one that atoi cannot read becomes 1, so
  // --runs=abc gives a single run.
  int runs = 5;
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, atoi(argv[i] + 7));

  // One server serves kPage for all runs and lives until main returns.
  const auto menuServer = StartBenchMenuServer(kPage);

  std::vector<double> clientMs, clientMb, sampleMs, sampleMb;
  for (int run = 0; run < runs; ++run) {
    // Each run measures the client first and then the sample host.
    const Sample client = RunClient(run);
    const Sample sample = RunSampleHost(run);
    printf("run %d: VornMenu.exe %.0f ms, %.1f MB; cef_sample %.0f ms, %.1f MB\n", run + 1, client.loadMs,
           client.workingSetMb, sample.loadMs, sample.workingSetMb);
    fflush(stdout);
    // A failed measurement ends the bench with exit code 1 right after its run line, and no
    // medians are printed.
    if (client.loadMs < 0 || sample.loadMs < 0) return 1;
    clientMs.push_back(client.loadMs);
    clientMb.push_back(client.workingSetMb);
    sampleMs.push_back(sample.loadMs);
    sampleMb.push_back(sample.workingSetMb);
  }
  const double client = Median(clientMs), sample = Median(sampleMs);
  printf(
      "median start to menu page load end: VornMenu.exe %.0f ms (of which the first start's 3000 ms wait after "
      "clearing tmp), cef_sample %.0f ms\n",
      client, sample);
  // The ratio is printed twice: once as measured, and once with the 3000 ms wait taken off the
  // client's median. For example, a client median of 4500 ms and a sample median of 1000 ms print
  // 4.50 and 1.50.
  printf("ratio %.2f with the wait, %.2f without it (goal: at most 1.5)\n", client / sample, (client - 3000) / sample);
  printf("median working set with sub-processes: VornMenu.exe %.1f MB, cef_sample %.1f MB\n", Median(clientMb),
         Median(sampleMb));
  return 0;
}
