/*
 * Converts script values in three forms: V8 values, CEF list values and VARIANTs. V8 to list
 * conversion recurses: V8ValuesToListEntries creates one ListConversion for a call,
 * V8ValueToListEntry handles each value, and V8ArrayToListValue recurses into arrays. All of them
 * share the conversion's ancestor path and value count, which bound depth, cycles and total size.
 * The reverse direction, ListEntryToV8Value, recurses with only a depth counter. VARIANT
 * conversions handle single scalars and strings, never arrays.
 */
#include "JsValueConv.h"

#include <oleauto.h>

#include <cstdint>
#include <limits>
#include <string>

#include "QvLog.h"

namespace {

// The BSTR belongs to the VARIANT it is stored in and is freed when the caller clears that
// VARIANT.
BSTR AllocBstr(const CefString& text) { return SysAllocString(text.ToWString().c_str()); }

// One conversion of a call's values into a list. path holds the arrays being converted, outermost first: their
// count is the nesting depth, and a repeat is a cycle. converted counts every value, array elements included.
struct ListConversion {
  std::vector<CefRefPtr<CefV8Value>> path;
  int converted = 0;
  // Spent once the count passes the limit. With a limit of 100000, the 100001st value spends the
  // budget.
  bool Spent() const { return converted > kMaxConvertedValues; }
};

// Compares by engine identity, not by contents. The path never grows past kMaxArrayDepth, so one
// check costs at most 32 comparisons.
bool OnPath(const ListConversion& conversion, const CefRefPtr<CefV8Value>& array) {
  for (const auto& outer : conversion.path) {
    if (outer->IsSame(array)) return true;
  }
  return false;
}

// The engine's IsInt also holds for unsigned numbers above the signed range, whose int value would be negative.
bool IsSignedInt(const CefRefPtr<CefV8Value>& value) {
  // Example: 3000000000 may pass IsInt, but its double value is above 2147483647. It then falls
  // through to IsDouble in lists and to IsUInt in VARIANTs.
  return value->IsInt() && value->GetDoubleValue() <= std::numeric_limits<int32_t>::max();
}

void V8ValueToListEntry(CefRefPtr<CefListValue> list, size_t index, CefRefPtr<CefV8Value> value,
                        ListConversion& conversion);

void V8ArrayToListValue(CefRefPtr<CefV8Value> array, CefRefPtr<CefListValue> list, ListConversion& conversion) {
  int length = array->GetArrayLength();
  if (length <= 0) return;
  // The whole array is charged against the remaining budget before the list is sized, so an
  // oversized array never allocates. Example: with 99990 values converted, a 20-element array is
  // over budget. The top-level argument holding it is then nulled by V8ValuesToListEntries.
  if (length > kMaxConvertedValues - conversion.converted) {
    conversion.converted = kMaxConvertedValues + 1;
    return;
  }
  list->SetSize(length);
  // Pushed before recursing so that descendants see this array as an ancestor. Popped afterwards
  // so that a sibling sharing this sub-array is not mistaken for a cycle.
  conversion.path.push_back(array);
  for (int i = 0; i < length && !conversion.Spent(); ++i) {
    V8ValueToListEntry(list, i, array->GetValue(i), conversion);
  }
  conversion.path.pop_back();
}

void V8ValueToListEntry(CefRefPtr<CefListValue> list, size_t index, CefRefPtr<CefV8Value> value,
                        ListConversion& conversion) {
  // Every value counts once, arrays included, before any type is tested. A null pointer is skipped
  // uncounted and its entry is left untouched.
  if (!value || ++conversion.converted > kMaxConvertedValues) return;
  if (value->IsArray()) {
    // A top-level argument array sees an empty path, so arrays nest 32 levels. The array found
    // with 32 ancestors on the path becomes null.
    if (conversion.path.size() >= static_cast<size_t>(kMaxArrayDepth) || OnPath(conversion, value)) {
      list->SetNull(index);
      return;
    }
    CefRefPtr<CefListValue> nested = CefListValue::Create();
    V8ArrayToListValue(value, nested, conversion);
    list->SetList(index, nested);
  } else if (value->IsString()) {
    list->SetString(index, value->GetStringValue());
  } else if (value->IsBool()) {
    list->SetBool(index, value->GetBoolValue());
  } else if (IsSignedInt(value)) {
    list->SetInt(index, value->GetIntValue());
  } else if (value->IsDouble()) {
    list->SetDouble(index, value->GetDoubleValue());
  }
}

CefRefPtr<CefV8Value> ListEntryToV8Value(CefRefPtr<CefListValue> list, size_t index, int depth);

// array must already be created with the list's size.
void ListValueToV8Array(CefRefPtr<CefListValue> list, CefRefPtr<CefV8Value> array, int depth) {
  for (size_t i = 0; i < list->GetSize(); ++i) {
    array->SetValue(static_cast<int>(i), ListEntryToV8Value(list, i, depth));
  }
}

CefRefPtr<CefV8Value> ListEntryToV8Value(CefRefPtr<CefListValue> list, size_t index, int depth) {
  // Reading past the end gives null instead of failing.
  if (index >= list->GetSize()) return CefV8Value::CreateNull();
  switch (list->GetType(index)) {
    case VTYPE_BOOL:
      return CefV8Value::CreateBool(list->GetBool(index));
    case VTYPE_INT:
      return CefV8Value::CreateInt(list->GetInt(index));
    case VTYPE_DOUBLE:
      return CefV8Value::CreateDouble(list->GetDouble(index));
    case VTYPE_STRING:
      return CefV8Value::CreateString(list->GetString(index));
    case VTYPE_LIST: {
      // The public overload starts at depth 0. A list met at depth 32 becomes null, which mirrors
      // the inbound 32-level limit.
      if (depth >= kMaxArrayDepth) return CefV8Value::CreateNull();
      CefRefPtr<CefListValue> nested = list->GetList(index);
      CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(static_cast<int>(nested->GetSize()));
      ListValueToV8Array(nested, array, depth + 1);
      return array;
    }
    default:
      return CefV8Value::CreateNull();
  }
}

}  // namespace

// Kinds are tested in order: strings, then signed ints, then unsigned numbers above the signed
// range, then bools, then other numbers. A true bool is stored as 1.
void V8ValueToVariant(CefRefPtr<CefV8Value> value, VARIANT* target) {
  if (!target || !value) return;
  if (value->IsString()) {
    target->vt = VT_BSTR;
    target->bstrVal = AllocBstr(value->GetStringValue());
  } else if (IsSignedInt(value)) {
    target->vt = VT_I4;
    target->lVal = value->GetIntValue();
  } else if (value->IsUInt()) {
    target->vt = VT_UI4;
    target->ulVal = value->GetUIntValue();
  } else if (value->IsBool()) {
    target->vt = VT_BOOL;
    target->boolVal = value->GetBoolValue() ? 1 : 0;
  } else if (value->IsDouble()) {
    target->vt = VT_R8;
    target->dblVal = value->GetDoubleValue();
  }
}

std::vector<VARIANT> V8ValuesToVariants(const CefV8ValueList& values) {
  // Each element is initialised first, so a value of an unsupported kind stays VT_EMPTY rather
  // than holding garbage.
  std::vector<VARIANT> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    VariantInit(&out[i]);
    V8ValueToVariant(values[i], &out[i]);
  }
  return out;
}

void VariantToV8Value(const VARIANT* value, CefRefPtr<CefV8Value>& target) {
  if (!value) return;
  switch (value->vt) {
    case VT_I4:
      target = CefV8Value::CreateInt(value->lVal);
      break;
    case VT_INT:
      target = CefV8Value::CreateInt(value->intVal);
      break;
    case VT_UINT:
      target = CefV8Value::CreateUInt(value->uintVal);
      break;
    case VT_R8:
      target = CefV8Value::CreateDouble(value->dblVal);
      break;
    case VT_BSTR:
      // A null BSTR is treated as an empty string.
      target = CefV8Value::CreateString(value->bstrVal ? value->bstrVal : L"");
      break;
    case VT_BOOL:
      target = CefV8Value::CreateBool(value->boolVal != 0);
      break;
    default:
      break;
  }
}

void VariantsToV8Values(const VARIANT* values, int count, CefV8ValueList& out) {
  if (!values) return;
  for (int i = 0; i < count; ++i) {
    // Fresh on each pass, so an element of an unsupported type becomes null rather than repeating
    // the previous element's value.
    CefRefPtr<CefV8Value> converted;
    VariantToV8Value(&values[i], converted);
    out.push_back(converted ? converted : CefV8Value::CreateNull());
  }
}

std::vector<VARIANT> ListValueToVariants(CefRefPtr<CefListValue> list) {
  // A null list yields an empty vector, so the loop below never touches it.
  std::vector<VARIANT> out(list ? list->GetSize() : 0);
  for (size_t i = 0; i < out.size(); ++i) {
    VARIANT& value = out[i];
    VariantInit(&value);
    switch (list->GetType(i)) {
      case VTYPE_BOOL:
        value.vt = VT_BOOL;
        value.boolVal = list->GetBool(i) ? 1 : 0;
        break;
      case VTYPE_INT:
        value.vt = VT_I4;
        value.lVal = list->GetInt(i);
        break;
      case VTYPE_DOUBLE:
        value.vt = VT_R8;
        value.dblVal = list->GetDouble(i);
        break;
      case VTYPE_STRING:
        value.vt = VT_BSTR;
        value.bstrVal = AllocBstr(list->GetString(i));
        break;
      default:
        break;
    }
  }
  return out;
}

void VariantToListValue(CefRefPtr<CefListValue> list, size_t index, const VARIANT& value) {
  switch (value.vt) {
    case VT_I4:
      list->SetInt(index, value.lVal);
      break;
    case VT_INT:
      list->SetInt(index, value.intVal);
      break;
    case VT_UINT:
      list->SetInt(index, static_cast<int>(value.uintVal));
      break;
    case VT_R8:
      list->SetDouble(index, value.dblVal);
      break;
    case VT_BSTR:
      list->SetString(index, value.bstrVal ? value.bstrVal : L"");
      break;
    case VT_BOOL:
      list->SetBool(index, value.boolVal != 0);
      break;
    default:
      break;
  }
}

void V8ValuesToListEntries(CefRefPtr<CefListValue> list, size_t firstIndex, const CefV8ValueList& values) {
  // One budget spans every argument of the call. The path is empty again after each top-level
  // value, because V8ArrayToListValue pops what it pushes.
  ListConversion conversion;
  for (size_t i = 0; i < values.size(); ++i) {
    V8ValueToListEntry(list, firstIndex + i, values[i], conversion);
    // The value that took the call past its budget arrives as null, and so does every later one.
    if (conversion.Spent()) list->SetNull(firstIndex + i);
  }
  // Logged once per call, after every value has been placed.
  if (conversion.Spent()) QVLOG("script values past %d in one call became null", kMaxConvertedValues);
}

// Depth starts at 0 for the outermost list.
CefRefPtr<CefV8Value> ListEntryToV8Value(CefRefPtr<CefListValue> list, size_t index) {
  return ListEntryToV8Value(list, index, 0);
}
