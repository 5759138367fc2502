// Conversions between CEF lists and VARIANTs, which need no script engine.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <vector>

#include "JsValueConv.h"
#include "VariantText.h"

// Eight entries give eight VARIANTs in order; both the null entry and the nested list become
// VT_EMPTY, and an empty list gives an empty vector.
TEST(ScriptValues, ListEntriesBecomeOneVariantEach) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, -1);
  list->SetBool(1, true);
  list->SetInt(2, 7);
  list->SetDouble(3, 2.5);
  list->SetString(4, L"中文");
  list->SetNull(5);
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetInt(0, 1);
  list->SetList(6, nested);
  list->SetBool(7, false);
  std::vector<VARIANT> values = ListValueToVariants(list);
  EXPECT_EQ("VT_I4:-1,VT_BOOL:1,VT_I4:7,VT_R8:2.5,VT_BSTR:中文,VT_EMPTY,VT_EMPTY,VT_BOOL:0",
            VariantsText(values.data(), static_cast<int>(values.size())));
  // Releases the VARIANTs' contents, such as the BSTR made from entry 4.
  ClearVariants(values);
  EXPECT_TRUE(ListValueToVariants(CefListValue::Create()).empty());
}

// Each VARIANT is written to index 1 of a new list. Unsigned values keep their bits as a signed
// int: 0xFFFFFFFF reads -1 and 2147483648 reads -2147483648. Any nonzero VARIANT_BOOL reads true,
// and VT_UI4 leaves the entry unset.
TEST(ScriptValues, VariantsIntoListEntries) {
  struct Case {
    VARIANT value;
    cef_value_type_t type;
    std::string text;
  };
  std::vector<Case> cases = {
      {MakeI4(5), VTYPE_INT, "5"},
      {MakeInt(-3), VTYPE_INT, "-3"},
      {MakeUint(0xFFFFFFFFu), VTYPE_INT, "-1"},
      {MakeUint(2147483648u), VTYPE_INT, "-2147483648"},
      {MakeR8(0.25), VTYPE_DOUBLE, "0.25"},
      {MakeBstr(L"abc"), VTYPE_STRING, "abc"},
      {MakeBool(static_cast<VARIANT_BOOL>(0xFFFF)), VTYPE_BOOL, "true"},
      {MakeBool(1), VTYPE_BOOL, "true"},
      {MakeBool(0), VTYPE_BOOL, "false"},
      {MakeUi4(9), VTYPE_INVALID, ""},
  };
  for (Case& c : cases) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    VariantToListValue(list, 1, c.value);
    EXPECT_EQ(c.type, list->GetType(1)) << VariantText(c.value);
    std::string text;
    switch (list->GetType(1)) {
      case VTYPE_INT:
        text = std::to_string(list->GetInt(1));
        break;
      case VTYPE_DOUBLE:
        // std::to_string(0.25) gives "0.250000"; its first four characters are "0.25".
        text = std::to_string(list->GetDouble(1)).substr(0, 4);
        break;
      case VTYPE_STRING:
        text = list->GetString(1).ToString();
        break;
      case VTYPE_BOOL:
        text = list->GetBool(1) ? "true" : "false";
        break;
      default:
        break;
    }
    EXPECT_EQ(c.text, text) << VariantText(c.value);
    // Clearing each case's VARIANT frees the BSTR of the "abc" case.
    VariantClear(&c.value);
  }
}
