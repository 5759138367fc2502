// Conversions of script values between V8 values, CEF list values and OLE Automation VARIANTs.
// Arrays nest at most kMaxArrayDepth levels: a deeper array, or one that contains itself, becomes null. One call
// converts at most kMaxConvertedValues values into a list (array elements included): a value that goes past it
// becomes null, as does every later one, and a line is logged; arrays that share sub-arrays stay bounded so.
#pragma once

#include <oaidl.h>

#include <vector>

#include "include/cef_v8.h"
#include "include/cef_values.h"

constexpr int kMaxArrayDepth = 32;
constexpr int kMaxConvertedValues = 100000;

// target must be initialised by the caller; a value of a kind not carried leaves it unchanged. Numbers above the
// signed 32-bit range become VT_UI4.
void V8ValueToVariant(CefRefPtr<CefV8Value> value, VARIANT* target);
// Each element is initialised to VT_EMPTY and then converted; the caller clears them.
std::vector<VARIANT> V8ValuesToVariants(const CefV8ValueList& values);
// A VARIANT of a type not carried leaves target unchanged.
void VariantToV8Value(const VARIANT* value, CefRefPtr<CefV8Value>& target);
// Appends one V8 value per element; a type that gives no value is appended as null.
void VariantsToV8Values(const VARIANT* values, int count, CefV8ValueList& out);
// One VARIANT per list entry; entries of a type not carried stay VT_EMPTY. The caller clears them.
std::vector<VARIANT> ListValueToVariants(CefRefPtr<CefListValue> list);
void VariantToListValue(CefRefPtr<CefListValue> list, size_t index, const VARIANT& value);
// values[i] into index firstIndex + i, under one budget for them all (a script call's arguments). Arrays become
// nested lists; numbers above the signed 32-bit range become doubles; kinds not carried store nothing.
void V8ValuesToListEntries(CefRefPtr<CefListValue> list, size_t firstIndex, const CefV8ValueList& values);
// Nested lists become arrays; other entry types, and indexes past the end, become null.
CefRefPtr<CefV8Value> ListEntryToV8Value(CefRefPtr<CefListValue> list, size_t index);
