/*
 * Forwards CEF's resource-request events to the host's per-browser sink, turning browser and frame
 * into plain values and strings first. With no sink, each event is a no-op that lets the load go
 * on. The sink's answer to OnBeforeResourceLoad is inverted here: true from the host cancels the
 * request, logs its URL and returns false to CEF.
 */
#include "IBrowserEvent.h"

#include <string>

#include "QvLog.h"
#include "StringConv.h"

namespace {

struct FrameTexts {
  int browserId = -1;
  bool isMain = false;
  std::wstring name;
  std::wstring url;
};

FrameTexts DescribeFrame(const CefRefPtr<CefBrowser>& browser, const CefRefPtr<CefFrame>& frame) {
  FrameTexts texts;
  // A missing browser leaves the id at -1. A missing frame leaves isMain false and the name and
  // URL empty, which the sink gets as empty strings.
  if (browser) texts.browserId = browser->GetIdentifier();
  if (frame) {
    texts.isMain = frame->IsMain();
    texts.name = frame->GetName().ToWString();
    texts.url = frame->GetURL().ToWString();
  }
  return texts;
}

}  // namespace

bool IBrowserEvent::OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) {
  if (!m_sink) return true;
  FrameTexts texts = DescribeFrame(browser, frame);
  // The wide strings live in locals, so the pointers handed to the sink stay valid through the
  // call.
  std::wstring method = request->GetMethod().ToWString();
  std::wstring url = request->GetURL().ToWString();
  if (!m_sink->OnBeforeResourceLoad(texts.browserId, texts.isMain, texts.name.c_str(), texts.url.c_str(),
                                    method.c_str(), static_cast<int>(request->GetResourceType()), url.c_str())) {
    return true;
  }
  QVLOG("OnBeforeResourceLoad cancel url:%s", WideToAnsiOrEmpty(url).c_str());
  return false;
}

void IBrowserEvent::OnResourceLoadComplete(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response,
                                           CefResourceRequestHandler::URLRequestStatus status) {
  if (!m_sink) return;
  FrameTexts texts = DescribeFrame(browser, frame);
  std::wstring url = request->GetURL().ToWString();
  // A missing response is reported as status 0.
  m_sink->OnResourceLoadComplete(texts.browserId, texts.isMain, texts.name.c_str(), texts.url.c_str(), url.c_str(),
                                 static_cast<int>(status), response ? response->GetStatus() : 0);
}

// Redirects are not passed on.
void IBrowserEvent::OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request, CefRefPtr<CefResponse> response) {}
