/*
 * Records what the page bridge posts or sends to a window standing in the main window's place:
 * Proc finds the recorder through the window's user data and hands each message to Record. Record
 * turns a message into text and keeps a copy of any forwarded page request. It releases each
 * record as its kind needs: delete for objects made with new, free for the two C strings, nothing
 * for the lent region array. Unknown messages return false and go on to DefWindowProcW. Posted
 * messages reach Record only while the thread pumps, as WaitFor does.
 */
#include "MainWndRecorder.h"

#include <cstdlib>

#include "PumpWait.h"
#include "TestText.h"
#include "Windows/MainWndMessages.h"

namespace {

const wchar_t kRecorderClass[] = L"vorn_main_wnd_recorder";

std::string Number(long long value) { return std::to_string(value); }

// Messages whose two parameters are plain values.
const char* PlainMessageName(UINT message) {
  switch (message) {
    case WM_SYSCOMMAND:
      return "WM_SYSCOMMAND";
    case WM_FC_CLOSE:
      return "WM_FC_CLOSE";
    case WM_MINIWIN_HIDE:
      return "WM_MINIWIN_HIDE";
    case WM_MINIWIN_SHOW:
      return "WM_MINIWIN_SHOW";
    case WM_MINIWIN_ENABLE:
      return "WM_MINIWIN_ENABLE";
    case WM_SHOWMAINWINDOW:
      return "WM_SHOWMAINWINDOW";
    case WM_FC_OPEN_DEVTOOL:
      return "WM_FC_OPEN_DEVTOOL";
    case WM_FC_WINSTAT:
      return "WM_FC_WINSTAT";
    case WM_FC_SETLOADED:
      return "WM_FC_SETLOADED";
    case WM_HOMEPAGE_LOADSTATE:
      return "WM_HOMEPAGE_LOADSTATE";
    default:
      return nullptr;
  }
}

}  // namespace

MainWndRecorder::MainWndRecorder() {
  RegisterTestWindowClass(kRecorderClass, Proc);
  m_hwnd = CreateWindowExW(0, kRecorderClass, nullptr, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  // Set after creation, so messages sent during CreateWindowExW find no recorder and go to
  // DefWindowProcW.
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MainWndRecorder::~MainWndRecorder() {
  // Cleared before destroying, so the messages of the destruction are not recorded on an object
  // being torn down.
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
  DestroyWindow(m_hwnd);
}

bool MainWndRecorder::WaitFor(size_t count, DWORD timeoutMs) {
  // PumpUntil dispatches messages while waiting, which is what delivers posted messages to Proc.
  return PumpUntil([&] { return m_messages.size() >= count; }, timeoutMs);
}

LRESULT CALLBACK MainWndRecorder::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MainWndRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // A recorded message answers 1 and never reaches DefWindowProcW.
  if (self && self->Record(message, wParam, lParam)) return 1;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool MainWndRecorder::Record(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both parameters are formatted for every message, though the record cases use only lParam's
  // text, and WM_FC_INVOKE also wParam's.
  const std::string w = Number(static_cast<long long>(wParam));
  const std::string l = Number(static_cast<long long>(lParam));
  std::string text;
  if (const char* name = PlainMessageName(message)) {
    m_messages.push_back(std::string(name) + "(" + w + "," + l + ")");
    return true;
  }
  switch (message) {
    case WM_JS_ASYN_COMMAND: {
      // wParam owns a JsAsynCommand made with new; a copy goes to m_commands before it is deleted.
      auto* record = reinterpret_cast<JsAsynCommand*>(wParam);
      text = "WM_JS_ASYN_COMMAND({" + record->channel + "|" + record->command + "|" + record->browserIdText + "}," + l +
             ")";
      m_commands.push_back(*record);
      delete record;
      break;
    }
    case WM_FC_DATA_SEND:
    case WM_FC_DATA_SET:
    case WM_FC_SHELLRUN: {
      // Each of these three messages carries a std::string made with new in wParam.
      auto* copy = reinterpret_cast<std::string*>(wParam);
      const char* name = message == WM_FC_DATA_SEND  ? "WM_FC_DATA_SEND"
                         : message == WM_FC_DATA_SET ? "WM_FC_DATA_SET"
                                                     : "WM_FC_SHELLRUN";
      text = std::string(name) + "({" + *copy + "}," + l + ")";
      delete copy;
      break;
    }
    case WM_FC_INVOKE: {
      // A null lParam prints lParam's number in place of the rectangle; a rectangle is deleted
      // after printing.
      auto* rect = reinterpret_cast<RECT*>(lParam);
      text = "WM_FC_INVOKE(" + w + "," +
             (rect ? "{" + Number(rect->left) + "," + Number(rect->top) + "," + Number(rect->right) + "," +
                         Number(rect->bottom) + "}"
                   : l) +
             ")";
      delete rect;
      break;
    }
    case WM_FC_SET_PAGE_VERSION: {
      // Both pointers are C strings to be released with free. A null one prints as null, and free
      // ignores it.
      char* version = reinterpret_cast<char*>(wParam);
      char* ename = reinterpret_cast<char*>(lParam);
      text = "WM_FC_SET_PAGE_VERSION({" + std::string(version ? version : "null") + "},{" +
             std::string(ename ? ename : "null") + "})";
      free(version);
      free(ename);
      break;
    }
    case WM_XMINIWIN_CLIENT_REGINS: {
      // Sent: the array is lent for the send.
      const auto* regions = reinterpret_cast<const ClientRegion*>(wParam);
      text = std::string("WM_XMINIWIN_CLIENT_REGINS(") + (regions ? "{" : "null");
      // lParam is the count: two regions print as {a:0,0,1,1;b:2,2,3,3},2, and a null array prints
      // as null followed by lParam, with no braces.
      for (LPARAM i = 0; regions && i < lParam; ++i) {
        const ClientRegion& r = regions[i];
        text += (i ? ";" : "") + r.id + ":" + Number(r.left) + "," + Number(r.top) + "," + Number(r.right) + "," +
                Number(r.bottom);
      }
      text += std::string(regions ? "}" : "") + "," + l + ")";
      break;
    }
    default:
      // Any other message is left to DefWindowProcW and is not recorded.
      return false;
  }
  m_messages.push_back(text);
  return true;
}
