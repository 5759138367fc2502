// The minimal browser environment of a page: window, document.title, location, window.open, timers, console
// and key and mouse handlers.
#pragma once

#include "src/v8/v8_context_impl.h"

namespace cefimpl {

// Installs the environment in `context`'s global object. Gives the environment's event dispatcher
// (init object -> default prevented) and timer runner (id -> run again).
void InstallPageEnvironment(V8ContextImpl& context, HeapRef* dispatch_event, HeapRef* fire_timer);

}  // namespace cefimpl
