/*
 * Turns each message struct into a Pickle byte stream and back. For every struct, one Fields
 * template lists its fields in wire order. FieldWriter and FieldReader are visitors with one
 * overload per field type, so writing and reading walk the same list. The macro defines each
 * struct's Write and Read from those visitors, and EncodeProcessMessage stamps a ProcessMessage
 * with the type of its direction.
 */
#include "src/ipc/messages.h"

namespace cefimpl {
namespace ipc {
namespace {

// One field list per message serves both directions: FieldWriter and FieldReader visit the same fields.
struct FieldWriter {
  PickleWriter& w;
  bool ok = true;
  void operator()(int32_t& v) { w.WriteInt32(v); }
  void operator()(uint32_t& v) { w.WriteUInt32(v); }
  void operator()(int64_t& v) { w.WriteInt64(v); }
  void operator()(bool& v) { w.WriteBool(v); }
  void operator()(CefString& v) { w.WriteString(v); }
  void operator()(CefRefPtr<CefListValue>& v) { w.WriteList(v); }
  // A dictionary may be null, so a presence flag goes first; the reader reads a dictionary only
  // when the flag is true.
  void operator()(CefRefPtr<CefDictionaryValue>& v) {
    w.WriteBool(v != nullptr);
    if (v) w.WriteDictionary(v);
  }
  void operator()(MouseEventKind& v) { w.WriteInt32(static_cast<int32_t>(v)); }
  void operator()(CefKeyEvent& e) {
    // The key event goes out as eight 32-bit values in this fixed order, which the reader must
    // match; the character fields are widened from char16 to int32.
    w.WriteInt32(e.type), w.WriteUInt32(e.modifiers), w.WriteInt32(e.windows_key_code);
    w.WriteInt32(e.native_key_code), w.WriteInt32(e.is_system_key), w.WriteInt32(e.character);
    w.WriteInt32(e.unmodified_character), w.WriteInt32(e.focus_on_editable_field);
  }
  void operator()(std::vector<PageScript>& scripts) {
    w.WriteUInt32(static_cast<uint32_t>(scripts.size()));
    for (PageScript& s : scripts) (*this)(s.url), (*this)(s.code), (*this)(s.start_line);
  }
};

struct FieldReader {
  PickleReader& r;
  bool ok = true;
  // Once ok is false, the short-circuit skips every later read, so the first failure leaves the
  // remaining fields at their defaults and ok stays false.
  void operator()(int32_t& v) { ok = ok && r.ReadInt32(&v); }
  void operator()(uint32_t& v) { ok = ok && r.ReadUInt32(&v); }
  void operator()(int64_t& v) { ok = ok && r.ReadInt64(&v); }
  void operator()(bool& v) { ok = ok && r.ReadBool(&v); }
  void operator()(CefString& v) { ok = ok && r.ReadString(&v); }
  void operator()(CefRefPtr<CefListValue>& v) { ok = ok && r.ReadList(&v); }
  void operator()(CefRefPtr<CefDictionaryValue>& v) {
    bool present = false;
    (*this)(present);
    if (ok && present) ok = r.ReadDictionary(&v);
  }
  void operator()(MouseEventKind& v) {
    int32_t kind = 0;
    (*this)(kind);
    // Only 0 to 4 (kDown to kLeave) are accepted. v is assigned even for a bad value, but ok is
    // then false, so Read and Decode report failure.
    ok = ok && kind >= 0 && kind <= static_cast<int32_t>(MouseEventKind::kLeave);
    v = static_cast<MouseEventKind>(kind);
  }
  void operator()(CefKeyEvent& e) {
    // type and the two characters are read into int32 locals and narrowed afterwards. type must
    // lie between KEYEVENT_RAWKEYDOWN and KEYEVENT_CHAR.
    int32_t type = 0, character = 0, unmodified = 0;
    (*this)(type), (*this)(e.modifiers), (*this)(e.windows_key_code), (*this)(e.native_key_code);
    (*this)(e.is_system_key), (*this)(character), (*this)(unmodified), (*this)(e.focus_on_editable_field);
    ok = ok && type >= KEYEVENT_RAWKEYDOWN && type <= KEYEVENT_CHAR;
    e.type = static_cast<cef_key_event_type_t>(type);
    e.character = static_cast<char16>(character);
    e.unmodified_character = static_cast<char16>(unmodified);
  }
  void operator()(std::vector<PageScript>& scripts) {
    uint32_t count = 0;
    (*this)(count);
    // The count comes from the wire, so the loop also stops at the first failed read. For example,
    // a count of 3 with only two scripts in the payload ends with ok false.
    for (uint32_t i = 0; ok && i < count; ++i) {
      PageScript s;
      (*this)(s.url), (*this)(s.code), (*this)(s.start_line);
      scripts.push_back(s);
    }
  }
};

template <typename IO>
void Fields(IO& io, BrowserCreated& m) {
  // The order of these calls is the message's wire format; reordering or inserting a field changes
  // what both processes must agree on.
  io(m.browser_id), io(m.main_frame_id), io(m.is_popup), io(m.is_windowless), io(m.extra_info);
}
template <typename IO>
void Fields(IO& io, BrowserDestroyed& m) {
  io(m.browser_id);
}
template <typename IO>
void Fields(IO& io, ContextCreate& m) {
  io(m.browser_id), io(m.frame_id), io(m.parent_frame_id), io(m.is_main), io(m.url), io(m.name), io(m.title);
  io(m.scripts);
}
template <typename IO>
void Fields(IO& io, ContextRelease& m) {
  io(m.browser_id), io(m.frame_id), io(m.detach);
}
template <typename IO>
void Fields(IO& io, ProcessMessage& m) {
  io(m.browser_id), io(m.frame_id), io(m.name), io(m.arguments);
}
template <typename IO>
void Fields(IO& io, ExecuteJavaScript& m) {
  io(m.browser_id), io(m.frame_id), io(m.code), io(m.script_url), io(m.start_line);
}
template <typename IO>
void Fields(IO& io, KeyEvent& m) {
  io(m.browser_id), io(m.frame_id), io(m.sequence), io(m.event);
}
template <typename IO>
void Fields(IO& io, MouseEvent& m) {
  io(m.browser_id), io(m.frame_id), io(m.sequence), io(m.kind), io(m.x), io(m.y), io(m.button), io(m.modifiers);
  io(m.click_count), io(m.delta_x), io(m.delta_y), io(m.link_url);
}
template <typename IO>
void Fields(IO&, Goodbye&) {}
template <typename IO>
void Fields(IO&, CrashForTesting&) {}
template <typename IO>
void Fields(IO& io, RendererReady& m) {
  io(m.process_id);
}
template <typename IO>
void Fields(IO& io, TitleChange& m) {
  io(m.browser_id), io(m.frame_id), io(m.title);
}
template <typename IO>
void Fields(IO& io, Navigate& m) {
  io(m.browser_id), io(m.frame_id), io(m.url), io(m.user_gesture);
}
template <typename IO>
void Fields(IO& io, OpenWindow& m) {
  io(m.browser_id), io(m.frame_id), io(m.url), io(m.target_name), io(m.features), io(m.user_gesture);
}
template <typename IO>
void Fields(IO& io, ConsoleMessage& m) {
  io(m.browser_id), io(m.frame_id), io(m.level), io(m.message), io(m.source), io(m.line);
}
template <typename IO>
void Fields(IO& io, KeyEventAck& m) {
  io(m.browser_id), io(m.sequence), io(m.handled);
}
template <typename IO>
void Fields(IO& io, MouseEventAck& m) {
  io(m.browser_id), io(m.sequence), io(m.default_prevented);
}
template <typename IO>
void Fields(IO& io, ContextReady& m) {
  io(m.browser_id), io(m.frame_id);
}

}  // namespace

// Fields takes a non-const struct because FieldReader fills it. FieldWriter only reads the fields,
// so the const_cast in Write leaves m unchanged. Read returns only the visitor's ok; checking that
// the payload was fully consumed is left to Decode.
#define CEFIMPL_IPC_SERIALIZE(Struct)            \
  void Write(PickleWriter& w, const Struct& m) { \
    FieldWriter io{w};                           \
    Fields(io, const_cast<Struct&>(m));          \
  }                                              \
  bool Read(PickleReader& r, Struct* m) {        \
    FieldReader io{r};                           \
    Fields(io, *m);                              \
    return io.ok;                                \
  }

CEFIMPL_IPC_SERIALIZE(BrowserCreated)
CEFIMPL_IPC_SERIALIZE(BrowserDestroyed)
CEFIMPL_IPC_SERIALIZE(ContextCreate)
CEFIMPL_IPC_SERIALIZE(ContextRelease)
CEFIMPL_IPC_SERIALIZE(ProcessMessage)
CEFIMPL_IPC_SERIALIZE(ExecuteJavaScript)
CEFIMPL_IPC_SERIALIZE(KeyEvent)
CEFIMPL_IPC_SERIALIZE(MouseEvent)
CEFIMPL_IPC_SERIALIZE(Goodbye)
CEFIMPL_IPC_SERIALIZE(CrashForTesting)
CEFIMPL_IPC_SERIALIZE(RendererReady)
CEFIMPL_IPC_SERIALIZE(TitleChange)
CEFIMPL_IPC_SERIALIZE(Navigate)
CEFIMPL_IPC_SERIALIZE(OpenWindow)
CEFIMPL_IPC_SERIALIZE(ConsoleMessage)
CEFIMPL_IPC_SERIALIZE(KeyEventAck)
CEFIMPL_IPC_SERIALIZE(MouseEventAck)
CEFIMPL_IPC_SERIALIZE(ContextReady)
#undef CEFIMPL_IPC_SERIALIZE

Message EncodeProcessMessage(const ProcessMessage& m, MessageType direction) {
  PickleWriter w;
  Write(w, m);
  // direction becomes the frame type as given, and it is the only thing on the wire that marks
  // which way the ProcessMessage went.
  return Message{direction, w.Take()};
}

}  // namespace ipc
}  // namespace cefimpl
