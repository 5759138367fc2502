// C++ forms of the plain CEF structures: zero-initialised, with owned copies of their strings.
#pragma once

#include <cstring>
#include <vector>

#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

// CefX names for the C enums and handle types, so C++ code can use either spelling.
typedef cef_thread_id_t CefThreadId;
typedef cef_process_id_t CefProcessId;
typedef cef_value_type_t CefValueType;
typedef cef_window_handle_t CefWindowHandle;
typedef cef_cursor_handle_t CefCursorHandle;
typedef cef_event_handle_t CefEventHandle;

// The wrappers add no data members, so each has the C structure's layout; the default constructor
// zero-fills it.
class CefRect : public cef_rect_t {
 public:
  CefRect() : cef_rect_t{} {}
  CefRect(const cef_rect_t& r) : cef_rect_t(r) {}
  CefRect(int x, int y, int width, int height) : cef_rect_t{x, y, width, height} {}
  // Empty when either dimension is 0 or negative; (0, 0, 10, 0) is empty.
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int x_val, int y_val, int width_val, int height_val) {
    x = x_val, y = y_val, width = width_val, height = height_val;
  }
  // Half-open bounds: left and top edges are inside, right and bottom are not, so (10, 10, 5, 5)
  // contains (14, 14) but not (15, 10).
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
// All four fields must match, so two empty rectangles at different origins compare unequal.
inline bool operator==(const CefRect& a, const CefRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const CefRect& a, const CefRect& b) { return !(a == b); }

class CefPoint : public cef_point_t {
 public:
  CefPoint() : cef_point_t{} {}
  CefPoint(int x, int y) : cef_point_t{x, y} {}
  void Set(int x_val, int y_val) { x = x_val, y = y_val; }
};
inline bool operator==(const CefPoint& a, const CefPoint& b) { return a.x == b.x && a.y == b.y; }

class CefSize : public cef_size_t {
 public:
  CefSize() : cef_size_t{} {}
  CefSize(int width, int height) : cef_size_t{width, height} {}
  bool IsEmpty() const { return width <= 0 || height <= 0; }
};
inline bool operator==(const CefSize& a, const CefSize& b) { return a.width == b.width && a.height == b.height; }

class CefRange : public cef_range_t {
 public:
  CefRange() : cef_range_t{} {}
  CefRange(uint32_t from, uint32_t to) : cef_range_t{from, to} {}
  // Both ends UINT32_MAX, unlike the default-constructed (0, 0).
  static CefRange InvalidRange() { return CefRange(UINT32_MAX, UINT32_MAX); }
  void Set(uint32_t from_val, uint32_t to_val) { from = from_val, to = to_val; }
};
inline bool operator==(const CefRange& a, const CefRange& b) { return a.from == b.from && a.to == b.to; }

class CefScreenInfo : public cef_screen_info_t {
 public:
  CefScreenInfo() : cef_screen_info_t{} {}
};

class CefMouseEvent : public cef_mouse_event_t {
 public:
  CefMouseEvent() : cef_mouse_event_t{} {}
  CefMouseEvent(int x, int y, uint32_t modifiers) : cef_mouse_event_t{x, y, modifiers} {}
};

class CefKeyEvent : public cef_key_event_t {
 public:
  CefKeyEvent() : cef_key_event_t{} {}
};

class CefPopupFeatures : public cef_popup_features_t {
 public:
  CefPopupFeatures() : cef_popup_features_t{} {}
};

class CefCursorInfo : public cef_cursor_info_t {
 public:
  CefCursorInfo() : cef_cursor_info_t{} {}
};

class CefCompositionUnderline : public cef_composition_underline_t {
 public:
  CefCompositionUnderline() : cef_composition_underline_t{} {}
};

namespace cef_internal {
// Deep-copies the listed string members of a structure; the others are copied by value.
template <typename Struct, typename... Members>
void CopyStruct(const Struct& src, Struct& dst, Members... members) {
  // Clear our strings first, then copy every field bitwise, then replace the string members by copies.
  (cef_string_clear(&(dst.*members)), ...);
  // After this copy, dst's string members alias src's buffers and dtors, and size is taken from
  // src. They are zeroed next so that cef_string_set, which replaces existing text, writes fresh
  // copies instead of freeing src's text; dst's old text was already cleared above, so it is not
  // lost unfreed.
  std::memcpy(static_cast<void*>(&dst), static_cast<const void*>(&src), sizeof(Struct));
  (((dst.*members) = cef_string_t{}), ...);
  (cef_string_set((src.*members).str, (src.*members).length, &(dst.*members)), ...);
}
// Frees only the listed string members; every other field is left as it is.
template <typename Struct, typename... Members>
void ClearStrings(Struct& s, Members... members) {
  (cef_string_clear(&(s.*members)), ...);
}
}  // namespace cef_internal

// The default constructor zero-fills and stores sizeof(Base) in size; copies from a base go
// through operator=. The self-assignment check matters because CopyStruct clears dst's strings
// first, which for the same object would free the text it is about to copy.
#define CEF_STRUCT_WRAPPER(Name, Base, ...)                                        \
  class Name : public Base {                                                       \
   public:                                                                         \
    Name() : Base{} { this->size = sizeof(Base); }                                 \
    Name(const Base& r) : Base{} { *this = r; }                                    \
    Name(const Name& r) : Name(static_cast<const Base&>(r)) {}                     \
    ~Name() { cef_internal::ClearStrings<Base>(*this, __VA_ARGS__); }              \
    Name& operator=(const Base& r) {                                               \
      if (&r != this) cef_internal::CopyStruct<Base>(r, *this, __VA_ARGS__);       \
      return *this;                                                                \
    }                                                                              \
    Name& operator=(const Name& r) { return *this = static_cast<const Base&>(r); } \
  }

// All 15 cef_string_t members of cef_settings_t are listed, so each CefSettings copy owns its own
// text.
CEF_STRUCT_WRAPPER(CefSettings, cef_settings_t, &cef_settings_t::browser_subprocess_path,
                   &cef_settings_t::framework_dir_path, &cef_settings_t::main_bundle_path, &cef_settings_t::cache_path,
                   &cef_settings_t::root_cache_path, &cef_settings_t::user_data_path, &cef_settings_t::user_agent,
                   &cef_settings_t::user_agent_product, &cef_settings_t::locale, &cef_settings_t::log_file,
                   &cef_settings_t::javascript_flags, &cef_settings_t::resources_dir_path,
                   &cef_settings_t::locales_dir_path, &cef_settings_t::accept_language_list,
                   &cef_settings_t::cookieable_schemes_list);

// All five cef_string_t members of cef_browser_settings_t are listed.
CEF_STRUCT_WRAPPER(CefBrowserSettings, cef_browser_settings_t, &cef_browser_settings_t::standard_font_family,
                   &cef_browser_settings_t::fixed_font_family, &cef_browser_settings_t::serif_font_family,
                   &cef_browser_settings_t::sans_serif_font_family, &cef_browser_settings_t::default_encoding);

// Written out by hand because cef_cookie_t has no size field for the macro's default constructor
// to set; name, value, domain and path are its four cef_string_t members.
class CefCookie : public cef_cookie_t {
 public:
  CefCookie() : cef_cookie_t{} {}
  // Zero-fills first so that CopyStruct's initial clear step finds empty strings and frees
  // nothing.
  CefCookie(const CefCookie& r) : cef_cookie_t{} { *this = r; }
  ~CefCookie() {
    cef_internal::ClearStrings<cef_cookie_t>(*this, &cef_cookie_t::name, &cef_cookie_t::value, &cef_cookie_t::domain,
                                             &cef_cookie_t::path);
  }
  CefCookie& operator=(const CefCookie& r) {
    if (&r != this)
      cef_internal::CopyStruct<cef_cookie_t>(r, *this, &cef_cookie_t::name, &cef_cookie_t::value, &cef_cookie_t::domain,
                                             &cef_cookie_t::path);
    return *this;
  }
};

typedef std::vector<CefRect> RectList_t;
