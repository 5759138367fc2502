// A page as far as the stand-in needs it: title, colours, visible text in reading order, links, selects,
// iframes and scripts. There is no layout engine and no DOM; see page_layout.h for the picture.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace cefimpl {

struct ScriptElement {
  std::wstring src;   // resolved URL of an external script, empty for an inline one
  std::wstring code;  // inline text (external code is fetched later)
  int line = 1;       // line of the script's first character in the document
};

struct IframeElement {
  std::wstring src;  // resolved URL; empty gives an empty frame
  std::wstring name;
  int width = 300;
  int height = 150;
};

struct SelectElement {
  std::vector<std::wstring> options;
  int selected = 0;
};

// One piece of the page's content in reading order.
struct ContentRun {
  enum Kind { kText, kBreak, kSelect, kIframe };
  Kind kind = kText;
  std::wstring text;
  std::wstring href;    // resolved link target for text inside <a href>
  std::wstring target;  // the link's target attribute
  int index = -1;       // into selects or iframes
};

struct HtmlDocument {
  std::wstring title;
  bool has_title = false;
  COLORREF background = RGB(255, 255, 255);
  COLORREF text_color = RGB(0, 0, 0);
  std::vector<ContentRun> runs;
  std::vector<SelectElement> selects;
  std::vector<IframeElement> iframes;
  std::vector<ScriptElement> scripts;
};

// Decodes `bytes` (UTF-8 unless a byte-order mark or a GBK-family charset says otherwise) and parses them;
// references in the document are resolved against `base_url`.
HtmlDocument ParseHtml(const std::string& bytes, const std::wstring& base_url, const std::wstring& mime_type);
// Text as a browser decodes it.
std::wstring DecodeText(const std::string& bytes, const std::wstring& charset_hint);
// A CSS or HTML colour ("#rgb", "#rrggbb", "rgb(r,g,b)", a few names); false when it is none.
bool ParseColor(const std::wstring& text, COLORREF* color);

}  // namespace cefimpl
