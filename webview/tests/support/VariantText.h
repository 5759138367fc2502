// Readable forms of VARIANTs for test expectations, and VARIANT builders.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

// "VT_BOOL:1", "VT_I4:7", "VT_R8:2.5", "VT_BSTR:abc", "VT_EMPTY", "VT_UI4:5", ...; BSTR text as UTF-8.
std::string VariantText(const VARIANT& value);
// The elements joined with ",".
std::string VariantsText(const VARIANT* values, int count);

VARIANT MakeI4(int value);
VARIANT MakeBstr(const wchar_t* text);
VARIANT MakeBool(VARIANT_BOOL value);
VARIANT MakeR8(double value);
VARIANT MakeUint(unsigned value);
VARIANT MakeInt(int value);
VARIANT MakeUi4(unsigned long value);
void ClearVariants(std::vector<VARIANT>& values);
