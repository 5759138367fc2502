/*
 * Shows one balloon through the shell's IUserNotification object, the same error text as tooltip
 * and body with an empty title, starting COM for the call's length.
 */
#include "ServiceBalloon.h"

#include <objbase.h>
#include <shobjidl.h>

namespace {

constexpr wchar_t kServiceErrorText[] = L"\u68C0\u6D4B\u5230Quelmar\u5BA2\u6237\u7AEF\u670D\u52A1\u5F02\u5E38";
constexpr int kProgramIconId = 103;

}  // namespace

HRESULT ShowServiceErrorBalloon(HINSTANCE instance) {
  // S_FALSE, COM already started on this thread, also counts as SUCCEEDED.
  const HRESULT comStarted = CoInitialize(nullptr);
  IUserNotification* notification = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_UserNotification, nullptr, CLSCTX_ALL, IID_IUserNotification,
                                           reinterpret_cast<void**>(&notification));
  if (SUCCEEDED(created)) {
    notification->SetBalloonRetry(0, 0, 0);
    notification->SetIconInfo(LoadIconW(instance, MAKEINTRESOURCEW(kProgramIconId)), kServiceErrorText);
    notification->SetBalloonInfo(L"", kServiceErrorText, 0);
    notification->Show(nullptr, 0);
    notification->Release();
  }
  // Only a start that took COM is balanced.
  if (SUCCEEDED(comStarted)) CoUninitialize();
  // The result of Show is not reported; only the creation's HRESULT is returned.
  return created;
}
