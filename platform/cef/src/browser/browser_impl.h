// A browser of the browser process: CefBrowser and CefBrowserHost in one object. It owns its frames, its
// view (windows or off-screen frames), its renderer process and its session history, and calls its client's
// handlers at the times and on the threads CEF does.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "src/browser/browser_view.h"
#include "src/browser/fetcher.h"
#include "src/browser/frame_impl.h"
#include "src/browser/renderer_connection.h"

namespace cefimpl {

class DevToolsWindow;

// Lives on the UI thread (public CEF methods may be called on any thread and hop there); owned by references:
// the process's browser list holds one from creation to OnBeforeClose.
class BrowserImpl : public CefBrowser, public CefBrowserHost {
 public:
  // UI thread. Null when the browser cannot be made (see CefBrowserHost::CreateBrowser).
  static CefRefPtr<BrowserImpl> Create(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                                       const CefString& url, const CefBrowserSettings& settings,
                                       CefRefPtr<CefDictionaryValue> extra_info, BrowserImpl* opener);
  // Any thread: whether Create would refuse these values.
  static bool CanCreate(const CefWindowInfo& window_info, CefRefPtr<CefClient> client);

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override { return is_loading_; }
  void Reload() override;
  void ReloadIgnoreCache() override { Reload(); }
  void StopLoad() override;
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  void SetFocus(bool focus) override;
  CefWindowHandle GetWindowHandle() override;
  CefWindowHandle GetOpenerWindowHandle() override { return opener_window_; }
  bool HasView() override { return !windowless_; }
  CefRefPtr<CefClient> GetClient() override { return client_; }
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  double GetZoomLevel() override { return zoom_level_; }
  void SetZoomLevel(double zoomLevel) override;
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override;
  void CloseDevTools() override;
  bool HasDevTools() override { return has_devtools_; }
  bool IsWindowRenderingDisabled() override { return windowless_; }
  void WasResized() override;
  void WasHidden(bool hidden) override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(PaintElementType type) override;
  void SendExternalBeginFrame() override;
  void SendKeyEvent(const CefKeyEvent& event) override;
  void SendMouseClickEvent(const CefMouseEvent& event, MouseButtonType type, bool mouseUp, int clickCount) override;
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) override;
  void SendCaptureLostEvent() override;
  void NotifyMoveOrResizeStarted() override;
  int GetWindowlessFrameRate() override;
  void SetWindowlessFrameRate(int frame_rate) override;
  void ImeSetComposition(const CefString& text, const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacement_range, const CefRange& selection_range) override;
  void ImeCommitText(const CefString& text, const CefRange& replacement_range, int relative_cursor_pos) override;
  void ImeFinishComposingText(bool keep_selection) override;
  void ImeCancelComposition() override;
  void DragSourceEndedAt(int x, int y, DragOperationsMask op) override;
  void DragSourceSystemDragEnded() override;
  void SetAccessibilityState(cef_state_t accessibility_state) override;

  // --- used by frames, views and the stand-in's own parts (UI thread unless noted) ---
  // Any thread: loads `url` (resolved against the frame's URL) into the frame.
  void LoadUrlInFrame(CefRefPtr<FrameImpl> frame, const CefString& url, bool user_gesture);
  // Any thread: sends to the renderer (the list is copied now).
  void SendToRenderer(CefRefPtr<FrameImpl> frame, CefRefPtr<CefProcessMessage> message);
  void ExecuteJavaScriptInFrame(CefRefPtr<FrameImpl> frame, const CefString& code, const CefString& url, int line);
  // The picture's input: the frames as they are now.
  std::unique_ptr<FrameSnapshot> Snapshot();
  double zoom_factor() const;
  const CefBrowserSettings& settings() const { return settings_; }
  CefRefPtr<CefRenderHandler> render_handler();
  // Windowed views: input from the render widget (device pixels = view units), key messages with their MSG.
  void OnWidgetMouse(int kind, int x, int y, cef_mouse_button_type_t button, uint32_t modifiers, int click_count,
                     int delta_x, int delta_y);
  void OnWidgetKey(const CefKeyEvent& event, const MSG& msg);
  void OnWidgetCursor(HWND widget);
  // Windowed views: the browser window was destroyed; the browser closes.
  void OnWindowDestroyed();
  // The popup widget chose an option of a select.
  void OnSelectChosen(int64_t frame_id, int select_index, int option);
  // CefShutdown: ends the renderer without notifications.
  void EndRenderer();
  // Testing seams (UI thread).
  void KillRendererForTesting(bool crash);
  DWORD renderer_process_id() const { return renderer_ ? renderer_->process_id() : 0; }
  int page_mouse_downs() const { return page_mouse_downs_; }
  int host_screen_info_changed() const { return host_screen_info_changed_; }
  int host_was_resized() const { return host_was_resized_; }
  std::vector<double> zoom_history() const;
  void OnDevToolsClosed();

  enum MouseKind { kMouseDown = 0, kMouseUp = 1, kMouseMove = 2, kMouseWheel = 3, kMouseLeave = 4 };

 private:
  BrowserImpl(int id, const CefWindowInfo& window_info, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
              CefRefPtr<CefDictionaryValue> extra_info, BrowserImpl* opener);
  ~BrowserImpl() override;

  enum class CloseState { kOpen, kClosing, kDestroyed };
  enum class NavigationKind { kNew, kReload, kHistory };

  // life span
  void StartRenderer();
  void AfterCreated(const CefString& url);
  void DestroyBrowser();
  // The last step of a close that DoClose let go on: WM_CLOSE to the root window, or the end of the browser at
  // once when it is windowless or its window is gone.
  void CloseRootWindowOrDestroy();
  // navigation (browser_navigation.cc)
  void Navigate(CefRefPtr<FrameImpl> frame, const std::wstring& url, NavigationKind kind, int history_index,
                uint32 transition, bool user_gesture, const std::wstring& referrer);
  void OnNavigationResponse(CefRefPtr<FrameImpl> frame, int64 navigation, const std::wstring& url, FetchResult result);
  bool OnNavigationRedirect(CefRefPtr<FrameImpl> frame, int64 navigation, const std::wstring& new_url);
  void CommitDocument(CefRefPtr<FrameImpl> frame, const std::wstring& url, const FetchResult& result);
  void CommitErrorDocument(CefRefPtr<FrameImpl> frame, int error, const std::wstring& url);
  void FetchScripts(CefRefPtr<FrameImpl> frame);
  void OnScriptFetched(CefRefPtr<FrameImpl> frame, int64 navigation, size_t index, FetchResult result);
  void SendContextCreate(CefRefPtr<FrameImpl> frame);
  void OnContextReady(int64 frame_id);
  void TryFinishLoad(CefRefPtr<FrameImpl> frame);
  void AbortLoad(CefRefPtr<FrameImpl> frame, bool notify);
  void DetachChildren(CefRefPtr<FrameImpl> frame);
  void UpdateLoadingState();
  void NotifyLoadError(CefRefPtr<FrameImpl> frame, int error, const std::wstring& url);
  void RequestPopup(CefRefPtr<FrameImpl> frame, const std::wstring& url, const std::wstring& target,
                    cef_window_open_disposition_t disposition, bool user_gesture, const std::wstring& features);
  // renderer (browser_navigation.cc)
  void OnRendererReady(uint32_t process_id);
  void OnRendererMessage(const ipc::Message& message);
  void OnRendererGone(cef_termination_status_t status);
  // input (browser_input.cc)
  void HandleMouse(int kind, int x, int y, cef_mouse_button_type_t button, uint32_t modifiers, int click_count,
                   int delta_x, int delta_y);
  void HandleKey(const CefKeyEvent& event, const MSG* native);
  void OnKeyEventAck(int sequence, bool handled);
  void OnMouseEventAck(int sequence, bool prevented);
  void UpdateCursor(bool over_link);
  void StartLinkDrag(const std::wstring& href, int x, int y);

  void SetMainFrameAvailable(bool available);
  CefRefPtr<FrameImpl> FindFrameOnUI(int64 id);
  void ForEachFrame(CefRefPtr<FrameImpl> root, const std::function<void(CefRefPtr<FrameImpl>)>& visit);

  const int id_;
  CefWindowInfo window_info_;
  const CefRefPtr<CefClient> client_;
  CefBrowserSettings settings_;
  CefRefPtr<CefDictionaryValue> extra_info_;
  const bool windowless_;
  const bool is_popup_;
  const CefWindowHandle opener_window_;

  // UI thread
  std::unique_ptr<BrowserView> view_;
  std::unique_ptr<RendererConnection> renderer_;
  std::vector<std::unique_ptr<RendererConnection>> retired_renderers_;  // ended, destroyed by a later task
  std::unique_ptr<DevToolsWindow> devtools_;
  CloseState close_state_ = CloseState::kOpen;
  bool close_handled_by_client_ = false;
  int64 last_navigation_ = 0;
  std::vector<std::wstring> history_;
  int history_index_ = -1;
  std::wstring start_url_;
  std::wstring title_;
  bool over_link_ = false;
  HCURSOR widget_cursor_ = nullptr;
  struct PendingKey {
    CefKeyEvent event;
    MSG msg;
  };
  std::map<int, PendingKey> pending_keys_;
  struct PendingMouse {
    int kind;
    cef_mouse_button_type_t button;
    int64_t frame_id;
    HitResult hit;
    LayoutBox box;
    bool has_box;
    bool completes_click;  // a left release on the link pressed, with no drag between
  };
  std::map<int, PendingMouse> pending_mouse_;
  int input_sequence_ = 0;
  std::wstring pressed_link_;
  POINT press_point_{};
  bool dragging_ = false;
  bool drag_cancelled_ = false;
  int page_mouse_downs_ = 0;
  int host_screen_info_changed_ = 0;  // NotifyScreenInfoChanged calls carried out
  int host_was_resized_ = 0;          // WasResized calls carried out
  cef_state_t accessibility_ = STATE_DEFAULT;

  // guarded by lock_ for the other threads
  mutable std::mutex lock_;
  CefRefPtr<FrameImpl> main_frame_;
  bool main_frame_available_ = false;  // a live renderer has (or will get) the main frame
  std::vector<double> zoom_history_;

  std::atomic<bool> is_loading_{false};
  std::atomic<bool> can_go_back_{false};
  std::atomic<bool> can_go_forward_{false};
  std::atomic<double> zoom_level_{0.0};
  std::atomic<bool> has_devtools_{false};
  std::atomic<bool> renderer_alive_{false};

  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

}  // namespace cefimpl
