// Files that tests make or read: pages written to a scratch folder, and the library's day log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A page written into the test's scratch folder (name in UTF-8); answers its file:/// URL. Every page gets a
// report(tag, text) function that hands a text to the browser process through QVWebApp.PostCPPTask.
std::wstring WritePage(const std::string& name, const std::string& body);

// The lines that the logger of `module` writes into today's day file ("log" beside the module): from now on, or
// all of today's lines with fromStart.
class LogTail {
 public:
  explicit LogTail(HMODULE module, bool fromStart = false);
  // The logger of the module named `stem` in `folder`, which need not be loaded yet.
  LogTail(const std::wstring& folder, const std::wstring& stem);
  std::vector<std::string> NewLines() const;
  // The lines that contain `text` (and `also`, when given).
  int Count(const std::string& text, const std::string& also = std::string()) const;

 private:
  void Open(const std::wstring& folder, const std::wstring& stem, bool fromStart);

  std::string m_path;
  long long m_start = 0;
};

// The folder of a module, with a trailing backslash.
std::wstring ModuleFolder(HMODULE module);
