/*
 * Owns the renderer's single Duktape heap in g_heap, which Get returns only on the thread that
 * called Start. Engine values kept by native code are stored under numeric ids in a hidden table
 * in the heap stash. HeapRef pairs such an id with the heap's generation, so a handle from an
 * earlier heap reads as dead instead of indexing the new one. The heap also records live contexts
 * by serial, a stack of entered and running scopes, native objects attached by id, and a
 * user-gesture counter. An invalidated context that is still on the scope stack frees its engine
 * state only when PopScope sees it leave.
 */
#include "src/v8/script_heap.h"

#include <windows.h>

#include <algorithm>

#include "src/v8/engine_log.h"
#include "src/v8/v8_context_impl.h"

namespace cefimpl {
namespace {

ScriptHeap* g_heap = nullptr;
DWORD g_renderer_thread = 0;
// Incremented once for each heap created, so every heap has a distinct generation.
uint64_t g_generation = 0;
// Serials stay unique across restarts of the heap, so a timer task of an earlier heap finds no context.
int g_next_context_serial = 1;

// A hidden symbol in the heap stash, both of which page script cannot reach.
const char kRefTable[] = DUK_HIDDEN_SYMBOL("refs");

void OnFatal(void*, const char* message) { EngineFatal(message ? message : "script engine failure"); }

// Leaves only the ref table on top: the stash under it is removed.
void PushRefTable(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kRefTable);
  duk_remove(ctx, -2);
}

}  // namespace

HeapRef::HeapRef(duk_context* ctx, duk_idx_t index) {
  ScriptHeap* heap = ScriptHeap::Get();
  // Without a heap on this thread the handle stays empty, with id -1.
  if (!heap) return;
  generation_ = heap->generation();
  id_ = heap->Retain(ctx, index);
}

HeapRef::~HeapRef() { Reset(); }

// The moved-from handle is emptied so that only one handle releases the id.
HeapRef::HeapRef(HeapRef&& other) noexcept : generation_(other.generation_), id_(other.id_) { other.id_ = -1; }

HeapRef& HeapRef::operator=(HeapRef&& other) noexcept {
  if (this != &other) {
    Reset();
    generation_ = other.generation_;
    id_ = other.id_;
    other.id_ = -1;
  }
  return *this;
}

bool HeapRef::alive() const {
  const ScriptHeap* heap = ScriptHeap::Get();
  // After the heap is stopped and restarted, the generation differs and the handle reports dead
  // instead of touching an id of the new heap.
  return id_ >= 0 && heap && heap->generation() == generation_;
}

void HeapRef::Push(duk_context* ctx) const {
  if (alive())
    ScriptHeap::Get()->PushRetained(ctx, id_);
  else
    duk_push_undefined(ctx);
}

void HeapRef::Reset() {
  // Releasing only when alive keeps a stale handle from freeing an id the new heap may have handed
  // out again.
  if (alive()) ScriptHeap::Get()->Release(id_);
  id_ = -1;
}

bool ScriptHeap::Start() {
  // A second Start while one runs leaves the first heap in place.
  if (g_heap) return false;
  g_renderer_thread = GetCurrentThreadId();
  g_heap = new ScriptHeap();
  return true;
}

void ScriptHeap::Stop() {
  ScriptHeap* heap = Get();
  if (!heap) return;
  // Contexts() returns a copy, because each Invalidate removes its own entry from contexts_.
  for (V8ContextImpl* context : heap->Contexts()) context->Invalidate();
  // Scopes and the pending rethrow are dropped while Get still returns this heap, so the rethrow's
  // Release still reaches the ref table.
  heap->scopes_.clear();
  heap->pending_rethrow_.Reset();
  delete heap;
  g_heap = nullptr;
  g_renderer_thread = 0;
}

// Off the renderer thread this is null, so callers that check it do nothing there.
ScriptHeap* ScriptHeap::Get() { return g_heap && GetCurrentThreadId() == g_renderer_thread ? g_heap : nullptr; }

// The ref table is created before any handle can be retained.
ScriptHeap::ScriptHeap() : generation_(++g_generation) {
  heap_ = duk_create_heap(nullptr, nullptr, nullptr, nullptr, OnFatal);
  if (!heap_) EngineFatal("cannot create the script heap");
  duk_push_heap_stash(heap_);
  duk_push_object(heap_);
  duk_put_prop_string(heap_, -2, kRefTable);
  duk_pop(heap_);
}

ScriptHeap::~ScriptHeap() {
  // Finalizers of native-made objects run inside the destroy and still find their attachments.
  duk_destroy_heap(heap_);
  attached_.clear();
}

int ScriptHeap::Retain(duk_context* ctx, duk_idx_t index) {
  int id;
  // Freed ids are reused last-in first-out; for example, after releasing 4 and then 7, the next
  // two Retains return 7 and then 4.
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
  } else {
    id = next_id_++;
  }
  // Normalized first, because PushRefTable shifts negative indices.
  index = duk_normalize_index(ctx, index);
  PushRefTable(ctx);
  duk_dup(ctx, index);
  // Storing the value at index id keeps it reachable from the stash, so the engine does not
  // collect it.
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
  duk_pop(ctx);
  return id;
}

void ScriptHeap::PushRetained(duk_context* ctx, int id) {
  PushRefTable(ctx);
  duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
  // An id with no entry pushes undefined.
  duk_remove(ctx, -2);
}

void ScriptHeap::Release(int id) {
  // Uses the heap's main context: the stash is heap-wide, so every thread reaches the same table.
  PushRefTable(heap_);
  duk_del_prop_index(heap_, -1, static_cast<duk_uarridx_t>(id));
  duk_pop(heap_);
  free_ids_.push_back(id);
}

int ScriptHeap::AddContext(V8ContextImpl* context) {
  // Serials come from the global counter and are never reused.
  const int serial = g_next_context_serial++;
  contexts_[serial] = context;
  return serial;
}

void ScriptHeap::RemoveContext(int serial) { contexts_.erase(serial); }

V8ContextImpl* ScriptHeap::FindContext(int serial) const {
  const auto it = contexts_.find(serial);
  return it == contexts_.end() ? nullptr : it->second;
}

std::vector<V8ContextImpl*> ScriptHeap::Contexts() const {
  std::vector<V8ContextImpl*> all;
  for (const auto& entry : contexts_) all.push_back(entry.second);
  return all;
}

void ScriptHeap::PushScope(V8ContextImpl* context, bool entered) { scopes_.push_back({context, entered}); }

void ScriptHeap::PopScope() {
  if (scopes_.empty()) return;
  // The reference keeps the context alive through the pop and OnLeftStack, even if the scope held
  // the last one.
  const CefRefPtr<CefV8Context> left = scopes_.back().context;
  scopes_.pop_back();
  auto* context = static_cast<V8ContextImpl*>(left.get());
  // Only when no lower scope still names it: a context entered twice leaves the stack only when
  // its last scope pops.
  if (!IsOnStack(context)) context->OnLeftStack();
}

bool ScriptHeap::PopEntered(V8ContextImpl* context) {
  // Only an entered top scope matches, so an Exit cannot pop a native call's running scope or
  // anything above it.
  if (scopes_.empty() || scopes_.back().context.get() != context || !scopes_.back().entered) return false;
  PopScope();
  return true;
}

bool ScriptHeap::IsOnStack(const V8ContextImpl* context) const {
  return std::any_of(scopes_.begin(), scopes_.end(), [context](const Scope& s) { return s.context.get() == context; });
}

bool ScriptHeap::InNativeCall() const {
  return std::any_of(scopes_.begin(), scopes_.end(), [](const Scope& s) { return !s.entered; });
}

V8ContextImpl* ScriptHeap::CurrentContext() const {
  return scopes_.empty() ? nullptr : static_cast<V8ContextImpl*>(scopes_.back().context.get());
}

V8ContextImpl* ScriptHeap::EnteredContext() const {
  // Searches from the top and skips the running scopes of native calls.
  const auto it = std::find_if(scopes_.rbegin(), scopes_.rend(), [](const Scope& s) { return s.entered; });
  return it == scopes_.rend() ? nullptr : static_cast<V8ContextImpl*>(it->context.get());
}

int ScriptHeap::Attach(CefRefPtr<CefBaseRefCounted> object) {
  // Ids start at 1 and are never reused within one heap.
  const int id = next_attachment_++;
  attached_[id] = object;
  return id;
}

CefRefPtr<CefBaseRefCounted> ScriptHeap::Attached(int id) const {
  const auto it = attached_.find(id);
  return it == attached_.end() ? nullptr : it->second;
}

void ScriptHeap::Detach(int id) { attached_.erase(id); }

bool ScriptHeap::TakePendingRethrow(duk_context* ctx) {
  // The value is pushed onto ctx's stack before its table entry is released.
  if (!pending_rethrow_.alive()) return false;
  pending_rethrow_.Push(ctx);
  pending_rethrow_.Reset();
  return true;
}

// Precondition: a heap runs on this thread, since Get is used here without a check.
ScopedContext::ScopedContext(V8ContextImpl* context, bool entered) { ScriptHeap::Get()->PushScope(context, entered); }

ScopedContext::~ScopedContext() {
  // The heap may have stopped during the scope; Stop has then already cleared the stack.
  if (ScriptHeap* heap = ScriptHeap::Get()) heap->PopScope();
}

}  // namespace cefimpl
