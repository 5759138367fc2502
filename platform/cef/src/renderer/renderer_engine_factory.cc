/*
 * Supplies ScriptEngine as the RendererEngine, bound to the given host.
 */
#include "src/renderer/renderer_engine.h"
#include "src/v8/script_engine.h"

namespace cefimpl {

std::unique_ptr<RendererEngine> CreateRendererEngine(RendererHost& host) {
  return std::make_unique<ScriptEngine>(host);
}

}  // namespace cefimpl
