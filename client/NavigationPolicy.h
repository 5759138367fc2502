// Where the menu page may go: the kinds of address the web control tells apart, the trusted-host rule for the
// main frame, and what becomes of a popup's address. Pure functions, except the shell seam.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What ParseUrl makes of an address; the kinds are 0 (none of the schemes), 1 http://, 2 https://, 3 file://.
struct ParsedUrl {
  int kind = 0;
  std::wstring host;      // http(s): the authority's host, user information and port removed
  std::wstring port;      // http(s): the digits after the host's ':', empty when none was written
  std::wstring fileName;  // file: the text after the last '/' (or '\') before any '?'
};
constexpr int kUrlOther = 0;
constexpr int kUrlHttp = 1;
constexpr int kUrlHttps = 2;
constexpr int kUrlFile = 3;

// Schemes compared without regard to case. An http(s) address whose authority is not closed by '/', '?', '#'
// or '\' has an empty host.
ParsedUrl ParseUrl(const std::wstring& url);

// What keeps a main-frame navigation in place. Entries are host names, matched exactly or as a dot-bounded
// domain suffix without regard to case ("host:port" also needs that port), or ":port", which matches that
// port on the menu server only. Of local pages only the program folder's own error pages stay.
struct TrustRules {
  std::vector<std::wstring> hosts;
  std::wstring menuServer;     // the cafe's menu server address; empty: none is configured
  std::wstring programFolder;  // the program's folder with its trailing '\'; empty: no local page stays
};
bool IsTrustedHost(const ParsedUrl& url, const TrustRules& rules);

enum class NavigationVerdict {
  kAllow,              // the navigation goes on
  kCancelAndLocation,  // cancelled; the page is told by a "location" event
  kCancel,             // cancelled silently
};

// A navigation of the menu page as the library reports it. The frame name is empty for the main frame.
struct Navigation {
  std::wstring origin;  // the current main-frame address
  std::wstring url;
  std::wstring referrer;
  std::wstring frameName;
};
// childWindowAlive: the web control's child web window still exists.
NavigationVerdict DecideNavigation(const Navigation& navigation, bool childWindowAlive, const TrustRules& rules);

// The system's handler for addresses; a seam, so that tests start no program. Called on CEF's UI thread.
class ISystemShell {
 public:
  // ShellExecuteW(open, url): its result, 32 or less on failure.
  virtual INT_PTR Open(const std::wstring& url) = 0;
  // ShellExecuteExW(Open, program, parameters) without error boxes; the outcome is not looked at.
  virtual void OpenWith(const std::wstring& program, const std::wstring& parameters) = 0;

 protected:
  ~ISystemShell() = default;
};
// The real shell; one per process.
ISystemShell& SystemShell();

// Hands a popup's address to the system browser: only http:// and https:// addresses, with "iexplore.exe" and
// the quoted address when the system cannot open it. false when the address is dropped for its scheme.
bool OpenInSystemBrowser(const std::wstring& url, ISystemShell& shell);
