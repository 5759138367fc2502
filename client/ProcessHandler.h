// The client's process-level answers to the web-view library: the page objects of every renderer and the
// Chromium switches of every process.
#pragma once

#include "IQvCef.h"

// Lives on wWinMain's stack for the whole process; the library calls it on the renderer thread (page objects)
// and on the thread of __init_ex or the renderer thread (switches).
class CTesselCEFProcessHandler : public QvCefSdk::IQvBrowserAppEvent {
 public:
  // Registers "QVTesselSyn" and "QVTesselAsyn", whose members carry a request name and a JSON text.
  void OnWebKitInitialized() override;
  void OnContextInitialized() override;
  void OnBeforeCommandLineProcessing(const char* processType) override;
  // Popups that CEF opens by itself get no host event object.
  QvCefSdk::IQvBrowserEvent* GetPopupEventSink() override;
};
