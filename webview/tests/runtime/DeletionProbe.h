// A window-kit object whose deletion a test can see.
#pragma once

#include "UIlib.h"

// Made by a test and handed to the pump window, which deletes it on the library's main thread.
class DeletionProbe : public DuiLib::WindowImplBase {
 public:
  explicit DeletionProbe(bool* deleted) : m_deleted(deleted) {}
  ~DeletionProbe() override { *m_deleted = true; }
  LPCTSTR GetWindowClassName() const override { return L"qvcef_test_probe"; }
  DuiLib::CDuiString GetSkinFolder() override { return L""; }
  DuiLib::CDuiString GetSkinFile() override { return L""; }

 private:
  bool* m_deleted;
};
