// The picture of a page: its documents (a frame and its iframes) laid out in reading order and painted with
// GDI in a default font: background colour, text, links underlined, selects as boxes, iframes as framed
// boxes holding their own document. The same picture serves windowed and windowless browsers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "src/browser/html_document.h"

namespace cefimpl {

// A frame's document and the frames of its iframes (by iframe index; a missing entry paints empty).
struct FrameSnapshot {
  int64_t frame_id = 0;
  std::shared_ptr<const HtmlDocument> document;  // null: nothing loaded yet (blank)
  std::vector<std::unique_ptr<FrameSnapshot>> children;
};

struct LayoutBox {
  enum Kind { kText, kSelect, kIframe };
  Kind kind = kText;
  RECT rect{};  // device pixels, relative to the frame
  std::wstring text;
  std::wstring href;
  std::wstring target;
  int index = -1;  // select or iframe index
};

struct FrameLayout {
  int64_t frame_id = 0;
  const HtmlDocument* document = nullptr;
  std::vector<LayoutBox> boxes;
  std::vector<std::unique_ptr<FrameLayout>> children;  // by iframe index
};

// What lies under a point.
struct HitResult {
  int64_t frame_id = 0;
  POINT frame_point{};  // device pixels, relative to that frame
  const LayoutBox* box = nullptr;
  RECT box_rect_in_view{};  // the box's rectangle relative to the whole view
};

// Lives on the UI thread; owned by the browser's view (windowed or windowless).
class PagePicture {
 public:
  // `scale` is device pixels per view unit, `zoom` the browser's zoom factor (1.2 to the zoom level).
  void Layout(const FrameSnapshot& root, int width, float scale, double zoom);
  // Paints into `dc` (size width x height device pixels).
  void Paint(HDC dc, int width, int height) const;
  // Renders to top-down BGRA, premultiplied (opaque), width x height.
  std::vector<uint8_t> Render(int width, int height) const;
  HitResult HitTest(int x, int y) const;
  // Paints the options list of a select opened as a popup widget.
  static std::vector<uint8_t> RenderSelectPopup(const SelectElement& select, int width, int height, float scale,
                                                double zoom, int hovered);
  static int PopupRowHeight(float scale, double zoom);

 private:
  std::unique_ptr<FrameLayout> root_;
  float scale_ = 1;
  double zoom_ = 1;
  std::vector<std::shared_ptr<const HtmlDocument>> documents_;  // keep the laid-out documents alive
};

}  // namespace cefimpl
