/*
 * Backs CefDragData::Create with a writable drag object that holds only a link URL and a fragment
 * text. It never reports a title or a file.
 */
#include "include/cef_drag_data.h"

namespace {

// Lives on the UI thread; owned by references.
class DragDataImpl : public CefDragData {
 public:
  CefRefPtr<CefDragData> Clone() override {
    CefRefPtr<DragDataImpl> copy = new DragDataImpl();
    // Clone builds a separate object that carries the same URL and fragment.
    copy->url_ = url_, copy->fragment_ = fragment_;
    return copy;
  }
  bool IsReadOnly() override { return false; }
  bool IsLink() override { return !url_.empty(); }
  // A URL takes precedence: with both values set, IsLink is true and IsFragment is false.
  bool IsFragment() override { return url_.empty() && !fragment_.empty(); }
  bool IsFile() override { return false; }
  CefString GetLinkURL() override { return url_; }
  CefString GetLinkTitle() override { return CefString(); }
  CefString GetFragmentText() override { return fragment_; }
  void SetLinkURL(const CefString& url) override { url_ = url; }
  void SetFragmentText(const CefString& text) override { fragment_ = text; }

 private:
  CefString url_, fragment_;
  IMPLEMENT_REFCOUNTING(DragDataImpl);
};

}  // namespace

CefRefPtr<CefDragData> CefDragData::Create() { return new DragDataImpl(); }
