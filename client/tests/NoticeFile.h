// The cafe's notice file at the client's second default place for it, "C:\Program Files (x86)\Vorn\appdata".
#pragma once

#include <string>

// Owned by the test, which it leaves without a notice file.
class NoticeFile {
 public:
  explicit NoticeFile(const std::string& document);
  ~NoticeFile();
  NoticeFile(const NoticeFile&) = delete;
  NoticeFile& operator=(const NoticeFile&) = delete;

  // Where the client looks for it, as the client logs it.
  static constexpr char kPath[] = "C:\\Program Files (x86)\\Vorn\\appdata\\notice.json";
};
