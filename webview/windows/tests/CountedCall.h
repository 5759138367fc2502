// An asynchronous call of a page function whose one argument counts the copies that the library keeps of it.
#pragma once

#include <windows.h>

#include <atomic>

#include "QvCefSdk.h"

// Counts its references: a copy of a VARIANT that holds it holds one. Owned by the test; any thread.
class CountedUnknown : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (home && GetCurrentThreadId() != home) ++releasesAway;
    return --refs;
  }
  std::atomic<ULONG> refs{1};
  // Once home is set, releases on any other thread are counted.
  std::atomic<DWORD> home{0};
  std::atomic<int> releasesAway{0};
};

// async_op_browser's answer for a call of "JsHandleCallback" with `counted` as its argument.
inline int PostCountedCall(HWND window, int browserId, CountedUnknown& counted) {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_UNKNOWN;
  arg.punkVal = &counted;
  QvCefSdk::JsCallArgs call{L"JsHandleCallback", &arg, 1};
  return QvCefSdk::async_op_browser(window, browserId, QvCefSdk::eBrowserOp_call_js, &call, sizeof call);
}
