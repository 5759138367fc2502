// GDI+ under this build's definitions: WIN32_LEAN_AND_MEAN leaves out the COM types it uses, and NOMINMAX the
// min and max it expects.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
