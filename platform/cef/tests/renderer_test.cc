// The renderer processes: real child processes of the same program; what their pages report; their end.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "tests/test_support.h"

namespace cef_test {
namespace {

// Gives the executable file name of a process, or an empty string if the process cannot be opened
// or queried. With no slash in the path, find_last_of returns npos, and npos + 1 wraps to 0, so
// the whole path is kept.
std::wstring ImageOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return std::wstring();
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  if (!ok) return std::wstring();
  std::wstring p(path, size);
  return p.substr(p.find_last_of(L"\\/") + 1);
}

// Scans a snapshot of all processes for pid and returns its parent's id, or 0 if pid is not in the
// snapshot.
DWORD ParentOf(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{sizeof entry};
  DWORD parent = 0;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

class Renderer : public WindowlessBrowserTest {
 protected:
  void SetUp() override { server_.Route("/page", {200, "text/html", "<title>Page</title>a page"}); }
  // Counts the stops already seen and waits for one more, so an earlier load's stop cannot satisfy
  // the wait.
  void LoadAndWait(CefRefPtr<CefBrowser> browser, const std::string& url) {
    int stops = client_->Count("OnLoadingStateChange loading=0");
    browser->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(client_->WaitFor("OnLoadingStateChange loading=0", stops + 1));
  }
};

TEST_F(Renderer, ALiveBrowserHasAChildProcessOfTheSameProgram) {
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/page"));
  DWORD pid = cef_testing::GetRendererProcessId(browser);
  ASSERT_NE(pid, 0u);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring me(self);
  // Only the file names are compared, since the renderer should run from this same program.
  EXPECT_EQ(ImageOf(pid), me.substr(me.find_last_of(L"\\/") + 1));
  EXPECT_EQ(ParentOf(pid), GetCurrentProcessId());
}

TEST_F(Renderer, AFileOpenInTheBrowserProcessWhenARendererStartedCanBeRemovedOnceClosedWhileTheRendererLives) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = temp + std::wstring(L"open_at_renderer_start_") + std::to_wstring(GetCurrentProcessId());
  // As the C runtime opens a file by default: inheritable, and no other handle may delete it while it is open.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  // Leaving out FILE_SHARE_DELETE means any handle to the file that a renderer inherited would
  // make the delete below fail.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/page"));
  // The renderer is opened after the browser is up, while the file was still open in this process.
  // The file's handle is closed only then.
  HANDLE renderer = OpenProcess(SYNCHRONIZE, FALSE, cef_testing::GetRendererProcessId(browser));
  CloseHandle(file);

  const bool removed = DeleteFileW(path.c_str()) != FALSE;
  // The error is read at once, before other calls can change it.
  const DWORD error = GetLastError();
  const bool renderer_lived = renderer && WaitForSingleObject(renderer, 0) == WAIT_TIMEOUT;
  if (!removed) {
    // the renderer holds it: once it has ended, the file goes
    browser->GetHost()->CloseBrowser(true);
    if (renderer) WaitForSingleObject(renderer, 60000);
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "error " << GetLastError();
  }
  if (renderer) CloseHandle(renderer);
  // The expectations come after the cleanup, so the temp file is not left behind when they fail.
  EXPECT_TRUE(renderer_lived) << "the browser's renderer was not running when the file was removed";
  EXPECT_TRUE(removed) << "the file could not be removed at once: error " << error;
}

TEST_F(Renderer, AKilledRendererIsReportedAndAReloadStartsANewOne) {
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/page"));
  DWORD first = cef_testing::GetRendererProcessId(browser);
  ASSERT_TRUE(cef_testing::KillRenderer(browser));
  ASSERT_TRUE(client_->WaitFor("OnRenderProcessTerminated"));
  EXPECT_EQ(client_->Texts("OnRenderProcessTerminated"),
            (std::vector<std::string>{"OnRenderProcessTerminated status=" + std::to_string(TS_PROCESS_WAS_KILLED)}));
  EXPECT_EQ(client_->Events().back().thread, "UI");
  // With the renderer gone, the browser has no main frame until the page is loaded again.
  EXPECT_FALSE(browser->GetMainFrame());
  int ends = client_->Count("OnLoadEnd");
  browser->Reload();
  // Waits for one more load end than before the reload, then checks that a different renderer
  // process serves the page.
  ASSERT_TRUE(client_->WaitFor("OnLoadEnd", ends + 1));
  DWORD second = cef_testing::GetRendererProcessId(browser);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_TRUE(browser->GetMainFrame());
}

TEST_F(Renderer, ARendererThatFaultsIsReportedAsCrashedAndAReloadFromTheReportWorks) {
  // The client reloads from inside its termination handler, so no explicit Reload is needed here.
  client_->reload_on_terminate = true;
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/page"));
  int ends = client_->Count("OnLoadEnd");
  ASSERT_TRUE(cef_testing::CrashRenderer(browser));
  // A crash may take longer to be noticed than a kill, so the wait is 30 s.
  ASSERT_TRUE(client_->WaitFor("OnRenderProcessTerminated", 1, 30000));
  EXPECT_EQ(client_->Texts("OnRenderProcessTerminated"),
            (std::vector<std::string>{"OnRenderProcessTerminated status=" + std::to_string(TS_PROCESS_CRASHED)}));
  ASSERT_TRUE(client_->WaitFor("OnLoadEnd", ends + 1));
  EXPECT_TRUE(browser->GetMainFrame());
}

TEST_F(Renderer, PageScriptsReachTheBrowserAsTitlesNavigationsPopupsAndConsoleOutput) {
  server_.Route("/script", {200, "text/html",
                            "<title>Before</title><script>document.title = 'After';"
                            "console.log('hello', 42);</script>scripted"});
  server_.Route("/goes", {200, "text/html", "<script>location.href = '/page';</script>going"});
  server_.Route("/opens", {200, "text/html", "<script>window.open('/page', 'side', 'width=300,height=200');</script>"});
  client_->cancel_popups = true;
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/script"));
  EXPECT_TRUE(client_->WaitFor("OnTitleChange title=After"));
  EXPECT_EQ(client_->Texts("OnTitleChange"),
            (std::vector<std::string>{"OnTitleChange title=Before", "OnTitleChange title=After"}));
  EXPECT_TRUE(client_->WaitFor("OnConsoleMessage"));
  // Both console arguments arrive joined by a space as one message, at level 2.
  EXPECT_EQ(client_->Texts("OnConsoleMessage"),
            (std::vector<std::string>{"OnConsoleMessage level=2 message=hello 42"}));
  browser->GetMainFrame()->LoadURL(server_.Url("/goes"));
  ASSERT_TRUE(client_->WaitFor("OnBeforeBrowse main=1 url=" + server_.Url("/page")));
  // A navigation started by script carries no user gesture and is reported exactly once.
  EXPECT_EQ(client_->Count("OnBeforeBrowse main=1 url=" + server_.Url("/page") + " gesture=0"), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser->GetMainFrame()->GetURL().ToString() == server_.Url("/page"); }));
  browser->GetMainFrame()->LoadURL(server_.Url("/opens"));
  ASSERT_TRUE(client_->WaitFor("OnBeforePopup"));
  // The popup is refused through cancel_popups. The report must still carry the target name "side"
  // and the new-popup disposition.
  EXPECT_EQ(
      client_->Texts("OnBeforePopup"),
      (std::vector<std::string>{"OnBeforePopup url=" + server_.Url("/page") +
                                " name=side gesture=0 disposition=" + std::to_string(WOD_NEW_POPUP) + " main=1"}));
}

TEST_F(Renderer, APageKeyHandlerThatConsumesAKeyStopsOnKeyEvent) {
  server_.Route("/keys", {200, "text/html",
                          "<script>document.addEventListener('keydown', function (e) {"
                          "  if (e.keyCode == 65) e.preventDefault(); });</script>keys"});
  CefRefPtr<CefBrowser> browser = Open(server_.Url("/keys"));
  // Clears the load events, so only the key events below are counted.
  client_->Clear();
  CefKeyEvent key;
  key.type = KEYEVENT_RAWKEYDOWN;
  // The page prevents the default for keyCode 65, which is 'A'. The second key, 'B' (66), goes
  // unhandled.
  key.windows_key_code = 'A';
  browser->GetHost()->SendKeyEvent(key);
  key.windows_key_code = 'B';
  browser->GetHost()->SendKeyEvent(key);
  ASSERT_TRUE(client_->WaitFor("OnKeyEvent"));
  // Gives a consumed 'A' time to arrive late, so its absence below means something.
  Sleep(300);
  EXPECT_EQ(client_->Texts("OnKeyEvent"), (std::vector<std::string>{"OnKeyEvent type=0 key=66 msg=1"}));
  // Both keys pass OnPreKeyEvent. Only 'B' reaches OnKeyEvent, because the page consumed 'A'.
  EXPECT_EQ(client_->Count("OnPreKeyEvent"), 2);
}

}  // namespace
}  // namespace cef_test
