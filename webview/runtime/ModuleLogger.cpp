/*
 * Builds a module's logger: it cuts the module file's name at its last dot, creates a folder "log"
 * beside the file and points the writer at log\<name>.log. ModuleOfAddress finds the module whose
 * image holds a given code address.
 */
#include "ModuleLogger.h"

#include <string>

LogWriter* CreateModuleLogger(HMODULE module) {
  LogWriter* record = LogWriterCreate();
  if (!record) return nullptr;

  char modulePath[2048] = {};
  GetModuleFileNameA(module, modulePath, sizeof modulePath);
  std::string path = modulePath;
  size_t slash = path.find_last_of('\\');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // For example, C:\app\sdk.dll gives the name sdk and the path C:\app\log\sdk.log. With no
  // backslash at all, nameStart is 0 and the folder is a relative "log".
  std::string name = path.substr(nameStart, 259);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);

  path.resize(nameStart);
  path += "log";
  CreateDirectoryA(path.c_str(), nullptr);
  path += "\\" + name + ".log";
  LogWriterSetFile(record, path.c_str());
  return record;
}

HMODULE ModuleOfAddress(const void* address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(address, &info, sizeof info) == 0) return nullptr;
  return static_cast<HMODULE>(info.AllocationBase);
}
