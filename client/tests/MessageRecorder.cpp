/*
 * Records, on a hidden one-pixel popup window, each message at or above WM_USER that reaches it,
 * copying the lent string for the listed messages. The constructor stores this in the window's
 * user data, where Proc finds its recorder. PumpUntil dispatches the thread's queue so posted
 * messages arrive.
 */
#include "MessageRecorder.h"

#include <algorithm>

MessageRecorder::MessageRecorder(std::vector<UINT> textMessages) : m_textMessages(std::move(textMessages)) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VornTestMessageRecorder";
  RegisterClassW(&windowClass);
  m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
  // Until this runs, Proc finds no recorder and passes every message, such as creation's, to
  // DefWindowProcW.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageRecorder::~MessageRecorder() { DestroyWindow(m_window); }

bool MessageRecorder::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Unsigned subtraction keeps the elapsed time right across the tick count's wrap.
    if (GetTickCount() - start > timeoutMs) return done();
    // Sleeps up to 10 ms, waking early when input arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

LRESULT CALLBACK MessageRecorder::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MessageRecorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || message < WM_USER) return DefWindowProcW(window, message, wParam, lParam);
  RecordedMessage recorded{message, wParam, lParam, std::string()};
  const bool lentText =
      std::find(self->m_textMessages.begin(), self->m_textMessages.end(), message) != self->m_textMessages.end();
  // The string is only lent while the send lasts, so it is copied now; a null wParam leaves the
  // text empty.
  if (lentText && wParam) recorded.text = *reinterpret_cast<const std::string*>(wParam);
  self->m_messages.push_back(recorded);
  return 1;
}
