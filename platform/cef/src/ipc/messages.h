// The messages between the browser process and a renderer process (see README.md, "Protocol").
// Every frame on the pipe is: uint32 byte length of the rest, uint32 message type, then the fields below in
// order, encoded by PickleWriter. Strings are UTF-16. Browser ids are the browser process's ids; frame ids
// are given by the browser process and are unique within it.
#pragma once

#include <cstdint>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "src/ipc/pickle.h"

namespace cefimpl {
namespace ipc {

enum class MessageType : uint32_t {
  // browser -> renderer
  kBrowserCreated = 1,
  kBrowserDestroyed = 2,
  kContextCreate = 3,
  kContextRelease = 4,
  kProcessMessageToRenderer = 5,
  kExecuteJavaScript = 6,
  kKeyEvent = 7,
  kMouseEvent = 8,
  kGoodbye = 9,
  kCrashForTesting = 10,
  // renderer -> browser
  kRendererReady = 100,
  kProcessMessageToBrowser = 101,
  kTitleChange = 102,
  kNavigate = 103,
  kOpenWindow = 104,
  kConsoleMessage = 105,
  kKeyEventAck = 106,
  kMouseEventAck = 107,
  kContextReady = 108,
};

// A renderer-side browser exists from kBrowserCreated to kBrowserDestroyed, and so does its main frame, before
// the frame's first document comes: its sub-frames' script may send through it at once.
struct BrowserCreated {
  int32_t browser_id = 0;
  int64_t main_frame_id = 0;
  bool is_popup = false;
  bool is_windowless = false;
  CefRefPtr<CefDictionaryValue> extra_info;  // may be null
};

struct BrowserDestroyed {
  int32_t browser_id = 0;
};

// A script of a document, in document order: inline text, or the body of a src= script that the browser
// process fetched. Scripts whose fetch failed are left out.
struct PageScript {
  CefString url;
  CefString code;
  int32_t start_line = 1;
};

// A frame's new document: the renderer creates its context (extensions first), calls OnContextCreated, runs
// the scripts, then answers kContextReady. A frame that had a document gets kContextRelease first.
struct ContextCreate {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  int64_t parent_frame_id = -1;  // -1 for the main frame
  bool is_main = false;
  CefString url;
  CefString name;
  CefString title;  // the text of the document's <title>, what document.title reads until a script sets it
  std::vector<PageScript> scripts;
};

// The frame's document goes (navigation, removal with its parent, browser closing): OnContextReleased, then
// the context becomes invalid.
struct ContextRelease {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  bool detach = false;  // the frame itself goes too (a sub-frame of the old document)
};

// A CefProcessMessage in either direction; the list is a deep copy and read-only on receipt.
struct ProcessMessage {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  CefString name;
  CefRefPtr<CefListValue> arguments;
};

struct ExecuteJavaScript {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  CefString code;
  CefString script_url;
  int32_t start_line = 1;
};

// A key for the page of the focused frame; answered by kKeyEventAck with the same sequence number.
struct KeyEvent {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  int32_t sequence = 0;
  CefKeyEvent event;
};

enum class MouseEventKind : int32_t { kDown = 0, kUp = 1, kMove = 2, kWheel = 3, kLeave = 4 };

// A mouse event for the page of the frame under the pointer, in that frame's view coordinates; answered by
// kMouseEventAck. The browser process runs the default action (follow a link, open a <select>) only when the
// page did not prevent it.
struct MouseEvent {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  int32_t sequence = 0;
  MouseEventKind kind = MouseEventKind::kMove;
  int32_t x = 0;
  int32_t y = 0;
  int32_t button = 0;  // cef_mouse_button_type_t
  uint32_t modifiers = 0;
  int32_t click_count = 0;
  int32_t delta_x = 0;
  int32_t delta_y = 0;
  CefString link_url;  // the href under the pointer, empty when none
};

struct CrashForTesting {};
struct Goodbye {};

struct RendererReady {
  uint32_t process_id = 0;
};

// document.title was set in the frame.
struct TitleChange {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  CefString title;
};

// location.href (or location.assign / location.replace) was set in the frame; the browser process asks
// OnBeforeBrowse and loads it.
struct Navigate {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  CefString url;  // as written by the script; the browser process resolves it against the frame's URL
  bool user_gesture = false;
};

// window.open(url, target, features) in the frame; the browser process asks OnBeforePopup.
struct OpenWindow {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  CefString url;
  CefString target_name;
  CefString features;
  bool user_gesture = false;
};

// console.log and friends, and script errors (level LOGSEVERITY_ERROR).
struct ConsoleMessage {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
  int32_t level = LOGSEVERITY_INFO;
  CefString message;
  CefString source;
  int32_t line = 0;
};

struct KeyEventAck {
  int32_t browser_id = 0;
  int32_t sequence = 0;
  bool handled = false;
};

struct MouseEventAck {
  int32_t browser_id = 0;
  int32_t sequence = 0;
  bool default_prevented = false;
};

struct ContextReady {
  int32_t browser_id = 0;
  int64_t frame_id = 0;
};

// One decoded frame of the pipe.
struct Message {
  MessageType type;
  std::vector<uint8_t> payload;
};

#define CEFIMPL_IPC_MESSAGE(Struct, Type)                                          \
  constexpr MessageType MessageTypeOf(const Struct*) { return MessageType::Type; } \
  void Write(PickleWriter& w, const Struct& m);                                    \
  bool Read(PickleReader& r, Struct* m);

CEFIMPL_IPC_MESSAGE(BrowserCreated, kBrowserCreated)
CEFIMPL_IPC_MESSAGE(BrowserDestroyed, kBrowserDestroyed)
CEFIMPL_IPC_MESSAGE(ContextCreate, kContextCreate)
CEFIMPL_IPC_MESSAGE(ContextRelease, kContextRelease)
CEFIMPL_IPC_MESSAGE(ExecuteJavaScript, kExecuteJavaScript)
CEFIMPL_IPC_MESSAGE(KeyEvent, kKeyEvent)
CEFIMPL_IPC_MESSAGE(MouseEvent, kMouseEvent)
CEFIMPL_IPC_MESSAGE(Goodbye, kGoodbye)
CEFIMPL_IPC_MESSAGE(CrashForTesting, kCrashForTesting)
CEFIMPL_IPC_MESSAGE(RendererReady, kRendererReady)
CEFIMPL_IPC_MESSAGE(TitleChange, kTitleChange)
CEFIMPL_IPC_MESSAGE(Navigate, kNavigate)
CEFIMPL_IPC_MESSAGE(OpenWindow, kOpenWindow)
CEFIMPL_IPC_MESSAGE(ConsoleMessage, kConsoleMessage)
CEFIMPL_IPC_MESSAGE(KeyEventAck, kKeyEventAck)
CEFIMPL_IPC_MESSAGE(MouseEventAck, kMouseEventAck)
CEFIMPL_IPC_MESSAGE(ContextReady, kContextReady)
#undef CEFIMPL_IPC_MESSAGE

// ProcessMessage travels under two types, one per direction.
void Write(PickleWriter& w, const ProcessMessage& m);
bool Read(PickleReader& r, ProcessMessage* m);

// Encodes one message as a Message ready to send.
template <typename Struct>
Message Encode(const Struct& m) {
  PickleWriter w;
  Write(w, m);
  return Message{MessageTypeOf(&m), w.Take()};
}
Message EncodeProcessMessage(const ProcessMessage& m, MessageType direction);

// Decodes the payload; false when it is malformed (the channel is then closed as broken).
template <typename Struct>
bool Decode(const Message& message, Struct* m) {
  PickleReader r(message.payload.data(), message.payload.size());
  return Read(r, m) && r.AtEnd();
}

}  // namespace ipc
}  // namespace cefimpl
