/*
 * Supplies skin bytes to the kit from one of three sources: a zip archive (given in memory or as a
 * file under the resource path), loose files on disk, or resources of a module. The single
 * instance holds the archive choice. A non-empty zipName switches LoadFile from loose files to the
 * archive. The archive is searched in memory when m_archive is set, and otherwise the archive file
 * is read from disk for that one load.
 */
#include "SkinResources.h"

namespace DUIKIT_NAMESPACE {

namespace {

// A leading slash or backslash counts as absolute, as does a colon at index 1 after a drive
// letter. Index 1 is read only when index 0 is not the terminator.
bool IsAbsolutePath(LPCTSTR path) { return path[0] == L'\\' || path[0] == L'/' || (path[0] != 0 && path[1] == L':'); }

}  // namespace

SkinResources& SkinResources::Get() {
  // Never destroyed: skins may still be read while the process exits.
  static auto* resources = new SkinResources;
  return *resources;
}

void SkinResources::UseArchive(LPCTSTR name, const void* data, size_t size) {
  zipName = name ? name : L"";
  zipCached = true;
  m_ownedArchive.clear();
  m_archive = std::make_unique<ZipArchive>(data, size);
}

std::wstring SkinResources::ArchivePath() const {
  return IsAbsolutePath(zipName) ? std::wstring(zipName) : std::wstring(resourcePath) + zipName.GetData();
}

void SkinResources::UseArchiveFile(LPCTSTR name, bool cached) {
  zipName = name ? name : L"";
  zipCached = cached;
  m_archive.reset();
  m_ownedArchive.clear();
  // If the read fails, m_archive stays null. LoadFile then reads the archive file from disk on
  // every call, as if cached were false.
  if (cached && ReadDiskFile(ArchivePath(), m_ownedArchive)) {
    m_archive = std::make_unique<ZipArchive>(m_ownedArchive.data(), m_ownedArchive.size());
  }
}

bool SkinResources::ReadDiskFile(const std::wstring& path, std::vector<uint8_t>& out) const {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Sizes of 0x7FFFFFFF bytes and above are refused, which keeps the length within the DWORD that
  // ReadFile takes. A zero-byte file succeeds with an empty buffer.
  bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    out.assign(static_cast<size_t>(size.QuadPart), 0);
    DWORD read = 0;
    ok = out.empty() ||
         (::ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &read, nullptr) && read == out.size());
  }
  ::CloseHandle(file);
  return ok;
}

bool SkinResources::LoadFile(LPCTSTR name, std::vector<uint8_t>& out) const {
  if (!name || !*name) return false;
  if (!zipName.IsEmpty()) {
    if (m_archive) return m_archive->Extract(name, out);
    // An archive file that is not cached is read again for every load.
    std::vector<uint8_t> bytes;
    return ReadDiskFile(ArchivePath(), bytes) && ZipArchive(bytes.data(), bytes.size()).Extract(name, out);
  }
  // A relative name is appended to resourcePath with nothing in between, so resourcePath must end
  // with its own separator.
  return ReadDiskFile(IsAbsolutePath(name) ? std::wstring(name) : std::wstring(resourcePath) + name, out);
}

bool SkinResources::LoadResource(LPCTSTR id, LPCTSTR type, const void*& data, size_t& size) const {
  HMODULE module = resourceDll ? resourceDll : instance;
  HRSRC res = ::FindResourceW(module, id, type);
  HGLOBAL loaded = res ? ::LoadResource(module, res) : nullptr;
  data = loaded ? ::LockResource(loaded) : nullptr;
  // A resource that is found but has zero bytes counts as a failure.
  size = data ? ::SizeofResource(module, res) : 0;
  return data != nullptr && size > 0;
}

}  // namespace DUIKIT_NAMESPACE
