/*
 * Keeps registered extensions in one process-wide list. Each extension's source is rewritten to
 * engine text at registration, so its native declarations call the dispatcher with the extension's
 * position in this list.
 */
#include "src/v8/extension_registry.h"

#include "src/v8/engine_string.h"
#include "src/v8/native_calls.h"
#include "src/v8/native_declarations.h"

namespace cefimpl {
namespace {

// Only the renderer thread touches it, so it needs no lock.
std::vector<V8Extension>& Registry() {
  static std::vector<V8Extension> extensions;
  return extensions;
}

}  // namespace

bool AddV8Extension(const CefString& name, const CefString& code, CefRefPtr<CefV8Handler> handler) {
  if (name.empty()) return false;
  for (const V8Extension& extension : Registry())
    if (extension.name == name) return false;
  // The index is the slot the extension is about to take, and the rewritten code embeds it. It
  // therefore names the right extension only while the list keeps its order.
  const int index = static_cast<int>(Registry().size());
  V8Extension extension{name, std::string(), {}, handler};
  extension.code = RewriteNativeDeclarations(Utf16ToEngine(code.c_str(), code.length()), index, kNativeDispatcher,
                                             &extension.natives);
  Registry().push_back(std::move(extension));
  return true;
}

const std::vector<V8Extension>& V8Extensions() { return Registry(); }

void ClearV8ExtensionsForTesting() { Registry().clear(); }

}  // namespace cefimpl
