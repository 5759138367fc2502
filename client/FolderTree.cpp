#include "FolderTree.h"

#include <windows.h>

#include <string>

namespace {

// A link is an entry of its own: it goes, never what it points to. A link to a folder is removed as a folder;
// where the system cannot remove it (Wine's host links), it stays, and so does its folder.
bool RemoveLink(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str()); }

void DeleteEntry(const std::wstring& path, const WIN32_FIND_DATAW& entry) {
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    RemoveLink(path);
  else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    DeleteFolderTree(path.c_str());
  else
    DeleteFileW(path.c_str());
}

}  // namespace

bool DeleteFolderTree(const wchar_t* folder) {
  if (!folder || !*folder) return false;
  std::wstring base(folder);
  // Asked with a trailing backslash, a link would answer for its target.
  while (base.size() > 1 && base.back() == L'\\') base.pop_back();
  const DWORD attributes = GetFileAttributesW(base.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The folder itself a link: only the link goes.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLink(base);
  base += L'\\';
  if (base.size() > MAX_PATH - 1) return false;
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((base + L"*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (_wcsicmp(entry.cFileName, L".") == 0 || _wcsicmp(entry.cFileName, L"..") == 0) continue;
    DeleteEntry(base + entry.cFileName, entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  RemoveDirectoryW(base.c_str());
  return true;
}
