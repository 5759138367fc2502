// A fresh folder for one test, removed with everything in it at the end unless kept.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir() {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static int serial = 0;
    path_ = std::string(base) + "wvtest." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++serial);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    if (keep_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
  // Leaves the folder in place, for a process still running that may write there.
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};
