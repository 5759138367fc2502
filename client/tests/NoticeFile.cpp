#include "NoticeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

NoticeFile::NoticeFile(const std::string& document) {
  std::error_code error;
  fs::create_directories(fs::path(kPath).parent_path(), error);
  EXPECT_FALSE(error) << "making the notice file's folder: " << error.message();
  std::ofstream file(kPath, std::ios::binary);
  file << document;
  EXPECT_TRUE(file.good()) << "writing the notice file";
}

NoticeFile::~NoticeFile() {
  std::error_code error;
  fs::remove(kPath, error);
  EXPECT_FALSE(error) << "removing the notice file: " << error.message();
}
