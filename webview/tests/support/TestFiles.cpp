/*
 * Writes test pages into a folder of this process under the temporary folder and turns their paths
 * into file URLs, and reads the lines a module's logger added to its day file. LogTail keeps the
 * file's size when it is made, and NewLines reads from that offset on, so each tail sees only what
 * came after it was made, or the whole day with fromStart.
 */
#include "TestFiles.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "TestText.h"

namespace {

std::wstring ScratchFolder() {
  // Made once per process, on first use; the process id in the name keeps test programs that run
  // at the same time apart. A folder that already exists is used as it is.
  static std::wstring folder = [] {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring path = std::wstring(base) + L"qvcef-pages-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }();
  return folder;
}

std::string Narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating zero: "ab" gives 3, and the string holds 2 characters.
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  return out;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing file counts as size 0, so a tail made before the file exists reads it from its
  // beginning.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

std::wstring ModuleFolder(HMODULE module) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring text = path;
  // For a path without a backslash, find_last_of gives npos, and npos + 1 is 0, so the answer is
  // empty.
  return text.substr(0, text.find_last_of(L'\\') + 1);
}

std::wstring WritePage(const std::string& name, const std::string& body) {
  std::wstring path = ScratchFolder() + L"\\" + WideOfUtf8(name);
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out << "<html><head><script>\n"
         "function report(tag, text) { QVWebApp.PostCPPTask(tag, String(text)); }\n"
         "</script></head>\n"
      << body << "\n</html>\n";
  out.close();
  std::wstring url = L"file:///" + path;
  for (wchar_t& c : url) {
    if (c == L'\\') c = L'/';
  }
  return url;
}

LogTail::LogTail(HMODULE module, bool fromStart) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L'\\') + 1);
  // The stem is the module's file name without its last extension: lib.dll gives lib.
  Open(ModuleFolder(module), name.substr(0, name.find_last_of(L'.')), fromStart);
}

LogTail::LogTail(const std::wstring& folder, const std::wstring& stem) { Open(folder, stem, false); }

void LogTail::Open(const std::wstring& folder, const std::wstring& stem, bool fromStart) {
  std::time_t now = std::time(nullptr);
  // The date is fixed when the tail is made; m_path does not move on to a later day's file.
  std::tm local = *std::localtime(&now);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  m_path = Narrow(folder) + "log\\" + Narrow(stem) + "." + date + ".log";
  m_start = fromStart ? 0 : FileSize(m_path);
}

std::vector<std::string> LogTail::NewLines() const {
  std::vector<std::string> lines;
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return lines;
  // Each call reopens the file and reads from m_start, so lines that were already read come again
  // on the next call.
  in.seekg(m_start);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int LogTail::Count(const std::string& text, const std::string& also) const {
  int count = 0;
  for (const std::string& line : NewLines()) {
    // With `also` empty, find matches at position 0, so only `text` decides.
    if (line.find(text) != std::string::npos && line.find(also) != std::string::npos) ++count;
  }
  return count;
}
