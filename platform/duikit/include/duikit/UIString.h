// Value types of the kit: a wide string, a RECT wrapper and a file-name-or-resource-id argument.
#pragma once

#include "KitConfig.h"

#include <string>

namespace DUIKIT_NAMESPACE {

// A wide text held by value; any thread, owned by whoever holds it.
class DUIKIT_API CDuiString {
 public:
  CDuiString();
  CDuiString(LPCTSTR text);
  CDuiString(LPCTSTR text, int length);
  CDuiString(TCHAR ch);

  int GetLength() const;
  bool IsEmpty() const;
  void Empty();
  LPCTSTR GetData() const;
  operator LPCTSTR() const;
  TCHAR GetAt(int index) const;
  TCHAR operator[](int index) const;

  CDuiString& operator=(LPCTSTR text);
  CDuiString& operator=(TCHAR ch);
  CDuiString& operator+=(LPCTSTR text);
  CDuiString& operator+=(const CDuiString& text);
  CDuiString& operator+=(TCHAR ch);
  CDuiString operator+(LPCTSTR text) const;
  CDuiString operator+(const CDuiString& text) const;

  bool operator==(LPCTSTR text) const;
  bool operator!=(LPCTSTR text) const;
  bool operator<(LPCTSTR text) const;
  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;

  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR text, int start = 0) const;
  int ReverseFind(TCHAR ch) const;
  CDuiString Left(int length) const;
  CDuiString Mid(int start, int length = -1) const;
  CDuiString Right(int length) const;
  int Replace(LPCTSTR from, LPCTSTR to);
  void MakeLower();

  int Format(LPCTSTR format, ...);

 private:
  std::wstring m_text;
};

// A RECT with the arithmetic the layout needs.
class CDuiRect : public RECT {
 public:
  CDuiRect() { left = top = right = bottom = 0; }
  CDuiRect(const RECT& rc) {
    left = rc.left;
    top = rc.top;
    right = rc.right;
    bottom = rc.bottom;
  }
  CDuiRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }

  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  void Offset(int cx, int cy) { ::OffsetRect(this, cx, cy); }
  void Deflate(const RECT& by) {
    left += by.left;
    top += by.top;
    right -= by.right;
    bottom -= by.bottom;
  }
  bool Intersect(const RECT& other) { return ::IntersectRect(this, this, &other) != FALSE; }
};

// A skin named by file (or by its XML text, when it starts with '<') or by an integer resource id.
class STRINGorID {
 public:
  STRINGorID(LPCTSTR text) : m_lpstr(text) {}
  STRINGorID(UINT id) : m_lpstr(MAKEINTRESOURCE(id)) {}
  bool IsResourceId() const { return IS_INTRESOURCE(m_lpstr); }

  LPCTSTR m_lpstr;
};

}  // namespace DUIKIT_NAMESPACE
