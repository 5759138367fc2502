// The module's skin sources: kit instance, resource module and path, and the process-wide archive that
// CPaintManagerUI's static functions set. Internal to the kit; UI thread only.
#pragma once

#include "ZipArchive.h"
#include "duikit/UIString.h"

#include <memory>
#include <vector>

namespace DUIKIT_NAMESPACE {

class SkinResources {
 public:
  static SkinResources& Get();

  HINSTANCE instance = nullptr;
  HINSTANCE resourceDll = nullptr;
  CDuiString resourcePath;
  CDuiString zipName;
  bool zipCached = false;

  void UseArchive(LPCTSTR name, const void* data, size_t size);
  // An archive file, read now and kept (cached) or read again at every load.
  void UseArchiveFile(LPCTSTR name, bool cached);

  // A skin file or image by relative name: from the archive when one is set, else from the resource path
  // (names with a drive or a leading backslash are taken as they are).
  bool LoadFile(LPCTSTR name, std::vector<uint8_t>& out) const;
  // A resource of the resource module, borrowed from the loaded module image.
  bool LoadResource(LPCTSTR id, LPCTSTR type, const void*& data, size_t& size) const;

 private:
  bool ReadDiskFile(const std::wstring& path, std::vector<uint8_t>& out) const;
  std::wstring ArchivePath() const;

  std::vector<uint8_t> m_ownedArchive;
  std::unique_ptr<ZipArchive> m_archive;
};

}  // namespace DUIKIT_NAMESPACE
