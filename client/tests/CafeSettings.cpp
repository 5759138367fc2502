/*
 * Writes DWORD values of the cafe settings key under HKLM and puts them back afterwards.
 * CafeDwordOverride reads the old value when it is constructed and then writes the new one. On
 * destruction it writes the old value back, or deletes the value when there was none before.
 */
#include "CafeSettings.h"

#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "Registry.h"

testing::AssertionResult WriteCafeDword(const wchar_t* name, DWORD value) {
  const LSTATUS status = RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, name, REG_DWORD, &value, sizeof(value));
  if (status == ERROR_SUCCESS) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the cafe setting " << WideToUtf8(name) << " cannot be written, error "
                                     << status;
}

CafeDwordOverride::CafeDwordOverride(const wchar_t* name, DWORD value) : m_name(name) {
  // Whether a value existed decides between restoring it and deleting it.
  m_had = RegReadDword(HKEY_LOCAL_MACHINE, kCafeSettingsKey, m_name, m_before, true);
  EXPECT_TRUE(WriteCafeDword(name, value));
}

CafeDwordOverride::~CafeDwordOverride() {
  if (m_had) {
    EXPECT_TRUE(WriteCafeDword(m_name.c_str(), m_before));
    return;
  }
  // The deletion must succeed; a failure names the value.
  EXPECT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCafeSettingsKey, m_name.c_str()), ERROR_SUCCESS)
      << WideToUtf8(m_name);
}
