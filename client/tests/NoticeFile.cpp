#include "NoticeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PumpWait.h"
#include "WaitBounds.h"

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
  // A renderer that a client started while it read the file holds it, inherited, until the renderer has seen its
  // ended client go, which takes a while on a busy machine.
  std::error_code error;
  const bool removed = WaitUntil(
      [&] {
        fs::remove(kPath, error);
        return !error;
      },
      kSmallProgramMs);
  EXPECT_TRUE(removed) << "removing the notice file: " << error.message();
}
