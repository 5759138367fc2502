/*
 * Forwards CEF browser events to the host's sink, giving each one the host window's handle, the
 * browser's identifier and wide strings. Every forward is skipped while the sink is null, and
 * TellHostClosed clears the sink after the closed event, so nothing reaches the host afterwards. A
 * popup request asks the sink first, then the overridable OnBeforePopup hook, and then opens the
 * popup unless the host handled it.
 */
#include "HostEventForwarder.h"

#include <string>

#include "PopupRequest.h"

namespace {

// A null browser reports identifier 0.
int IdOf(CefRefPtr<CefBrowser> browser) { return browser ? browser->GetIdentifier() : 0; }

std::wstring MainFrameUrl(CefRefPtr<CefBrowser> browser) {
  // A null browser or a null main frame yields an empty string.
  CefRefPtr<CefFrame> main = browser ? browser->GetMainFrame() : nullptr;
  return main ? main->GetURL().ToWString() : std::wstring();
}

std::wstring FrameUrl(CefRefPtr<CefFrame> frame) { return frame ? frame->GetURL().ToWString() : std::wstring(); }

std::wstring FrameName(CefRefPtr<CefFrame> frame) {
  if (!frame) return std::wstring();
  // Only the main frame's own name is passed on; every subframe reports "SubFrame".
  return frame->IsMain() ? frame->GetName().ToWString() : std::wstring(L"SubFrame");
}

}  // namespace

void CHostEventForwarder::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          const CefString& url) {
  // The string temporaries live to the end of the full expression, so the pointers are valid
  // during the call but must not be kept by the sink.
  if (m_sink) m_sink->OnAddressChange(HostWindow(), IdOf(browser), url.ToWString().c_str());
}

void CHostEventForwarder::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  if (m_sink) m_sink->OnTitleChange(HostWindow(), IdOf(browser), title.ToWString().c_str());
}

void CHostEventForwarder::OnLoadingProgressChange(CefRefPtr<CefBrowser> browser, double progress) {
  if (m_sink) m_sink->OnLoadingProgressChange(HostWindow(), IdOf(browser), progress);
}

void CHostEventForwarder::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                               bool canGoForward) {
  if (m_sink) m_sink->OnLoadingStateChange(HostWindow(), IdOf(browser), isLoading, canGoBack, canGoForward);
}

void CHostEventForwarder::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefLoadHandler::TransitionType transitionType) {
  if (m_sink) m_sink->OnLoadStart(HostWindow(), IdOf(browser), FrameUrl(frame).c_str());
}

void CHostEventForwarder::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  if (m_sink) m_sink->OnLoadEnd(HostWindow(), IdOf(browser), FrameUrl(frame).c_str(), httpStatusCode);
}

void CHostEventForwarder::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefLoadHandler::ErrorCode errorCode, const CefString& errorText,
                                      const CefString& failedUrl) {
  if (m_sink)
    m_sink->OnLoadError(HostWindow(), IdOf(browser), MainFrameUrl(browser).c_str(), FrameUrl(frame).c_str(),
                        failedUrl.ToWString().c_str(), static_cast<int>(errorCode), errorText.ToWString().c_str());
}

bool CHostEventForwarder::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefRequest> request, bool userGesture, bool isRedirect) {
  // With no sink, false lets the navigation proceed; in CEF, a true from the sink cancels it.
  if (!m_sink) return false;
  const std::wstring requestUrl = request ? request->GetURL().ToWString() : std::wstring();
  const std::wstring referrerUrl = request ? request->GetReferrerURL().ToWString() : std::wstring();
  return m_sink->OnBeforeBrowse(HostWindow(), IdOf(browser), MainFrameUrl(browser).c_str(), requestUrl.c_str(),
                                referrerUrl.c_str(), FrameUrl(frame).c_str(), FrameName(frame).c_str(), isRedirect);
}

bool CHostEventForwarder::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent,
                                        bool* isKeyboardShortcut) {
  // Only keys that carry an OS message are forwarded. Without one, false leaves the key to the
  // browser.
  if (!m_sink || !osEvent) return false;
  return m_sink->OnPreKeyEvent(HostWindow(), IdOf(browser), osEvent->hwnd, osEvent->message, osEvent->wParam,
                               osEvent->lParam, osEvent->time, osEvent->pt);
}

// With no sink, no point is a caption point, so only the page's caption rectangle can start a
// drag.
bool CHostEventForwarder::IsCaptionPoint(POINT point) { return m_sink && m_sink->IsCaptionPoint(HostWindow(), point); }

void CHostEventForwarder::TellHostAfterCreated(HWND hwnd, CefRefPtr<CefBrowser> browser) {
  // Unlike the other forwards, this one takes the window handle from the caller rather than from
  // HostWindow.
  if (m_sink) m_sink->OnAfterCreated(hwnd, IdOf(browser));
}

void CHostEventForwarder::TellHostCreated(CefRefPtr<CefBrowser> browser) {
  if (m_sink) m_sink->OnBroserCreated(HostWindow(), IdOf(browser));
}

void CHostEventForwarder::TellHostClosing(CefRefPtr<CefBrowser> browser) {
  if (m_sink) m_sink->OnBrowserClosing(HostWindow(), IdOf(browser));
}

void CHostEventForwarder::TellHostClosed(CefRefPtr<CefBrowser> browser) {
  if (m_sink) m_sink->OnBrowserClosed(HostWindow(), IdOf(browser));
  // Cleared after the closed event, so every later forward, including a second close, does
  // nothing.
  m_sink = nullptr;
}

bool CHostEventForwarder::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                        const CefString& targetUrl, const CefString& targetFrameName,
                                        CefLifeSpanHandler::WindowOpenDisposition targetDisposition, bool userGesture,
                                        const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                                        CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                                        CefRefPtr<CefDictionaryValue>& extraInfo, bool* noJavascriptAccess) {
  // Without a sink, handled is false and the request goes on to OpenPopupUnlessHandled.
  const bool handled =
      m_sink && m_sink->OnBeforePopup(HostWindow(), IdOf(browser), MainFrameUrl(browser).c_str(),
                                      targetUrl.ToWString().c_str(), FrameUrl(frame).c_str(), FrameName(frame).c_str());
  // The hook runs whether or not the host handled the popup; the default popup window uses it to
  // log.
  OnBeforePopup(handled, targetUrl);
  // windowInfo, client, settings and extraInfo are references that may be filled for the new
  // popup. The result goes back to CEF, where true cancels the popup.
  return OpenPopupUnlessHandled(handled, windowInfo, client, targetUrl, settings, extraInfo);
}
