// Conversions of script values between V8 values, CEF list values and OLE Automation VARIANTs.
// Arrays nest at most kMaxArrayDepth levels: a deeper array, or one that contains itself, becomes null.
#pragma once

#include <oaidl.h>

#include <vector>

#include "include/cef_v8.h"
#include "include/cef_values.h"

constexpr int kMaxArrayDepth = 32;

// target must be initialised by the caller; a value of a kind not carried leaves it unchanged.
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
// Arrays become nested lists; kinds not carried store nothing at index.
void V8ValueToListEntry(CefRefPtr<CefListValue> list, size_t index, CefRefPtr<CefV8Value> value);
// Nested lists become arrays; other entry types, and indexes past the end, become null.
CefRefPtr<CefV8Value> ListEntryToV8Value(CefRefPtr<CefListValue> list, size_t index);
