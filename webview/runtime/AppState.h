// The process's CEF application object (g_app), made by __init.
#pragma once

class CCefAppBrowser;
class CCefAppRender;

// The browser process's application, or null in every other process and before __init.
CCefAppBrowser* BrowserApp();
// A renderer's application, or null in every other process and before __init.
CCefAppRender* RenderApp();
