#include "OsrTestHost.h"

#include <shellscalingapi.h>

#include <fstream>

#include <gtest/gtest.h>

#include "CodePage.h"
#include "MainWndMessages.h"
#include "OsrWnd.h"
#include "PumpWait.h"
#include "QvCefSdkBinding.h"
#include "WaitBounds.h"

namespace {

const wchar_t kReportObjectCode[] =
    L"var QVOsrTest;\n"
    L"if (!QVOsrTest) QVOsrTest = {};\n"
    L"(function() {\n"
    L"  QVOsrTest.Report = function() {\n"
    L"    native function Report();\n"
    L"    return Report.apply(null, arguments);\n"
    L"  };\n"
    L"})();\n";

int g_scalePercent = 100;

HRESULT WINAPI TestScaleFactor(HMONITOR, DEVICE_SCALE_FACTOR* scale) {
  *scale = static_cast<DEVICE_SCALE_FACTOR>(g_scalePercent);
  return S_OK;
}

// The import-table slot through which `module` calls `function` of `dll`; null when it imports no such function.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

OsrTestHost& Host() {
  static OsrTestHost host;
  return host;
}

void OsrTestHost::OnWebKitInitialized() { QvCefSdkApi().register_async_jsnative_func(L"QVOsrTest", kReportObjectCode); }

bool OsrTestHost::DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) {
  if (std::string(messageName) != "Report" || argCount < 2 || args[1].vt != VT_BSTR) return true;
  std::lock_guard<std::mutex> hold(m_lock);
  m_reports.emplace_back(browserId, WideToUtf8(args[1].bstrVal ? args[1].bstrVal : L""));
  return true;
}

std::vector<std::string> OsrTestHost::Reports(int browserId) {
  std::lock_guard<std::mutex> hold(m_lock);
  std::vector<std::string> texts;
  for (const auto& report : m_reports)
    if (report.first == browserId) texts.push_back(report.second);
  return texts;
}

bool OsrTestHost::AnyReported(const std::string& text) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (const auto& report : m_reports)
    if (report.second == text) return true;
  return false;
}

void OsrTestHost::ClearReports() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_reports.clear();
}

std::string ReportingLoaded(std::string page) {
  const size_t bodyEnd = page.rfind("</body>");
  page.insert(bodyEnd == std::string::npos ? page.size() : bodyEnd,
              "<script>setTimeout(function () { QVOsrTest.Report('loaded'); }, 0);</script>");
  return page;
}

void* RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  void** slot = ImportSlot(module, dll, function);
  if (!slot) return nullptr;
  void* previous = *slot;
  DWORD protection = 0;
  VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection);
  *slot = replacement;
  VirtualProtect(slot, sizeof(*slot), protection, &protection);
  return previous;
}

bool InstallScaleSeam(HMODULE library) {
  return RedirectImport(library, "shcore.dll", "GetScaleFactorForMonitor", reinterpret_cast<void*>(&TestScaleFactor)) !=
         nullptr;
}

void SetDisplayScale(int percent) { g_scalePercent = percent; }

namespace {

constexpr wchar_t kOwnerClass[] = L"osr_test_owner";

}  // namespace

OwnerWindow::OwnerWindow() {
  WNDCLASSEXW wcex = {sizeof(wcex)};
  wcex.lpfnWndProc = Proc;
  wcex.hInstance = GetModuleHandleW(nullptr);
  wcex.lpszClassName = kOwnerClass;
  // Another owner window may hold the class still.
  EXPECT_TRUE(RegisterClassExW(&wcex) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) << "owner window class";
  m_hwnd = CreateWindowExW(0, kOwnerClass, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wcex.hInstance, nullptr);
  EXPECT_NE(m_hwnd, nullptr) << "owner window, error " << GetLastError();
  SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

OwnerWindow::~OwnerWindow() {
  DestroyWindow(m_hwnd);
  // Fails while another owner window lives; the last one takes the class down.
  UnregisterClassW(kOwnerClass, GetModuleHandleW(nullptr));
}

std::vector<PostedMessage> OwnerWindow::Messages(UINT message) const {
  std::vector<PostedMessage> found;
  for (const PostedMessage& posted : m_messages)
    if (posted.message == message) found.push_back(posted);
  return found;
}

LRESULT CALLBACK OwnerWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && (message == WM_OSRWEB_LOADEND || message == WM_EXECUTEJS_CALLBACK)) {
    PostedMessage posted = {message, wParam, lParam, std::string()};
    if (message == WM_EXECUTEJS_CALLBACK) {
      auto* text = reinterpret_cast<char*>(wParam);
      posted.text = text;
      delete[] text;
    }
    self->m_messages.push_back(posted);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND ShowSiblingTopBar() {
  WNDCLASSEXW wcex = {sizeof(wcex)};
  wcex.lpfnWndProc = DefWindowProcW;
  wcex.hInstance = GetModuleHandleW(nullptr);
  wcex.lpszClassName = L".Lumbrel:E3B96EF9-9C35-45BA-A3E6-7652D7BE5520";
  RegisterClassExW(&wcex);
  HWND topBar = CreateWindowExW(WS_EX_TOOLWINDOW, wcex.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 5, 5,
                                nullptr, nullptr, wcex.hInstance, nullptr);
  EXPECT_NE(topBar, nullptr) << "sibling top bar, error " << GetLastError();
  return topBar;
}

namespace {

std::wstring DayFilePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L'\\') + 1);
  name = name.substr(0, name.rfind(L'.'));
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t day[16];
  swprintf(day, 16, L".%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
  return ProgramFolder() + L"log\\" + name + day;
}

std::streamoff g_dayFileMark = 0;

}  // namespace

void MarkDayFile() {
  std::ifstream in(DayFilePath().c_str(), std::ios::binary | std::ios::ate);
  g_dayFileMark = in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

std::vector<std::string> DayFileLinesWith(const std::string& text) {
  std::ifstream in(DayFilePath().c_str(), std::ios::binary);
  in.seekg(g_dayFileMark);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) lines.push_back(line);
  return lines;
}

void ExpectDayFileLines(std::initializer_list<const char*> texts) {
  for (const char* text : texts) EXPECT_FALSE(DayFileLinesWith(text).empty()) << "no log line with: " << text;
}

testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done, DWORD timeoutMs,
                                 Pumping pumping) {
  const bool held =
      pumping == Pumping::AllMessages ? PumpUntil(done, timeoutMs) : HandleOnlySentMessagesUntil(done, timeoutMs);
  if (held) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "waited " << timeoutMs << " ms in vain for " << what;
}

testing::AssertionResult Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PostMessageW(hwnd, message, wParam, lParam)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "PostMessageW(" << hwnd << ", 0x" << std::hex << message << std::dec
                                     << ") failed, error " << GetLastError();
}

testing::AssertionResult MarkPageReports(int browserId, const std::string& reportPrefix,
                                         const std::function<void(const std::string& mark)>& send, DWORD timeoutMs,
                                         size_t* reportsUpToMark) {
  static int marks = 0;
  const std::string mark = "mark " + std::to_string(++marks);
  send(mark);
  size_t heard = 0;
  testing::AssertionResult reported = WaitFor(
      "the page of browser " + std::to_string(browserId) + " to report " + mark,
      [&] {
        const std::vector<std::string> reports = Host().Reports(browserId);
        for (heard = 0; heard < reports.size();)
          if (reports[heard++] == reportPrefix + mark) return true;
        return false;
      },
      timeoutMs);
  if (reportsUpToMark) *reportsUpToMark = heard;
  return reported;
}

testing::AssertionResult CloseHostWindow(const std::string& what, const std::function<HWND()>& hostWnd) {
  testing::AssertionResult made = WaitFor(
      what + "'s window to exist", [&] { return IsWindow(hostWnd()) != FALSE; }, kFirstPageLoadMs);
  if (!made) return made;
  testing::AssertionResult posted = Post(hostWnd(), WM_CLOSE);
  if (!posted) return posted << " (" << what << ")";
  return WaitFor(
      what + "'s browser to close", [&] { return hostWnd() == nullptr; }, 10000);
}

void CloseNoticeWindow(std::unique_ptr<COsrWnd>& notice) {
  if (!notice) return;
  if (const testing::AssertionResult closed = CloseHostWindow("the notice", [&] { return notice->GetHostWnd(); });
      !closed) {
    ADD_FAILURE() << closed.message() << "; its window object is left to its browser";
    notice.release();
    return;
  }
  notice.reset();
}

bool WaitForScreenPixel(int x, int y, uint32_t colour, DWORD timeoutMs) {
  return ScreenPixelOnceItIs(x, y, colour, timeoutMs) == colour;
}
