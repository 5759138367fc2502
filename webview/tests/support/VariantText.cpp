/*
 * Renders VARIANTs as "VT_<type>:<value>" text for test expectations and builds single-typed
 * VARIANTs. Each builder runs VariantInit before setting the tag and the one field. ClearVariants
 * releases whatever the builders allocated, such as BSTRs.
 */
#include "VariantText.h"

#include <oleauto.h>

#include <cstdio>

#include "TestText.h"

namespace {

std::string Number(double value) {
  char text[64];
  // %g keeps the output short, so 2.5 prints as "2.5" and 1e20 as "1e+20".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

template <typename Set>
VARIANT Made(VARTYPE type, Set set) {
  VARIANT value;
  VariantInit(&value);
  value.vt = type;
  set(value);
  return value;
}

}  // namespace

std::string VariantText(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
      return "VT_EMPTY";
    case VT_BOOL:
      return "VT_BOOL:" + std::to_string(value.boolVal);
    case VT_I4:
      return "VT_I4:" + std::to_string(value.lVal);
    case VT_INT:
      return "VT_INT:" + std::to_string(value.intVal);
    case VT_UINT:
      return "VT_UINT:" + std::to_string(value.uintVal);
    case VT_UI4:
      return "VT_UI4:" + std::to_string(value.ulVal);
    case VT_R8:
      return "VT_R8:" + Number(value.dblVal);
    case VT_BSTR:
      return "VT_BSTR:" + Utf8Of(value.bstrVal);
    default:
      // Other types print only their VARTYPE number without a value; for example, VT_I2 gives
      // "VT_2".
      return "VT_" + std::to_string(value.vt);
  }
}

std::string VariantsText(const VARIANT* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    text += VariantText(values[i]);
  }
  return text;
}

VARIANT MakeI4(int value) {
  // The lambda captures by reference, but it runs inside Made before this function returns, so the
  // parameter is still alive.
  return Made(VT_I4, [&](VARIANT& v) { v.lVal = value; });
}
VARIANT MakeBstr(const wchar_t* text) {
  // SysAllocString copies the text. The copy belongs to the VARIANT and is freed by VariantClear.
  return Made(VT_BSTR, [&](VARIANT& v) { v.bstrVal = SysAllocString(text); });
}
VARIANT MakeBool(VARIANT_BOOL value) {
  return Made(VT_BOOL, [&](VARIANT& v) { v.boolVal = value; });
}
VARIANT MakeR8(double value) {
  return Made(VT_R8, [&](VARIANT& v) { v.dblVal = value; });
}
VARIANT MakeUint(unsigned value) {
  return Made(VT_UINT, [&](VARIANT& v) { v.uintVal = value; });
}
VARIANT MakeInt(int value) {
  return Made(VT_INT, [&](VARIANT& v) { v.intVal = value; });
}
VARIANT MakeUi4(unsigned long value) {
  return Made(VT_UI4, [&](VARIANT& v) { v.ulVal = value; });
}

void ClearVariants(std::vector<VARIANT>& values) {
  for (VARIANT& value : values) VariantClear(&value);
}
