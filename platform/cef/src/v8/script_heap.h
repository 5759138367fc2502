// The renderer's one script heap and the handles through which native code keeps engine values alive.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "duktape.h"
#include "include/cef_v8.h"

namespace cefimpl {

class V8ContextImpl;

// Keeps one engine value alive (in the heap stash) for as long as the handle lives. A handle that outlives its
// heap (a value kept past the engine's end, or across a test's restart of it) quietly holds nothing.
// Lives on the renderer thread; owned by the value or context that holds it.
class HeapRef {
 public:
  HeapRef() = default;
  HeapRef(duk_context* ctx, duk_idx_t index);
  ~HeapRef();
  HeapRef(HeapRef&& other) noexcept;
  HeapRef& operator=(HeapRef&& other) noexcept;
  HeapRef(const HeapRef&) = delete;
  HeapRef& operator=(const HeapRef&) = delete;

  // True while the value is held and its heap still runs.
  bool alive() const;
  // Pushes the value onto `ctx`'s stack (undefined when it is gone).
  void Push(duk_context* ctx) const;
  void Reset();

 private:
  uint64_t generation_ = 0;
  int id_ = -1;
};

// The script heap of the renderer: the Duktape heap, the held values, the live contexts, the stack of entered
// and running contexts, and the native objects attached to script objects.
// Lives on the renderer thread (the thread that started it); owned by the script engine (Start/Stop).
class ScriptHeap {
 public:
  // Makes the heap on the calling thread. False when one already runs.
  static bool Start();
  // Invalidates every live context and frees the heap; on the renderer thread.
  static void Stop();
  // The heap, on its thread while it runs; else null.
  static ScriptHeap* Get();

  duk_context* duk() const { return heap_; }
  uint64_t generation() const { return generation_; }

  int Retain(duk_context* ctx, duk_idx_t index);
  void PushRetained(duk_context* ctx, int id);
  void Release(int id);

  // Live contexts by serial number; a context leaves when it is invalidated.
  int AddContext(V8ContextImpl* context);
  void RemoveContext(int serial);
  V8ContextImpl* FindContext(int serial) const;
  std::vector<V8ContextImpl*> Contexts() const;

  // The stack of contexts: entered ones (Enter, or engine-run script) and running ones (a native call).
  void PushScope(V8ContextImpl* context, bool entered);
  void PopScope();
  // Pops the top scope when it is `context` entered; false otherwise (an Exit without its Enter).
  bool PopEntered(V8ContextImpl* context);
  bool IsOnStack(const V8ContextImpl* context) const;
  V8ContextImpl* CurrentContext() const;
  V8ContextImpl* EnteredContext() const;
  bool InContext() const { return !scopes_.empty(); }
  // A native handler runs, called from script.
  bool InNativeCall() const;

  // Native objects (handlers of native-made functions, user data) that script objects point at by id; the
  // script object's finalizer detaches them.
  int Attach(CefRefPtr<CefBaseRefCounted> object);
  CefRefPtr<CefBaseRefCounted> Attached(int id) const;
  void Detach(int id);

  // Input handlers are running: window.open counts as a user gesture.
  void BeginUserGesture() { ++user_gestures_; }
  void EndUserGesture() { --user_gestures_; }
  bool InUserGesture() const { return user_gestures_ > 0; }

  // An exception that native code asked to rethrow (SetRethrowExceptions) into the script that called it.
  void SetPendingRethrow(duk_context* ctx, duk_idx_t index) { pending_rethrow_ = HeapRef(ctx, index); }
  // Pushes and clears it; false when there is none.
  bool TakePendingRethrow(duk_context* ctx);

 private:
  ScriptHeap();
  ~ScriptHeap();

  struct Scope {
    CefRefPtr<CefV8Context> context;
    bool entered;
  };

  duk_context* heap_ = nullptr;
  const uint64_t generation_;
  std::vector<int> free_ids_;
  int next_id_ = 0;
  std::map<int, V8ContextImpl*> contexts_;
  std::vector<Scope> scopes_;
  std::map<int, CefRefPtr<CefBaseRefCounted>> attached_;
  int next_attachment_ = 1;
  int user_gestures_ = 0;
  HeapRef pending_rethrow_;
};

// Scope guard for ScriptHeap::PushScope. Lives on the C++ stack of the renderer thread.
class ScopedContext {
 public:
  ScopedContext(V8ContextImpl* context, bool entered);
  ~ScopedContext();
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
};

}  // namespace cefimpl
