#include "src/common/process_launch.h"

#include <vector>

namespace cefimpl {
namespace {

// Inheritable copies of the standard handles, for the child's start only: a handle list takes only inheritable
// handles, and the originals may not be. Lives on the starting thread, for one start; owned by that start.
class StandardHandleCopies {
 public:
  StandardHandleCopies() {
    const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      HANDLE original = GetStdHandle(kinds[i]);
      if (!original || original == INVALID_HANDLE_VALUE) continue;
      if (DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &slots_[i], 0, TRUE,
                          DUPLICATE_SAME_ACCESS))
        listed_.push_back(slots_[i]);
    }
  }
  ~StandardHandleCopies() {
    for (HANDLE copy : listed_) CloseHandle(copy);
  }
  StandardHandleCopies(const StandardHandleCopies&) = delete;
  StandardHandleCopies& operator=(const StandardHandleCopies&) = delete;

  HANDLE input() const { return slots_[0]; }
  HANDLE output() const { return slots_[1]; }
  HANDLE error() const { return slots_[2]; }
  // Every copy once; empty when the process has no standard handles.
  std::vector<HANDLE>& listed() { return listed_; }

 private:
  HANDLE slots_[3] = {};
  std::vector<HANDLE> listed_;
};

// The attribute list that limits inheritance to `handles` (not empty; kept alive by the caller until the start).
// Lives on the starting thread, for one start; owned by that start.
class HandleListAttribute {
 public:
  explicit HandleListAttribute(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~HandleListAttribute() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  HandleListAttribute(const HandleListAttribute&) = delete;
  HandleListAttribute& operator=(const HandleListAttribute&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

bool StartWithStandardHandlesOnly(const std::wstring& program, std::wstring command_line, PROCESS_INFORMATION* info) {
  StandardHandleCopies standard;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  if (standard.listed().empty())
    return CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup.StartupInfo, info);
  HandleListAttribute only(standard.listed());
  if (!only.list()) return false;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = standard.input();
  startup.StartupInfo.hStdOutput = standard.output();
  startup.StartupInfo.hStdError = standard.error();
  startup.lpAttributeList = only.list();
  return CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, nullptr, &startup.StartupInfo, info);
}

}  // namespace cefimpl
