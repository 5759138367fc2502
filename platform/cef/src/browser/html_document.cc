/*
 * Turns fetched bytes into an HtmlDocument. DecodeText chooses a text encoding, then ParseHtml
 * scans for '<' and feeds text and tags to a Builder. The Builder flattens the page into
 * ContentRuns (linked text, breaks, selects, iframes) and collects the title, scripts and body
 * colors. The parse is a single forward pass with no tree: hidden_depth_ and in_head_ are the only
 * nesting state. Elements whose content is handled separately, such as script, title, select or
 * iframe, move the scan position past their own closing tag.
 */
#include "src/browser/html_document.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "include/internal/cef_string.h"
#include "src/common/url_util.h"

namespace cefimpl {
namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Strips whitespace as iswspace defines it, so an all-space string becomes empty.
std::wstring Trim(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::iswspace(s[a])) ++a;
  while (b > a && std::iswspace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Replaces '&name;', '&#n;' and '&#xh;' references whose ';' lies at most ten characters after the
// '&'. Unknown names, a value of zero and values above 0x10FFFF keep the '&' as literal text, and
// scanning resumes right after it.
std::wstring DecodeEntities(const std::wstring& text) {
  // Plain arrays: CEF's threads may still parse while the process's static objects are destroyed at exit.
  static const struct {
    const wchar_t* name;
    wchar_t value;
  } kNamed[] = {{L"amp", L'&'},  {L"lt", L'<'},   {L"gt", L'>'},  {L"quot", L'"'},  {L"apos", L'\''},
                {L"nbsp", 0xA0}, {L"copy", 0xA9}, {L"reg", 0xAE}, {L"middot", 0xB7}};
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t semi;
    if (text[i] != L'&' || (semi = text.find(L';', i)) == std::wstring::npos || semi - i > 10) {
      out.push_back(text[i]);
      continue;
    }
    std::wstring name = text.substr(i + 1, semi - i - 1);
    unsigned long code = 0;
    if (!name.empty() && name[0] == L'#') {
      code = (name.size() > 1 && (name[1] == L'x' || name[1] == L'X')) ? wcstoul(name.c_str() + 2, nullptr, 16)
                                                                       : wcstoul(name.c_str() + 1, nullptr, 10);
    } else {
      for (const auto& entity : kNamed)
        if (name == entity.name) code = entity.value;
    }
    if (code == 0 || code > 0x10FFFF) {
      out.push_back(text[i]);
      continue;
    }
    // Code points above 0xFFFF become a UTF-16 surrogate pair. For '&#x1F600;', subtracting leaves
    // 0xF600, which gives 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
    // Jumps to the ';', and the loop's ++i moves on to the next character.
    i = semi;
  }
  return out;
}

// One parsed start or end tag. Attribute names are lowercased and values are entity-decoded; for a
// duplicate name the first occurrence is kept, because emplace does not overwrite.
struct Tag {
  std::wstring name;  // lower case, without '/'
  bool closing = false;
  bool self_closing = false;
  std::map<std::wstring, std::wstring> attributes;
  std::wstring Attr(const wchar_t* key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::wstring() : it->second;
  }
  bool HasAttr(const wchar_t* key) const { return attributes.count(key) > 0; }
};

// Reads the tag that starts at text[pos] == '<'; returns the position after it.
size_t ReadTag(const std::wstring& text, size_t pos, Tag* tag) {
  size_t i = pos + 1;
  if (i < text.size() && text[i] == L'/') tag->closing = true, ++i;
  size_t start = i;
  while (i < text.size() && !std::iswspace(text[i]) && text[i] != L'>' && text[i] != L'/') ++i;
  tag->name = Lower(text.substr(start, i - start));
  // Any '/' between attributes sets self_closing, but a following attribute clears it. So '<br/>'
  // is self-closing and '<a / href=x>' is not.
  while (i < text.size() && text[i] != L'>') {
    while (i < text.size() && (std::iswspace(text[i]) || text[i] == L'/')) {
      if (text[i] == L'/') tag->self_closing = true;
      ++i;
    }
    if (i >= text.size() || text[i] == L'>') break;
    tag->self_closing = false;
    size_t ks = i;
    while (i < text.size() && !std::iswspace(text[i]) && text[i] != L'=' && text[i] != L'>') ++i;
    std::wstring key = Lower(text.substr(ks, i - ks)), value;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    // An attribute without '=' gets an empty value, and an unquoted value runs to whitespace or
    // '>'. An unterminated quote takes the rest of the text.
    if (i < text.size() && text[i] == L'=') {
      ++i;
      while (i < text.size() && std::iswspace(text[i])) ++i;
      if (i < text.size() && (text[i] == L'"' || text[i] == L'\'')) {
        wchar_t quote = text[i++];
        size_t vs = i;
        while (i < text.size() && text[i] != quote) ++i;
        value = text.substr(vs, i - vs);
        if (i < text.size()) ++i;
      } else {
        size_t vs = i;
        while (i < text.size() && !std::iswspace(text[i]) && text[i] != L'>') ++i;
        value = text.substr(vs, i - vs);
      }
    }
    if (!key.empty()) tag->attributes.emplace(key, DecodeEntities(value));
  }
  // Returns the position past '>', or text.size() when the tag never closes.
  return i < text.size() ? i + 1 : i;
}

// The value of `property` in an inline style, or empty.
std::wstring StyleValue(const std::wstring& style, const std::wstring& property) {
  std::wstring s = Lower(style);
  size_t pos = 0;
  while ((pos = s.find(property, pos)) != std::wstring::npos) {
    // A match counts only at the start of a declaration, so 'color' is not found inside
    // 'background-color'. For 'Color: Red ; x:y' with 'color', the result is 'red'.
    bool starts = pos == 0 || s[pos - 1] == L';' || std::iswspace(s[pos - 1]);
    size_t colon = pos + property.size();
    while (colon < s.size() && std::iswspace(s[colon])) ++colon;
    if (starts && colon < s.size() && s[colon] == L':') {
      size_t end = s.find(L';', colon);
      return Trim(s.substr(colon + 1, end == std::wstring::npos ? std::wstring::npos : end - colon - 1));
    }
    pos += property.size();
  }
  return std::wstring();
}

// Block tags force a break before them when they open and after them when they close.
bool IsBlockTag(const std::wstring& n) {
  static const wchar_t* kBlocks[] = {L"p",      L"div",  L"br",      L"h1",     L"h2",     L"h3",      L"h4",
                                     L"h5",     L"h6",   L"li",      L"ul",     L"ol",     L"tr",      L"table",
                                     L"hr",     L"form", L"section", L"header", L"footer", L"article", L"nav",
                                     L"center", L"pre",  L"body",    L"dt",     L"dd"};
  return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const wchar_t* b) { return n == b; });
}

// _wtoi reads the leading digits, so '640px' gives 640. Zero, negatives and non-numbers fall back
// to the default passed in.
int ParseDimension(const std::wstring& text, int fallback) {
  int v = _wtoi(text.c_str());
  return v > 0 ? v : fallback;
}

// Returns the 1-based line, counting the newlines before pos. It is stored as ScriptElement::line.
int LineOf(const std::wstring& text, size_t pos) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(pos), L'\n'));
}

// Receives text and tags in document order and appends to doc_. href_ and target_ hold the most
// recently opened link and are stamped onto each text run. hidden_depth_ counts the open elements
// inside a hidden one, and text is dropped until it returns to zero.
class Builder {
 public:
  Builder(HtmlDocument* doc, const std::wstring& base) : doc_(doc), base_(base) {}

  // Collapses whitespace runs to one space and turns no-break spaces into plain ones. A leading
  // space is kept when the raw text began with whitespace, so 'a<b> c</b>' reads 'a c'.
  void Text(const std::wstring& raw) {
    if (hidden_depth_ > 0 || in_head_) return;
    std::wstring text = DecodeEntities(raw), collapsed;
    for (wchar_t c : text) {
      bool space = std::iswspace(c) != 0;
      if (space) {
        if (!collapsed.empty() && collapsed.back() != L' ') collapsed.push_back(L' ');
      } else {
        collapsed.push_back(c == 0xA0 ? L' ' : c);
      }
    }
    if (!raw.empty() && std::iswspace(raw.front()) && !collapsed.empty()) collapsed.insert(collapsed.begin(), L' ');
    // Whitespace-only text contributes a single space, which AppendText may still drop.
    if (collapsed.empty() || collapsed == L" ") {
      if (!collapsed.empty()) AppendText(L" ");
      return;
    }
    AppendText(collapsed);
  }

  void Open(const Tag& tag, const std::wstring& text, size_t& pos) {
    const std::wstring& n = tag.name;
    if (n == L"head") in_head_ = true;
    if (n == L"body") {
      in_head_ = false;
      ApplyBodyColors(tag);
    }
    // The break comes before the hidden check, so even a hidden block element ends the current
    // line.
    if (IsBlockTag(n)) Break();
    // Inside a hidden element, each non-void start tag deepens the count, so the matching end tags
    // bring it back to zero. Void and self-closed tags have no end tag to balance.
    if (hidden_depth_ > 0 && !tag.self_closing && !IsVoid(n))
      ++hidden_depth_;
    else if (IsHidden(tag) && !tag.self_closing && !IsVoid(n))
      hidden_depth_ = 1;
    if (n == L"title") {
      size_t end = FindClose(text, pos, L"title");
      doc_->title = Trim(CollapseSpaces(DecodeEntities(text.substr(pos, end - pos))));
      doc_->has_title = true;
      pos = SkipClose(text, end);
    } else if (n == L"script") {
      size_t end = FindClose(text, pos, L"script");
      std::wstring type = Lower(tag.Attr(L"type"));
      // Scripts with no type, a JavaScript type or type 'module' are kept. Other types are skipped
      // without running.
      if (type.empty() || type.find(L"javascript") != std::wstring::npos || type == L"module") {
        ScriptElement script;
        // Records the line of the first content character, just after '<script ...>'.
        script.line = LineOf(text, pos);
        if (tag.HasAttr(L"src"))
          script.src = ResolveUrl(base_, tag.Attr(L"src"));
        else
          script.code = text.substr(pos, end - pos);
        // An external script whose src resolves to empty is dropped; an inline script is always
        // kept.
        if (!tag.HasAttr(L"src") || !script.src.empty()) doc_->scripts.push_back(script);
      }
      pos = SkipClose(text, end);
    } else if (n == L"style" || n == L"noscript" || n == L"template") {
      pos = SkipClose(text, FindClose(text, pos, n));
    } else if (n == L"a" && !tag.closing) {
      // A new link replaces the previous one, because nested anchors are not tracked.
      href_ = tag.HasAttr(L"href") ? ResolveUrl(base_, tag.Attr(L"href")) : std::wstring();
      target_ = tag.Attr(L"target");
    } else if (n == L"select" && hidden_depth_ == 0 && !in_head_) {
      ReadSelect(text, pos);
    } else if (n == L"iframe" && hidden_depth_ == 0 && !in_head_) {
      IframeElement frame;
      frame.src = tag.HasAttr(L"src") ? ResolveUrl(base_, tag.Attr(L"src")) : std::wstring();
      frame.name = tag.Attr(L"name");
      // When the attributes are missing or not positive, the HTML defaults of 300 by 150 apply.
      frame.width = ParseDimension(tag.Attr(L"width"), 300);
      frame.height = ParseDimension(tag.Attr(L"height"), 150);
      ContentRun run;
      // run.index points into doc_->iframes, whose order is the index FrameImpl::children follows.
      run.kind = ContentRun::kIframe, run.index = static_cast<int>(doc_->iframes.size());
      doc_->iframes.push_back(frame);
      doc_->runs.push_back(run);
      pos = SkipClose(text, FindClose(text, pos, L"iframe"));
    } else if ((n == L"img" && tag.HasAttr(L"alt")) || (n == L"input" && IsButtonInput(tag))) {
      // Alt text and button captions are shown as text. Spaces around them keep them from fusing
      // with neighbouring words.
      Text(L" " + (n == L"img" ? tag.Attr(L"alt") : tag.Attr(L"value")) + L" ");
    }
  }

  // Any closing tag decrements hidden_depth_, whether or not it matches the hidden element.
  void Close(const Tag& tag) {
    const std::wstring& n = tag.name;
    if (hidden_depth_ > 0) --hidden_depth_;
    if (n == L"head") in_head_ = false;
    if (n == L"a") href_.clear(), target_.clear();
    if (IsBlockTag(n)) Break();
  }

 private:
  static bool IsVoid(const std::wstring& n) {
    return n == L"br" || n == L"img" || n == L"input" || n == L"meta" || n == L"link" || n == L"hr";
  }
  static bool IsButtonInput(const Tag& tag) {
    std::wstring type = Lower(tag.Attr(L"type"));
    return type == L"button" || type == L"submit";
  }
  static bool IsHidden(const Tag& tag) {
    if (tag.HasAttr(L"hidden")) return true;
    std::wstring display = StyleValue(tag.Attr(L"style"), L"display");
    // Only a value that starts with 'none' hides the element, so 'none !important' also counts.
    return display.find(L"none") == 0;
  }
  static std::wstring CollapseSpaces(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
      if (std::iswspace(c)) {
        if (!out.empty() && out.back() != L' ') out.push_back(L' ');
      } else {
        out.push_back(c);
      }
    }
    return out;
  }
  // Searches case-insensitively for '</name' from pos. When none is found it returns text.size(),
  // so the rest of the document is consumed.
  static size_t FindClose(const std::wstring& text, size_t pos, const std::wstring& name) {
    std::wstring lower = Lower(text);
    size_t end = lower.find(L"</" + name, pos);
    return end == std::wstring::npos ? text.size() : end;
  }
  static size_t SkipClose(const std::wstring& text, size_t close_start) {
    size_t gt = text.find(L'>', close_start);
    return gt == std::wstring::npos ? text.size() : gt + 1;
  }

  // Inline style wins over the legacy attributes. Background tries background-color, then the
  // background shorthand, then bgcolor; text color tries color, then text. A color that does not
  // parse leaves the current value unchanged.
  void ApplyBodyColors(const Tag& tag) {
    COLORREF c;
    std::wstring style = tag.Attr(L"style");
    std::wstring bg = StyleValue(style, L"background-color");
    if (bg.empty()) bg = StyleValue(style, L"background");
    if (ParseColor(bg, &c) || ParseColor(tag.Attr(L"bgcolor"), &c)) doc_->background = c;
    if (ParseColor(StyleValue(style, L"color"), &c) || ParseColor(tag.Attr(L"text"), &c)) doc_->text_color = c;
  }

  // Collects each option's text up to the next tag. The last option marked 'selected' wins, and if
  // none is marked the struct's default stays. The whole select becomes one run.
  void ReadSelect(const std::wstring& text, size_t& pos) {
    size_t end = FindClose(text, pos, L"select");
    SelectElement select;
    size_t i = pos;
    while ((i = text.find(L'<', i)) != std::wstring::npos && i < end) {
      Tag option;
      size_t after = ReadTag(text, i, &option);
      if (option.name == L"option" && !option.closing) {
        size_t next = text.find(L'<', after);
        if (next == std::wstring::npos || next > end) next = end;
        if (option.HasAttr(L"selected")) select.selected = static_cast<int>(select.options.size());
        select.options.push_back(Trim(CollapseSpaces(DecodeEntities(text.substr(after, next - after)))));
      }
      i = after;
    }
    ContentRun run;
    run.kind = ContentRun::kSelect, run.index = static_cast<int>(doc_->selects.size());
    doc_->selects.push_back(select);
    doc_->runs.push_back(run);
    pos = SkipClose(text, end);
  }

  // Text with the same link as the last text run extends that run without doubling a space;
  // otherwise a new run starts. A lone space is never placed at the start or right after a break.
  void AppendText(const std::wstring& text) {
    if (!doc_->runs.empty()) {
      ContentRun& last = doc_->runs.back();
      if (last.kind == ContentRun::kText && last.href == href_ && last.target == target_) {
        if (!(text == L" " && !last.text.empty() && last.text.back() == L' ')) last.text += text;
        return;
      }
    }
    if (text == L" " && (doc_->runs.empty() || doc_->runs.back().kind == ContentRun::kBreak)) return;
    ContentRun run;
    run.text = text, run.href = href_, run.target = target_;
    doc_->runs.push_back(run);
  }

  // A break is added only after a run that isn't already one, so consecutive block tags yield a
  // single break.
  void Break() {
    if (!doc_->runs.empty() && doc_->runs.back().kind != ContentRun::kBreak) {
      ContentRun run;
      run.kind = ContentRun::kBreak;
      doc_->runs.push_back(run);
    }
  }

  HtmlDocument* doc_;
  std::wstring base_;
  std::wstring href_, target_;
  int hidden_depth_ = 0;
  bool in_head_ = false;
};

// Calls MultiByteToWideChar twice: once for the length and once to convert into a buffer of
// exactly that size.
std::wstring FromCodePage(const std::string& bytes, UINT code_page) {
  if (bytes.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
  return out;
}

}  // namespace

// Accepts the named colors, '#rgb', '#rrggbb' and '#rrggbbaa' (alpha ignored), and rgb() or rgba()
// with integer parts clamped to 0-255. Outside the rgb forms, text after the first space is
// dropped, so 'red !important' parses as red. On false, *color is not written.
bool ParseColor(const std::wstring& input, COLORREF* color) {
  std::wstring t = Lower(Trim(input));
  size_t space = t.find(L' ');
  if (t.compare(0, 4, L"rgb(") != 0 && t.compare(0, 5, L"rgba(") != 0 && space != std::wstring::npos) t.erase(space);
  static const struct {
    const wchar_t* name;
    COLORREF value;
  } kNames[] = {{L"white", RGB(255, 255, 255)}, {L"black", RGB(0, 0, 0)},      {L"red", RGB(255, 0, 0)},
                {L"green", RGB(0, 128, 0)},     {L"blue", RGB(0, 0, 255)},     {L"yellow", RGB(255, 255, 0)},
                {L"gray", RGB(128, 128, 128)},  {L"grey", RGB(128, 128, 128)}, {L"silver", RGB(192, 192, 192)},
                {L"navy", RGB(0, 0, 128)},      {L"orange", RGB(255, 165, 0)}, {L"purple", RGB(128, 0, 128)},
                {L"lime", RGB(0, 255, 0)},      {L"aqua", RGB(0, 255, 255)},   {L"fuchsia", RGB(255, 0, 255)},
                {L"maroon", RGB(128, 0, 0)},    {L"olive", RGB(128, 128, 0)},  {L"teal", RGB(0, 128, 128)}};
  for (const auto& named : kNames) {
    if (t == named.name) {
      *color = named.value;
      return true;
    }
  }
  if (!t.empty() && t[0] == L'#') {
    std::wstring hex = t.substr(1);
    if (!std::all_of(hex.begin(), hex.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; })) return false;
    // For example, '#f80' expands to 'ff8800', which gives RGB(255, 136, 0).
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6 && hex.size() != 8) return false;
    unsigned long v = wcstoul(hex.substr(0, 6).c_str(), nullptr, 16);
    *color = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
  }
  if (t.compare(0, 4, L"rgb(") == 0 || t.compare(0, 5, L"rgba(") == 0) {
    int r = 0, g = 0, b = 0;
    // All three components must read as integers. 'rgb(10%,0,0)' fails because scanning stops at
    // the '%'.
    if (swscanf(t.c_str() + t.find(L'(') + 1, L"%d , %d , %d", &r, &g, &b) != 3) return false;
    *color = RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    return true;
  }
  return false;
}

// Decides the encoding in this order: a UTF-8 byte order mark, a UTF-16LE one (bytes reinterpreted
// as 16-bit wchar_t), the given charset, then a 'charset=' in the first 1024 bytes. GBK-family
// names decode through code page 936, and everything else is treated as UTF-8.
std::wstring DecodeText(const std::string& bytes, const std::wstring& charset_hint) {
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    return CefString(bytes.substr(3)).ToWString();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  std::wstring hint = Lower(charset_hint);
  if (hint.empty()) {
    // a <meta charset> in the first kilobyte
    std::string head = bytes.substr(0, 1024);
    std::transform(head.begin(), head.end(), head.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    size_t at = head.find("charset=");
    if (at != std::string::npos) {
      size_t s = at + 8;
      while (s < head.size() && (head[s] == '"' || head[s] == '\'')) ++s;
      size_t e = s;
      while (e < head.size() && (isalnum(static_cast<unsigned char>(head[e])) || head[e] == '-' || head[e] == '_')) ++e;
      hint = CefString(head.substr(s, e - s)).ToWString();
    }
  }
  if (hint == L"gbk" || hint == L"gb2312" || hint == L"gb18030") return FromCodePage(bytes, 936);
  return CefString(bytes).ToWString();
}

// The charset parameter of mime_type, if present, steers decoding, and text/plain becomes one
// untouched run. Otherwise the loop alternates: text up to the next '<' goes to Builder::Text,
// then a comment, declaration, stray '<' or tag is consumed.
HtmlDocument ParseHtml(const std::string& bytes, const std::wstring& base_url, const std::wstring& mime_type) {
  HtmlDocument doc;
  std::wstring charset;
  size_t cs = Lower(mime_type).find(L"charset=");
  if (cs != std::wstring::npos) charset = Trim(mime_type.substr(cs + 8));
  std::wstring text = DecodeText(bytes, charset);
  if (mime_type.find(L"text/plain") == 0) {
    ContentRun run;
    run.text = text;
    doc.runs.push_back(run);
    return doc;
  }
  Builder builder(&doc, base_url);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lt = text.find(L'<', pos);
    if (lt == std::wstring::npos) lt = text.size();
    if (lt > pos) builder.Text(text.substr(pos, lt - pos));
    if (lt >= text.size()) break;
    if (text.compare(lt, 4, L"<!--") == 0) {
      size_t end = text.find(L"-->", lt + 4);
      // An unterminated comment swallows the rest of the document.
      pos = end == std::wstring::npos ? text.size() : end + 3;
      continue;
    }
    // Doctypes and processing instructions are skipped up to the next '>'.
    if (lt + 1 < text.size() && (text[lt + 1] == L'!' || text[lt + 1] == L'?')) {
      size_t end = text.find(L'>', lt);
      pos = end == std::wstring::npos ? text.size() : end + 1;
      continue;
    }
    // A '<' that is not followed by a letter or '/' is literal text, as in 'a < b'.
    if (lt + 1 >= text.size() || !(std::iswalpha(text[lt + 1]) || text[lt + 1] == L'/')) {
      builder.Text(L"<");
      pos = lt + 1;
      continue;
    }
    Tag tag;
    pos = ReadTag(text, lt, &tag);
    if (tag.closing)
      builder.Close(tag);
    else
      builder.Open(tag, text, pos);
  }
  return doc;
}

}  // namespace cefimpl
