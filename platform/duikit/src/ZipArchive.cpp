/*
 * Reads a zip archive held in memory. The constructor finds the end-of-directory record, walks the
 * central directory and keeps one entry per file under a normalized name. Extract looks an entry
 * up by that name and checks its local header. It then copies stored data, or inflates deflated
 * data, into a buffer of the recorded size and checks the CRC-32. Offsets read from the archive
 * are compared with the buffer size before they are used.
 */
#include "ZipArchive.h"

#include "Attributes.h"

#include <zlib.h>

#include <algorithm>
#include <cwctype>

namespace DUIKIT_NAMESPACE {

namespace {

constexpr uint32_t kEndOfDirectorySig = 0x06054b50;
constexpr uint32_t kDirectoryEntrySig = 0x02014b50;
constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kZip64ExtraId = 0x0001;

// Zip fields are little-endian, so bytes 0x50 0x4B read as 0x4B50.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return Read16(p) | (static_cast<uint32_t>(Read16(p + 2)) << 16); }
uint64_t Read64(const uint8_t* p) { return Read32(p) | (static_cast<uint64_t>(Read32(p + 4)) << 32); }

// Negative window bits select raw deflate without a zlib header. out must already have the
// expected size, and success needs the stream to end having filled it exactly.
bool Inflate(const uint8_t* src, uint64_t srcSize, std::vector<uint8_t>& out) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = static_cast<uInt>(srcSize);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  bool complete = rc == Z_STREAM_END && zs.total_out == out.size();
  inflateEnd(&zs);
  return complete;
}

}  // namespace

ZipArchive::ZipArchive(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {
  // A null buffer, or a directory that fails to read, leaves no entries, which IsValid reports.
  if (!m_data || !ReadDirectory()) m_entries.clear();
}

bool ZipArchive::IsValid() const { return !m_entries.empty(); }

size_t ZipArchive::GetCount() const { return m_entries.size(); }

std::wstring ZipArchive::NormalizeName(const std::wstring& name) {
  std::wstring key = name;
  // For example, .\Skin\Main.XML becomes ./Skin/Main.XML, then Skin/Main.XML, then skin/main.xml.
  std::replace(key.begin(), key.end(), L'\\', L'/');
  while (key.compare(0, 2, L"./") == 0) key.erase(0, 2);
  while (!key.empty() && key[0] == L'/') key.erase(0, 1);
  std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return std::towlower(c); });
  return key;
}

bool ZipArchive::ReadDirectory() {
  if (m_size < kEndOfDirectorySize) return false;
  // The end record sits at the end, before a comment of at most 65535 bytes.
  size_t end = m_size - kEndOfDirectorySize;
  // The backward scan stops at the lowest start a 65535-byte comment allows. With a 100-byte
  // buffer it runs from 78 down to 0.
  size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
  for (;; --end) {
    if (Read32(m_data + end) == kEndOfDirectorySig) break;
    if (end == lowest) return false;
  }
  // The total entry count and the directory's start offset, both taken from the end record.
  uint16_t count = Read16(m_data + end + 10);
  uint64_t offset = Read32(m_data + end + 16);
  for (uint16_t i = 0; i < count; ++i) {
    // Each header must lie inside the buffer and carry its signature, or the whole directory is
    // rejected.
    if (offset + kDirectoryEntrySize > m_size || Read32(m_data + offset) != kDirectoryEntrySig) return false;
    const uint8_t* h = m_data + offset;
    uint16_t nameLen = Read16(h + 28), extraLen = Read16(h + 30), commentLen = Read16(h + 32);
    if (offset + kDirectoryEntrySize + nameLen + extraLen > m_size) return false;
    Entry e;
    e.method = Read16(h + 10);
    e.crc = Read32(h + 16);
    e.compressedSize = Read32(h + 20);
    e.size = Read32(h + 24);
    e.localHeaderOffset = Read32(h + 42);
    // Sizes and offsets of 0xFFFFFFFF are in the zip64 extra field, in this order, when present.
    const uint8_t* extra = h + kDirectoryEntrySize + nameLen;
    for (size_t x = 0; x + 4 <= extraLen;) {
      uint16_t id = Read16(extra + x), len = Read16(extra + x + 2);
      if (id == kZip64ExtraId) {
        const uint8_t* v = extra + x + 4;
        const uint8_t* vEnd = v + std::min<size_t>(len, extraLen - x - 4);
        for (uint64_t* field : {&e.size, &e.compressedSize, &e.localHeaderOffset}) {
          // A field is read only if it holds the 0xFFFFFFFF marker and 8 bytes remain within the
          // extra field's declared length.
          if (*field == 0xFFFFFFFFu && v + 8 <= vEnd) {
            *field = Read64(v);
            v += 8;
          }
        }
      }
      x += 4 + len;
    }
    std::string rawName(reinterpret_cast<const char*>(h + kDirectoryEntrySize), nameLen);
    e.key = NormalizeName(attr::Utf8ToWide(rawName.c_str()));
    // Names ending in '/' are folders and are not kept.
    if (!e.key.empty() && e.key.back() != L'/') m_entries.push_back(std::move(e));
    // The comment follows the name and the extra field, so the next header starts after all three.
    offset += kDirectoryEntrySize + nameLen + extraLen + commentLen;
  }
  return true;
}

bool ZipArchive::Extract(const std::wstring& name, std::vector<uint8_t>& out) const {
  std::wstring key = NormalizeName(name);
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
  if (it == m_entries.end()) return false;
  const uint64_t header = it->localHeaderOffset;
  if (header + kLocalHeaderSize > m_size || Read32(m_data + header) != kLocalHeaderSig) return false;
  // Data starts after the local header's own name and extra lengths, which may differ from those
  // in the directory.
  uint64_t start = header + kLocalHeaderSize + Read16(m_data + header + 26) + Read16(m_data + header + 28);
  // The data must fit between start and the buffer's end, and the size may be at most 0x7FFFFFFF.
  if (start > m_size || it->compressedSize > m_size - start || it->size > 0x7FFFFFFF) return false;
  out.assign(static_cast<size_t>(it->size), 0);
  // An empty file is accepted only when its recorded CRC is 0.
  if (out.empty()) return it->crc == 0;
  const uint8_t* src = m_data + start;
  if (it->method == 0) {
    // Stored data is copied as it is, so the two sizes must match.
    if (it->compressedSize != it->size) return false;
    std::copy(src, src + it->size, out.begin());
  } else if (it->method != Z_DEFLATED || !Inflate(src, it->compressedSize, out)) {
    return false;
  }
  // The result counts only if its CRC-32 matches the directory's value.
  return crc32(0L, out.data(), static_cast<uInt>(out.size())) == it->crc;
}

}  // namespace DUIKIT_NAMESPACE
