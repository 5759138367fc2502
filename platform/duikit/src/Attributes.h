// Parsing of skin attribute values. Internal to the kit.
#pragma once

#include "duikit/UIString.h"

#include <string>
#include <utility>
#include <vector>

namespace DUIKIT_NAMESPACE {
namespace attr {

// AARRGGBB hex after an optional "#" or "0x"; six digits are opaque. 0 for text that is not hex.
DWORD ParseColor(LPCTSTR value);
// "l,t,r,b"; missing or unreadable parts are 0.
RECT ParseRect(LPCTSTR value);
// "cx,cy"; missing or unreadable parts are 0.
SIZE ParseSize(LPCTSTR value);
int ParseInt(LPCTSTR value);
// "true" in any case.
bool ParseBool(LPCTSTR value);
// name="value" name2='value2' ... in order; parsing stops at the first malformed pair.
std::vector<std::pair<std::wstring, std::wstring>> ParseList(LPCTSTR list);

// A parsed image description: "res/a.png", or "file='res/a.png' source='l,t,r,b' dest='l,t,r,b' fade='n'".
struct ImageSpec {
  std::wstring file;
  RECT source;  // all 0: the whole picture
  RECT dest;    // all 0: the whole control, else relative to its corner
  BYTE fade;
};
ImageSpec ParseImage(LPCTSTR value);

std::wstring Utf8ToWide(const char* text);
std::string WideToUtf8(LPCTSTR text);

}  // namespace attr
}  // namespace DUIKIT_NAMESPACE
