// Read-only view of a zip archive in memory (stored and deflated entries). Internal to the kit.
#pragma once

#include "duikit/KitConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DUIKIT_NAMESPACE {

// Borrows the archive bytes, which must outlive it; any thread, owned by its user.
class ZipArchive {
 public:
  // Reads the central directory; an archive that cannot be read has no entries.
  ZipArchive(const void* data, size_t size);

  bool IsValid() const;
  size_t GetCount() const;
  // name: relative path; '\' and '/' are the same and case does not matter. False when the entry is missing,
  // uses another compression or fails its size or CRC check.
  bool Extract(const std::wstring& name, std::vector<uint8_t>& out) const;

  // The key under which an entry is found: forward slashes, lower case, no leading "./" or "/".
  static std::wstring NormalizeName(const std::wstring& name);

 private:
  struct Entry {
    std::wstring key;
    uint16_t method;
    uint32_t crc;
    uint64_t compressedSize;
    uint64_t size;
    uint64_t localHeaderOffset;
  };
  bool ReadDirectory();

  const uint8_t* m_data;
  size_t m_size;
  std::vector<Entry> m_entries;
};

}  // namespace DUIKIT_NAMESPACE
