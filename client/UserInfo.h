// The seat's logged-in user, from "tmp\userinfo.ini" beside the program, which another program writes. Read
// anew at every use.
#pragma once

#include <string>

// True when both the uid and the token are set; a token "undefined" counts as none. Missing file, section or key
// gives empty texts.
bool ReadUserInfo(std::string& uid, std::string& token);

// The key's text in the INI file (at most 511 bytes), or defaultValue when it is missing or empty.
void ReadIniString(const std::string& section, const std::string& key, const std::string& path,
                   const std::string& defaultValue, std::string& out);
