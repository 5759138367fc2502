/*
 * Reads the seat's user id and token from an INI file in a "tmp" folder beside the running
 * program. ReadUserInfo builds that path and calls ReadIniString once per key, so the file is read
 * again on every call and nothing is cached.
 */
#include "UserInfo.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>

namespace {

const char kUserInfoFileName[] = "userinfo.ini";
const char kUserInfoSection[] = "UserInfo";

std::string UserInfoPath() {
  char folder[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, folder, MAX_PATH);
  PathRemoveFileSpecA(folder);
  char path[2 * MAX_PATH];
  snprintf(path, sizeof(path), "%s\\tmp\\%s", folder, kUserInfoFileName);
  return path;
}

}  // namespace

void ReadIniString(const std::string& section, const std::string& key, const std::string& path,
                   const std::string& defaultValue, std::string& out) {
  char buffer[512] = {};
  // With a null default the call returns length 0 for a missing key and for an empty value alike,
  // so both fall back to the caller's defaultValue.
  const DWORD length =
      GetPrivateProfileStringA(section.c_str(), key.c_str(), nullptr, buffer, sizeof(buffer), path.c_str());
  out = length != 0 ? std::string(buffer) : defaultValue;
}

bool ReadUserInfo(std::string& uid, std::string& token) {
  const std::string path = UserInfoPath();
  ReadIniString(kUserInfoSection, "uid", path, std::string(), uid);
  ReadIniString(kUserInfoSection, "token", path, std::string(), token);
  if (token == "undefined") token.clear();
  return !uid.empty() && !token.empty();
}
