// Window-property names of the two popup kinds, used on the popup's top window (browser operations) and on its
// caption window (caption drag).
#pragma once

struct PopupWindowProps {
  const wchar_t* oldProc;  // the previous window procedure
  const wchar_t* owner;    // the window whose caption properties count (caption window only)
  const wchar_t* self;     // the popup object, as IBrowserEvent*
};

inline constexpr PopupWindowProps kDefaultPopupProps = {
    L"DEFAULT_POPUPWBE_WINDOW_OLD_PROC", L"DEFAULT_POPUPWBE_OWNER_HWND", L"DEFAULT_POPUPWBE_WINDOW_SELF"};
inline constexpr PopupWindowProps kLibraryPopupProps = {L"POPUPWBE_WINDOW_OLD_PROC", L"POPUPWBE_OWNER_HWND",
                                                        L"POPUPWBE_WINDOW_SELF"};
