/*
 * Checks the client logger through the files it writes. A line logged in this test program lands
 * last in its own day file and carries the source file, line and qualified function. A probe
 * program copied under a chosen name into a fresh folder writes its log into a log folder beside
 * itself, under that name. Two probe processes writing 2000 lines each at the same time leave 4000
 * whole, well-formed lines in one shared file. ProgramFolder makes and removes the folder, while
 * RunProbe starts the copy and either waits for its exit code or hands back its handle.
 */
#include "AppLogger.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "DayFile.h"
#include "WaitBounds.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <map>

// A class, so that the logged function name carries it: the expected line names
// SampleWindow::HandleMessage.
struct SampleWindow {
  void HandleMessage(int message) { CLIENT_LOG("message %d", message); }
};

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const fs::path& path) {
  // In binary mode a carriage return before a newline would stay at the end of its line and make
  // the full-line regex matches fail. A missing file gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

fs::path ThisProgram() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Runs the probe program copied to folder\name with the arguments; its exit code.
DWORD RunProbe(const fs::path& program, const std::wstring& arguments, HANDLE* process = nullptr) {
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info));
  CloseHandle(info.hThread);
  // With an out-parameter, the function returns 0 at once and the caller owns the process handle;
  // it must wait for it and close it.
  if (process) {
    *process = info.hProcess;
    return 0;
  }
  // The code stays 1 when the probe does not end within kSmallProgramMs; the probe is then
  // terminated and the test fails.
  DWORD code = 1;
  if (WaitForSingleObject(info.hProcess, kSmallProgramMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(info.hProcess, &code);
  } else {
    ADD_FAILURE() << "the log probe " << program << " did not end within " << kSmallProgramMs / 1000 << " s";
    TerminateProcess(info.hProcess, 1);
  }
  CloseHandle(info.hProcess);
  return code;
}

// A program folder of its own under the temporary folder, with the probe copied in under a chosen name; owned
// by the test that makes it, removed with it.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::wstring& programName) {
    // The folder is named after this test process's id, and any folder left over under that name
    // is removed first.
    m_folder = fs::temp_directory_path() / (L"vorn-logger-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    m_program = m_folder / programName;
    fs::copy_file(ThisProgram().parent_path() / L"client_log_probe.exe", m_program);
  }
  ~ProgramFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_folder, ignored);
  }
  const fs::path& folder() const { return m_folder; }
  const fs::path& program() const { return m_program; }

 private:
  fs::path m_folder, m_program;
};

// A timestamp with milliseconds, INFO followed by two spaces, and the probe writer's file, line
// and qualified function. Then the process role, captured as group 1, and the line number of the
// total.
const std::regex kProbeLine(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  \[LogProbe\.cpp:\d+:ProbeProcess::WriteLines\] (\w+) line \d+ of \d+)");

TEST(AppLogger, LinesCarryUnitLineAndQualifiedFunction) {
  // This test program's own day file sits in a log folder beside it, named after the program and
  // today's date.
  const fs::path logFile = ThisProgram().parent_path() / "log" / ("client_logger_tests." + Today() + ".log");
  SampleWindow().HandleMessage(6024);
  const auto lines = ReadLines(logFile);
  ASSERT_FALSE(lines.empty()) << logFile;
  const std::regex expected(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO  \[AppLoggerTest\.cpp:\d+:SampleWindow::HandleMessage\] message 6024)");
  EXPECT_TRUE(std::regex_match(lines.back(), expected)) << lines.back();
}

TEST(AppLogger, ProgramLogsBesideItselfUnderItsOwnName) {
  ProgramFolder program(L"Menu2.exe");
  // The log folder must not exist beforehand, so the run shows that the probe makes it.
  ASSERT_FALSE(fs::exists(program.folder() / "log"));
  ASSERT_EQ(RunProbe(program.program(), L"solo 3"), 0u);
  const fs::path logFile = program.folder() / "log" / ("Menu2." + Today() + ".log");
  ASSERT_TRUE(fs::exists(logFile));
  const auto lines = ReadLines(logFile);
  // "solo 3" must give exactly three lines.
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kProbeLine)) << line;
}

TEST(AppLogger, ProcessesOfOneProgramShareTheDayFileLineByLine) {
  ProgramFolder program(L"VornMenu.exe");
  const int kLines = 2000;
  HANDLE browser = nullptr, renderer = nullptr;
  // Both probes are started before either is waited on, so their writes to the one day file
  // overlap.
  RunProbe(program.program(), L"browser " + std::to_wstring(kLines), &browser);
  RunProbe(program.program(), L"renderer " + std::to_wstring(kLines), &renderer);
  const HANDLE both[] = {browser, renderer};
  // With TRUE the wait returns WAIT_OBJECT_0 only when both probes have ended within 60 s.
  const DWORD ended = WaitForMultipleObjects(2, both, TRUE, 60000);
  for (HANDLE process : both) {
    TerminateProcess(process, 1);  // when it has not ended
    CloseHandle(process);
  }
  ASSERT_EQ(ended, WAIT_OBJECT_0) << "the two log probes did not end within 60 s";

  const auto lines = ReadLines(program.folder() / "log" / ("VornMenu." + Today() + ".log"));
  // Exactly 4000 lines, each matching the whole regex and counted per role, show that no line was
  // lost, split or merged with another.
  ASSERT_EQ(lines.size(), 2u * kLines);
  std::map<std::string, int> perProcess;
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kProbeLine)) << line;
    ++perProcess[match[1]];
  }
  EXPECT_EQ(perProcess["browser"], kLines);
  EXPECT_EQ(perProcess["renderer"], kLines);
}

// In the test executable, the module that holds the logger is the program itself.
TEST(AppLogger, ThisModuleIsTheProgram) { EXPECT_EQ(GetThisModuleHandle(), GetModuleHandleW(nullptr)); }

}  // namespace
