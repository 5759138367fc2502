// URL handling of the stand-in: canonical form, resolution of relative references, file paths.
#pragma once

#include <string>

namespace cefimpl {

struct Url {
  std::wstring scheme;  // lower case, without ':'
  std::wstring host;    // lower case
  int port = -1;        // -1: the scheme's default
  std::wstring path;    // starts with '/' for hierarchical URLs
  std::wstring query;   // without '?', empty when absent
  std::wstring fragment;
  bool has_query = false;
  bool has_fragment = false;
  bool hierarchical = true;  // false for about:, data:, javascript: and the like
  std::wstring opaque;       // the rest of a non-hierarchical URL
};

// Parses an absolute URL; a plain Windows path ("C:\dir\x.html", "\\server\share\x") becomes a file URL.
bool ParseUrl(const std::wstring& text, Url* url);
std::wstring SerializeUrl(const Url& url);
// The canonical text of `text`, or empty when it is no valid URL.
std::wstring CanonicalUrl(const std::wstring& text);
// Resolves a reference (as found in href= and src=, or given to location.href) against a base URL.
std::wstring ResolveUrl(const std::wstring& base, const std::wstring& reference);
// The Windows path of a file URL ("file:///C:/x%20y.html" -> "C:\x y.html").
std::wstring FileUrlToPath(const Url& url);
std::wstring PercentDecode(const std::wstring& text);

}  // namespace cefimpl
