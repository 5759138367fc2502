// The two keys the client shares with its peers, as settings under HKLM "SOFTWARE\VornMenu". A value that is
// missing or malformed counts as missing: the development default is used, which is logged once per process.
#pragma once

#include <string>

// "CheckDataKey": 10 printable ASCII characters, shared with the dispatch module (signs every request).
std::string ReadCheckDataKey();
// "LaunchArgKey": the DES key of the encrypted launch argument, 8 bytes in GBK (four Chinese characters).
std::string ReadLaunchArgKey();
// Forgets which reasons this process has logged, so that the next reads log again: a test's seam.
void ForgetLoggedKeyReasons();
