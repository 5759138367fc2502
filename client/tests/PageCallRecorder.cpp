/*
 * Tests stand up a window of their own that takes the browser operations the library sends to a
 * browser window, and keep a record of each page-function call. The constructor stores this in the
 * window's user data, and the static Proc finds the object through it. Proc answers only the
 * registered browser-operation message and keeps only call_js operations.
 */
#include "PageCallRecorder.h"

#include <gtest/gtest.h>

#include "IQvCef.h"
#include "TestText.h"
#include "VariantText.h"

namespace {

const wchar_t kRecorderClass[] = L"vorn_page_call_recorder";
// The library's message for browser operations sent to a browser window: wParam (id << 32) | op, lParam data.
const UINT kSyncBrowserOp = RegisterWindowMessageW(L"qvClient_sync_browserop_CustomTask");

}  // namespace

PageCallRecorder::PageCallRecorder(HWND parent) {
  RegisterTestWindowClass(kRecorderClass, Proc);
  m_hwnd = CreateWindowExW(0, kRecorderClass, nullptr, parent ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!m_hwnd) ADD_FAILURE() << "the page-call recorder's window was not made, error " << GetLastError();
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PageCallRecorder::~PageCallRecorder() {
  if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
}

LRESULT CALLBACK PageCallRecorder::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PageCallRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that come before the constructor stores this, such as those of CreateWindowExW
  // itself, find no object and go to the default procedure.
  if (message != kSyncBrowserOp || !self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // An operation other than call_js returns 0 and is not recorded.
  if (static_cast<int>(wParam & 0xFFFFFFFFu) != QvCefSdk::eBrowserOp_call_js) return 0;
  const auto* block = reinterpret_cast<const QvCefSdk::JsCallArgs*>(lParam);
  PageCall call;
  call.browserId = static_cast<int>(static_cast<uint64_t>(wParam) >> 32);
  call.function = Utf8Of(block->function);
  call.nullArgs = block->args == nullptr;
  // With recordArgs off the argument block is never read, so a call is kept with its function
  // alone.
  for (int i = 0; self->recordArgs && i < block->count; ++i) call.args.push_back(VariantText(block->args[i]));
  self->m_calls.push_back(call);
  // The hook runs after the call is stored, so it already sees the call in Calls().
  if (self->duringCall) self->duringCall();
  return 1;
}
