/*
 * Wraps the registry calls of the client: every routine opens its key through the scoped OpenKey,
 * so the handle is closed on each return path, and ViewFlag adds the WOW64 view flag to every
 * access mask.
 */
#include "Registry.h"

#include <cstring>
#include <vector>

#include "Wow64.h"

namespace {

// Outside WOW64 no view flag is added, so use64View has no effect.
REGSAM ViewFlag(bool use64View) {
  if (!IsWow64Cached()) return 0;
  return use64View ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// An open registry key, closed when it goes out of scope; a local of the routine that opened it.
class OpenKey {
 public:
  OpenKey(HKEY root, const std::wstring& subKey, REGSAM access) {
    // On failure the handle is reset to null, so both the bool test and the destructor see no key.
    if (RegOpenKeyExW(root, subKey.c_str(), 0, access, &m_key) != ERROR_SUCCESS) m_key = nullptr;
  }
  ~OpenKey() {
    if (m_key) RegCloseKey(m_key);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  explicit operator bool() const { return m_key != nullptr; }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

}  // namespace

bool RegReadString(HKEY root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& text,
                   bool use64View) {
  // Cleared first, so text is empty after every failure.
  text.clear();
  const OpenKey key(root, subKey, KEY_QUERY_VALUE | ViewFlag(use64View));
  DWORD size = 0;
  if (!key || RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  // A value without data answers true with empty text.
  if (size == 0) return true;
  // One spare unit, so that data without a terminating NUL (or of odd length) still ends in one.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  // size is still the queried byte count, so the spare unit stays NUL: 6 bytes "abc" without a
  // terminator fill 3 of 4 units. A value grown since the first query fails here with
  // ERROR_MORE_DATA.
  if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  // assign stops at the first NUL, so a REG_MULTI_SZ yields only its first string.
  text.assign(data.data());
  return true;
}

bool RegReadDword(HKEY root, const std::wstring& subKey, const std::wstring& valueName, DWORD& value, bool use64View) {
  const OpenKey key(root, subKey, KEY_QUERY_VALUE | ViewFlag(use64View));
  DWORD data = 0;
  DWORD size = sizeof(data);
  if (!key || RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
                  ERROR_SUCCESS) {
    return false;
  }
  // A shorter value fills only its own bytes of the buffer.
  memcpy(&value, &data, size);
  return true;
}

bool RegWriteString(HKEY root, const std::wstring& subKey, const std::wstring& valueName, const std::wstring& text,
                    bool use64View, bool volatileKey) {
  // The creation's result is not checked; the open below decides the outcome.
  if (!RegKeyExists(root, subKey, use64View)) RegCreateKeyPath(root, subKey, use64View, volatileKey);
  const OpenKey key(root, subKey, KEY_WRITE | ViewFlag(use64View));
  if (!key) return false;
  // The size counts the NUL: "ab" gives (2 + 1) * 2 = 6 bytes.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  const bool written = RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
  // RegFlushKey writes the key to disk before returning, at the cost of a blocking call.
  if (written) RegFlushKey(key.get());
  return written;
}

bool RegKeyExists(HKEY root, const std::wstring& subKey, bool use64View) {
  // A key that exists but cannot be opened with full access counts as missing.
  return static_cast<bool>(OpenKey(root, subKey, KEY_ALL_ACCESS | ViewFlag(use64View)));
}

bool RegCreateKeyPath(HKEY root, const std::wstring& subKey, bool use64View, bool volatileKey) {
  HKEY key = nullptr;
  const DWORD options = volatileKey ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
  // RegCreateKeyExW creates missing keys along the path and opens an existing one; the volatile
  // option applies only to keys it creates.
  if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, options, KEY_ALL_ACCESS | ViewFlag(use64View), nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The handle is closed at once, since only the key's existence is wanted.
  RegCloseKey(key);
  return true;
}
