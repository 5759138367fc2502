// Build switches of the window kit. The same sources make two kits: the static `duilib` (namespace DuiLib, linked
// into the web-view library) and the DLL `QVUiLib_x64` (namespace UiLib, used by the menu client). The targets set
// DUIKIT_NAMESPACE for their users; DUIKIT_BUILDING_DLL / DUIKIT_USING_DLL choose the DLL's export or import side.
#pragma once

#include <windows.h>
#include <tchar.h>

#ifndef DUIKIT_NAMESPACE
#error "DUIKIT_NAMESPACE is not set: link the duilib or qvuilib target, which defines it"
#endif

#if defined(DUIKIT_BUILDING_DLL)
#define DUIKIT_API __declspec(dllexport)
#elif defined(DUIKIT_USING_DLL)
#define DUIKIT_API __declspec(dllimport)
#else
#define DUIKIT_API
#endif
