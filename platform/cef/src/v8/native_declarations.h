// The extension syntax `native function NAME();`, which the engine does not know, turned into plain script.
#pragma once

#include <set>
#include <string>

namespace cefimpl {

// Replaces every `native function NAME();` outside strings, comments and regular expressions by a script function
// of the same name (hoisted like the declaration it replaces) that calls `dispatcher(extension, "NAME", this,
// arguments)`. Line breaks inside a declaration are kept, so error lines still match the original text. Adds the
// declared names to `names`.
std::string RewriteNativeDeclarations(const std::string& code, int extension, const char* dispatcher,
                                      std::set<std::string>* names);

}  // namespace cefimpl
