/*
 * Turns a snapshot of the frame tree into positioned boxes and paints them into 32-bit top-down
 * pixel buffers, using GDI on memory DCs both to measure text and to draw. PagePicture::Layout
 * runs FrameLayouter over the frames, wrapping text, selects and iframes into lines and recursing
 * into each iframe with its box width. The documents are held in documents_ because the layout
 * points into them. Render and HitTest walk that same layout, offsetting each iframe's content
 * past its 2-pixel sunken edge, so a point maps to the box painted under it. Coordinates are
 * device pixels, fonts are sized by scale times zoom, and RenderSelectPopup draws a select's open
 * list on its own.
 */
#include "src/browser/page_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace cefimpl {
namespace {

constexpr int kBaseFontPx = 16;
constexpr int kMarginPx = 8;
constexpr COLORREF kLinkColor = RGB(0, 0, 238);

// A negative height asks for the character height rather than the cell height; 16 pixels at scale
// 1.5 and zoom 1 give 24.
HFONT MakeFont(float scale, double zoom, bool underline) {
  int height = std::max(1, static_cast<int>(std::lround(kBaseFontPx * scale * zoom)));
  return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Microsoft YaHei");
}

// Characters after which a line may break: spaces, and any CJK character.
bool IsBreakable(wchar_t c) { return c == L' ' || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

// Punctuation that closes what stands before it, and so never starts a line.
bool IsClosingPunctuation(wchar_t c) {
  static const wchar_t kClosing[] =
      L"\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301E\u201D\u2019"
      L"\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF64\u2026"
      L".,;:!?)]}";
  // The 0 check matters because wcschr also finds the terminating null, which would otherwise
  // count as closing punctuation.
  return c != 0 && std::wcschr(kClosing, c) != nullptr;
}

// Whether a line may break between `before` and `after`.
bool CanBreakBetween(wchar_t before, wchar_t after) { return IsBreakable(before) && !IsClosingPunctuation(after); }

// Lays out one frame's runs into boxes, recursing into iframes.
class FrameLayouter {
 public:
  FrameLayouter(HDC dc, float scale, double zoom) : dc_(dc), scale_(scale), zoom_(zoom) {}

  std::unique_ptr<FrameLayout> Lay(const FrameSnapshot& frame, int width,
                                   std::vector<std::shared_ptr<const HtmlDocument>>* keep) {
    // A frame without a document yields an empty layout holding only its id.
    auto out = std::make_unique<FrameLayout>();
    out->frame_id = frame.frame_id;
    out->document = frame.document.get();
    if (!frame.document) return out;
    // keep collects every document laid out, root and iframes alike, so the caller can keep alive
    // what the boxes' document pointers refer to.
    keep->push_back(frame.document);
    const HtmlDocument& doc = *frame.document;
    // At scale 2 and width 800 the margin is 16 and lines end at 784; a width too small still
    // leaves the right edge one pixel past the margin.
    int margin = static_cast<int>(kMarginPx * scale_);
    int right = std::max(margin + 1, width - margin);
    TEXTMETRICW tm;
    // This font is used for every measurement in the frame and restored at the end.
    HGDIOBJ old = SelectObject(dc_, font_ = MakeFont(scale_, zoom_, false));
    GetTextMetricsW(dc_, &tm);
    int line_height = tm.tmHeight + tm.tmExternalLeading;
    int x = margin, y = margin, row_height = line_height;
    // new_line drops below the tallest item on the current row, then resets the row height, so a
    // select or iframe pushes the next line down.
    auto new_line = [&] {
      x = margin;
      y += row_height;
      row_height = line_height;
    };
    // One child slot per iframe, indexed by run.index; a slot stays empty where the snapshot has
    // no child.
    out->children.resize(doc.iframes.size());
    for (const ContentRun& run : doc.runs) {
      switch (run.kind) {
        case ContentRun::kBreak:
          // A break at the start of a line does nothing, so a run of breaks never leaves blank
          // lines.
          if (x > margin) new_line();
          break;
        case ContentRun::kText:
          LayText(run, margin, right, line_height, x, y, row_height, out.get(), new_line);
          break;
        case ContentRun::kSelect: {
          const SelectElement& select = doc.selects[static_cast<size_t>(run.index)];
          int w = 0;
          for (const auto& o : select.options) w = std::max(w, TextWidth(o));
          // The select is its widest option plus 30 scaled pixels for the arrow; it wraps only
          // when it overflows a line that is not empty, so one wider than the frame sits alone on
          // an overflowing line.
          w += static_cast<int>(30 * scale_);
          int h = line_height + static_cast<int>(4 * scale_);
          if (x + w > right && x > margin) new_line();
          LayoutBox box;
          box.kind = LayoutBox::kSelect, box.index = run.index;
          box.rect = RECT{x, y, x + w, y + h};
          // The closed select shows the text of its selected option.
          box.text = select.options.empty() ? std::wstring() : select.options[static_cast<size_t>(select.selected)];
          out->boxes.push_back(box);
          x += w + static_cast<int>(4 * scale_);
          row_height = std::max(row_height, h + static_cast<int>(2 * scale_));
          break;
        }
        case ContentRun::kIframe: {
          const IframeElement& element = doc.iframes[static_cast<size_t>(run.index)];
          // Iframe size in device pixels: the default 300 by 150 at scale 1.5 and zoom 1 gives 450
          // by 225.
          int w = static_cast<int>(element.width * scale_ * zoom_),
              h = static_cast<int>(element.height * scale_ * zoom_);
          if (x + w > right && x > margin) new_line();
          LayoutBox box;
          box.kind = LayoutBox::kIframe, box.index = run.index;
          box.rect = RECT{x, y, x + w, y + h};
          out->boxes.push_back(box);
          size_t i = static_cast<size_t>(run.index);
          if (i < frame.children.size() && frame.children[i]) {
            FrameLayouter inner(dc_, scale_, zoom_);
            // The child is laid out 4 pixels narrower, leaving the 2-pixel sunken edge on each
            // side that PaintFrame and HitFrame offset by.
            out->children[i] = inner.Lay(*frame.children[i], w - 4, keep);
          }
          x += w + static_cast<int>(4 * scale_);
          row_height = std::max(row_height, h + static_cast<int>(4 * scale_));
          break;
        }
      }
    }
    SelectObject(dc_, old);
    DeleteObject(font_);
    return out;
  }

 private:
  int TextWidth(const std::wstring& text) {
    SIZE size{};
    // Measures with the font currently selected into the DC.
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

  template <typename NewLine>
  void LayText(const ContentRun& run, int margin, int right, int line_height, int& x, int& y, int& row_height,
               FrameLayout* out, NewLine new_line) {
    const std::wstring& text = run.text;
    size_t i = 0;
    while (i < text.size()) {
      if (x == margin && text[i] == L' ') {  // no leading space on a line
        ++i;
        continue;
      }
      // the longest piece that fits, broken after a breakable character
      size_t end = i, fit = i;
      // Grows the candidate one break opportunity at a time, measuring from i each time; for "ab
      // cd" with room only for "ab ", the scan stops after the space and "cd" goes to the next
      // line.
      while (end < text.size()) {
        size_t next = end + 1;
        while (next < text.size() && !CanBreakBetween(text[next - 1], text[next])) ++next;
        if (x + TextWidth(text.substr(i, next - i)) > right) break;
        fit = end = next;
      }
      // Nothing fits: a line with content wraps and the same text is retried on the new line.
      if (fit == i) {
        if (x > margin) {
          new_line();
          continue;
        }
        // a single piece wider than the line: take characters until it fills the line
        fit = i + 1;
        while (fit < text.size() && x + TextWidth(text.substr(i, fit + 1 - i)) <= right) ++fit;
      }
      // Each piece becomes one box carrying the run's link target, so a link wrapped across lines
      // stays a link on every line.
      std::wstring piece = text.substr(i, fit - i);
      LayoutBox box;
      box.kind = LayoutBox::kText, box.text = piece, box.href = run.href, box.target = run.target;
      int w = TextWidth(piece);
      box.rect = RECT{x, y, x + w, y + line_height};
      out->boxes.push_back(box);
      x += w;
      i = fit;
      // Text left over goes to a new line; otherwise x stays at the piece's end so the next run
      // continues on this line.
      if (i < text.size()) new_line();
    }
    (void)row_height;
  }

  HDC dc_;
  float scale_;
  double zoom_;
  HFONT font_ = nullptr;
};

void PaintFrame(HDC dc, const FrameLayout& frame, POINT origin, RECT clip, float scale, double zoom) {
  // A frame without a document paints nothing, leaving what its parent drew.
  if (!frame.document) return;
  const HtmlDocument& doc = *frame.document;
  // Everything is clipped to clip, which for an iframe is its inner rect already cut to the
  // parent's, so nested content never paints outside any ancestor.
  HRGN region = CreateRectRgnIndirect(&clip);
  SelectClipRgn(dc, region);
  HBRUSH background = CreateSolidBrush(doc.background);
  FillRect(dc, &clip, background);
  DeleteObject(background);
  HFONT plain = MakeFont(scale, zoom, false), underlined = MakeFont(scale, zoom, true);
  SetBkMode(dc, TRANSPARENT);
  for (const LayoutBox& box : frame.boxes) {
    RECT r = box.rect;
    OffsetRect(&r, origin.x, origin.y);
    if (box.kind == LayoutBox::kText) {
      // Any box with an href is drawn blue and underlined; others use the document's text colour.
      SelectObject(dc, box.href.empty() ? plain : underlined);
      SetTextColor(dc, box.href.empty() ? doc.text_color : kLinkColor);
      TextOutW(dc, r.left, r.top, box.text.c_str(), static_cast<int>(box.text.size()));
    } else if (box.kind == LayoutBox::kSelect) {
      SelectObject(dc, plain);
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      FillRect(dc, &r, white);
      DeleteObject(white);
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      SetTextColor(dc, RGB(0, 0, 0));
      RECT text = r;
      InflateRect(&text, -static_cast<int>(3 * scale), -static_cast<int>(2 * scale));
      DrawTextW(dc, box.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      // the drop-down arrow, drawn: the default font may have no glyph for it
      int size = std::max(3, static_cast<int>(4 * scale)), cx = r.right - 3 * size, cy = (r.top + r.bottom) / 2;
      POINT arrow[3] = {{cx - size, cy - size / 2}, {cx + size, cy - size / 2}, {cx, cy + size / 2}};
      HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
      HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, arrow, 3);
      SelectObject(dc, old_pen);
      SelectObject(dc, old_brush);
    } else {
      // The sunken edge takes 2 pixels on each side, which is why the content is shrunk and offset
      // by 2.
      DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
      RECT inner = r;
      InflateRect(&inner, -2, -2);
      IntersectRect(&inner, &inner, &clip);
      size_t i = static_cast<size_t>(box.index);
      if (i < frame.children.size() && frame.children[i] && frame.children[i]->document) {
        PaintFrame(dc, *frame.children[i], POINT{r.left + 2, r.top + 2}, inner, scale, zoom);
        // The child's PaintFrame ends by clearing the clip, so this frame's region is selected
        // again before the next box.
        SelectClipRgn(dc, region);
      } else {
        // An iframe without a laid-out child or document shows white.
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &inner, white);
        DeleteObject(white);
      }
    }
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(region);
  DeleteObject(plain);
  DeleteObject(underlined);
}

bool HitFrame(const FrameLayout& frame, POINT p, POINT origin, HitResult* out) {
  // Frame and point are set before the search, so a point that hits no box still reports the
  // innermost frame reached and the point in its coordinates, with box null.
  out->frame_id = frame.frame_id;
  out->frame_point = POINT{p.x - origin.x, p.y - origin.y};
  out->box = nullptr;
  for (const LayoutBox& box : frame.boxes) {
    RECT r = box.rect;
    OffsetRect(&r, origin.x, origin.y);
    if (!PtInRect(&r, p)) continue;
    // The first box in layout order that contains the point wins; an iframe box with a laid-out
    // child hands the search to it, offset past its 2-pixel edge as in PaintFrame.
    size_t i = static_cast<size_t>(box.index);
    if (box.kind == LayoutBox::kIframe && i < frame.children.size() && frame.children[i])
      return HitFrame(*frame.children[i], p, POINT{r.left + 2, r.top + 2}, out);
    out->box = &box;
    out->box_rect_in_view = r;
    return true;
  }
  return false;
}

// A memory DC with a top-down 32-bit DIB of the given size.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  Canvas(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the first row of the buffer is the top; at 32
    // bits rows need no padding, so the buffer is exactly width times height times 4 bytes, in
    // blue, green, red, alpha order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // GDI leaves alpha undefined: every pixel of a page is opaque.
  std::vector<uint8_t> Take(int width, int height) {
    // GdiFlush makes sure batched drawing has reached the bits before they are copied.
    GdiFlush();
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    // If the DIB could not be made, bits is null and the output stays zeroed apart from alpha.
    if (bits) std::memcpy(out.data(), bits, out.size());
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 0xFF;
    return out;
  }
};

}  // namespace

void PagePicture::Layout(const FrameSnapshot& root, int width, float scale, double zoom) {
  scale_ = scale, zoom_ = zoom;
  std::vector<std::shared_ptr<const HtmlDocument>> keep;
  // This DC is only for measuring text; nothing is drawn on it.
  HDC dc = CreateCompatibleDC(nullptr);
  FrameLayouter layouter(dc, scale, zoom);
  root_ = layouter.Lay(root, width, &keep);
  DeleteDC(dc);
  // documents_ is replaced only after the new layout holds its own references.
  documents_ = std::move(keep);
}

void PagePicture::Paint(HDC dc, int width, int height) const {
  RECT all{0, 0, width, height};
  const HtmlDocument* doc = root_ ? root_->document : nullptr;
  // The whole area takes the root's background, white without a layout, so space below the content
  // matches the page.
  HBRUSH background = CreateSolidBrush(doc ? doc->background : RGB(255, 255, 255));
  FillRect(dc, &all, background);
  DeleteObject(background);
  if (root_) PaintFrame(dc, *root_, POINT{0, 0}, all, scale_, zoom_);
}

std::vector<uint8_t> PagePicture::Render(int width, int height) const {
  Canvas canvas(width, height);
  Paint(canvas.dc, width, height);
  return canvas.Take(width, height);
}

HitResult PagePicture::HitTest(int x, int y) const {
  HitResult result;
  if (root_) HitFrame(*root_, POINT{x, y}, POINT{0, 0}, &result);
  return result;
}

int PagePicture::PopupRowHeight(float scale, double zoom) {
  // A 16-pixel font plus 6, scaled; at scale 1.25 and zoom 1 this is lround(27.5) = 28.
  return static_cast<int>(std::lround((kBaseFontPx + 6) * scale * zoom));
}

std::vector<uint8_t> PagePicture::RenderSelectPopup(const SelectElement& select, int width, int height, float scale,
                                                    double zoom, int hovered) {
  Canvas canvas(width, height);
  RECT all{0, 0, width, height};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = MakeFont(scale, zoom, false);
  HGDIOBJ old = SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  int row = PopupRowHeight(scale, zoom);
  for (size_t i = 0; i < select.options.size(); ++i) {
    RECT r{0, static_cast<int>(i) * row, width, static_cast<int>(i + 1) * row};
    // The hovered option is highlighted, or the selected one when nothing is hovered.
    bool highlight = static_cast<int>(i) == (hovered >= 0 ? hovered : select.selected);
    if (highlight) {
      HBRUSH blue = CreateSolidBrush(RGB(30, 144, 255));
      FillRect(canvas.dc, &r, blue);
      DeleteObject(blue);
    }
    SetTextColor(canvas.dc, highlight ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // Option text is inset 4 scaled pixels from the left.
    r.left += static_cast<int>(4 * scale);
    DrawTextW(canvas.dc, select.options[i].c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The border is drawn after the rows so a highlighted row does not cover it.
  FrameRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  SelectObject(canvas.dc, old);
  DeleteObject(font);
  return canvas.Take(width, height);
}

}  // namespace cefimpl
