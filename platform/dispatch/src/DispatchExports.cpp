// The seven functions of QV_DispatchModule.dll.
#include "DispatchModule.h"
#include "QV_DispatchModule.h"

namespace {

// The reply file is the module's own file name with ".json": QV_DispatchModule.json beside the DLL.
std::wstring ReplyFileBesideModule() {
  // Finds the module that contains this function, which is the DLL rather than the executable,
  // without changing its reference count.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ReplyFileBesideModule), &self);
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring file(path, length);
  size_t dot = file.rfind(L'.');
  size_t slash = file.find_last_of(L"\\/");
  // The extension is stripped only when the last dot comes after the last separator.
  // "C:\a.b\QV_DispatchModule.dll" becomes "C:\a.b\QV_DispatchModule.json", while a dot that
  // appears only in a directory name is kept.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) file.resize(dot);
  return file + L".json";
}

dispatch::DispatchModule& Module() {
  // The static is constructed once, by one thread, on the first export call and is never deleted,
  // so threads still running at process end never meet a destroyed module.
  static dispatch::DispatchModule* module = new dispatch::DispatchModule(ReplyFileBesideModule());
  return *module;
}

}  // namespace

void InitHttpServer() { Module().InitHttpServer(); }

void UnInitHttpServer() { Module().UnInitHttpServer(); }

bool RegisterModule(ILogicTaskListener* listener) { return Module().RegisterModule(listener); }

void UnRegisterModule() { Module().UnRegisterModule(); }

void SetUIThreadWnd(HWND wnd) { Module().SetUIThreadWnd(wnd); }

std::string SendMsg(std::string channel, std::string command, CheckData& check, std::string data) {
  return Module().SendMsg(channel, command, check, data);
}

bool PostMsg(std::string channel, std::string command, CheckData& check, std::string data) {
  return Module().PostMsg(channel, command, check, data);
}
