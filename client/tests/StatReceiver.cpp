#include "StatReceiver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "PumpWait.h"
#include "WaitBounds.h"

namespace {

std::string FolderOfThisProgram() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// A new empty file of its own: test programs that share a folder, or runs of one program under Wine whose
// process numbers repeat, never share a receiver's records.
std::string NewRecordFile() {
  char folder[MAX_PATH] = {};
  char path[MAX_PATH] = {};
  if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "vst", 0, path)) return std::string();
  return path;
}

}  // namespace

StatReceiver::StatReceiver(const StatReceiverOptions& options)
    : m_windowClass(options.windowClass), m_outPath(NewRecordFile()) {
  // No record file: m_whyNotReady keeps its default text and no process is started.
  if (m_outPath.empty()) return;
  // Named after the record file, which is the receiver's own.
  const std::string release = "Local\\vorn-stat-release-" + m_outPath.substr(m_outPath.find_last_of('\\') + 1);
  // The event is manual-reset and starts unsignaled. Once the destructor sets it, it stays set, so
  // every held answer goes and not only the first.
  if (options.holdAnswers && !(m_release = CreateEventA(nullptr, TRUE, FALSE, release.c_str()))) {
    m_whyNotReady = "its release event could not be made: error " + std::to_string(GetLastError());
    return;
  }
  // Both conditional arguments test m_release, so --hold-answers= and the event name always appear
  // together or not at all.
  char command[2048];
  snprintf(command, sizeof(command),
           "\"%svorn_stat_standin.exe\" --block=%s --class=%s --out=\"%s\" --flags=%u --longest=%u --size=%u%s%s",
           FolderOfThisProgram().c_str(), options.block.c_str(), options.windowClass.c_str(), m_outPath.c_str(),
           options.flags, options.longest, options.size, m_release ? " --hold-answers=" : "",
           m_release ? release.c_str() : "");
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process)) {
    m_whyNotReady = "it could not be started: error " + std::to_string(GetLastError());
    return;
  }
  // Its window, or its end without one (options it refused).
  WaitUntil(
      [&] {
        m_ready = FindWindowA(m_windowClass.c_str(), nullptr) != nullptr;
        return m_ready || WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0;
      },
      kSmallProgramMs);
  DWORD exitCode = 0;
  if (m_ready)
    m_whyNotReady.clear();
  else if (GetExitCodeProcess(m_process.hProcess, &exitCode) && exitCode != STILL_ACTIVE)
    m_whyNotReady = "it ended without a window, with exit code " + std::to_string(exitCode);
  else
    m_whyNotReady = "no window within " + std::to_string(kSmallProgramMs) + " ms";
}

StatReceiver::~StatReceiver() {
  // The event is set first so that a WM_COPYDATA handler blocked on it returns and the window can
  // handle WM_CLOSE. Without this, the close would wait the full 5000 ms and end in
  // TerminateProcess.
  if (m_release) SetEvent(m_release);
  if (m_process.hProcess) {
    if (HWND window = FindWindowA(m_windowClass.c_str(), nullptr)) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(m_process.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(m_process.hProcess, 1);
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
  }
  if (m_release) CloseHandle(m_release);
  if (!m_outPath.empty()) DeleteFileA(m_outPath.c_str());
}

std::vector<std::string> StatReceiver::Records(size_t count, DWORD timeoutMs) const {
  // Polls by re-reading the file. On timeout it returns what is there, which may be fewer than
  // count records.
  WaitUntil([&] { return Records().size() >= count; }, timeoutMs);
  return Records();
}

// Each record starts with a 4-byte native-order size that counts itself, so bytes 08 00 00 00
// followed by four more bytes form one 8-byte record. A size below 4 ends the parse, which also
// stops a zero size from looping forever. A record running past the end of the file also ends the
// parse, so a half-written tail is left out.
std::vector<std::string> StatReceiver::Records() const {
  std::ifstream file(m_outPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> records;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    uint32_t size = 0;
    memcpy(&size, bytes.data() + at, 4);
    if (size < 4 || at + size > bytes.size()) break;
    records.push_back(bytes.substr(at, size));
    at += size;
  }
  return records;
}
