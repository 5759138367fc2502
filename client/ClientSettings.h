// The client's settings that name outside sites, as REG_SZ values under HKLM "SOFTWARE\VornMenu". Each is read
// at the moment of use; a value that is missing or malformed counts as missing and the development default is
// used (a malformed one is logged).
#pragma once

#include <string>
#include <vector>

// "PublicMenuHost": the host name of the public menu site (letters, digits, '-', '.', optionally ":port").
std::wstring PublicMenuHost();
// "TrustedNavigationHosts": host entries separated by ';' that keep a main-frame navigation in place; empty
// entries are dropped, a list with none left or an entry with a character no host part has counts as malformed.
std::vector<std::wstring> TrustedNavigationHosts();
// "CloudDriveSiteUrl": the cloud-drive site of the tray menu, an https address.
std::wstring CloudDriveSiteUrl();
// "ProductSiteUrl": the product site of the tray menu, an https address.
std::wstring ProductSiteUrl();
