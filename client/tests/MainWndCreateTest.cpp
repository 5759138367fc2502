// The main window's creation in-process, without the web-view library: a skin archive that is missing or
// empty, and a caption strip whose window cannot be made. Every block of a caption strip's size gets pages of
// its own that its delete leaves unreadable, so that a use of a deleted strip faults at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "CafeSettings.h"
#include "DispatchControl.h"
#include "LogCapture.h"
#include "MainWnd.h"
#include "MainWndMessages.h"
#include "Windows/CaptionWnd.h"

namespace {

constexpr size_t kPageBytes = 4096;
constexpr size_t kGuardedBytes = (sizeof(CCaptionWnd) + kPageBytes - 1) / kPageBytes * kPageBytes;
constexpr size_t kGuardArenaBytes = 4096 * kGuardedBytes;

// Reserved once, committed block by block from the bottom, never given back.
std::atomic<char*> g_guardArena{nullptr};
std::atomic<size_t> g_guardArenaUsed{0};

char* GuardArena() {
  if (char* arena = g_guardArena.load()) return arena;
  char* reserved = static_cast<char*>(VirtualAlloc(nullptr, kGuardArenaBytes, MEM_RESERVE, PAGE_NOACCESS));
  char* expected = nullptr;
  if (g_guardArena.compare_exchange_strong(expected, reserved)) return reserved;
  VirtualFree(reserved, 0, MEM_RELEASE);
  return expected;
}

void* GuardedBlock() {
  const size_t at = g_guardArenaUsed.fetch_add(kGuardedBytes);
  char* arena = GuardArena();
  if (!arena || at + kGuardedBytes > kGuardArenaBytes) return nullptr;
  return VirtualAlloc(arena + at, kGuardedBytes, MEM_COMMIT, PAGE_READWRITE);
}

bool IsGuarded(const void* block) {
  const char* arena = g_guardArena.load();
  return arena && block >= arena && block < arena + kGuardArenaBytes;
}

}  // namespace

// Out of line, so that the compiler does not pair the malloc it would see with a delete.
[[gnu::noinline]] void* operator new(size_t size) {
  void* block = size == sizeof(CCaptionWnd) ? GuardedBlock() : nullptr;
  if (!block) block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (IsGuarded(block))
    VirtualFree(block, kGuardedBytes, MEM_DECOMMIT);
  else
    std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

using namespace UiLib;

constexpr DWORD kMainWndStyle = 0x86CB0000;
constexpr int kSkinWithoutStripId = 110;  // this program's archive of the main skin alone
const wchar_t kErrorBoxCaption[] = L"\u5F02\u5E38\u4FE1\u606F";
const wchar_t kErrorBoxText[] = L"\u521D\u59CB\u5316\u754C\u9762\u8D44\u6E90\u5931\u8D25\uFF01";

// The first dialog box of a thread, or null.
HWND DialogBoxOf(DWORD threadId) {
  HWND found = nullptr;
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM param) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (wcscmp(name, L"#32770") != 0) return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Answers, on a thread of its own, the box that the test thread shows while the window is made, whatever its
// caption, and keeps its caption and text. A creation that has neither shown a box nor ended within 60 s fails
// the test; the answerer goes on looking until it ends.
class ErrorBoxAnswerer {
 public:
  struct Box {
    std::wstring caption;
    std::wstring text;
  };

  ErrorBoxAnswerer() : m_thread([this] { Answer(); }) {}
  ~ErrorBoxAnswerer() { Answered(); }
  ErrorBoxAnswerer(const ErrorBoxAnswerer&) = delete;
  ErrorBoxAnswerer& operator=(const ErrorBoxAnswerer&) = delete;

  // The box once it is answered; empty texts when no box came. Called once the creation has ended.
  const Box& Answered() {
    m_created = true;
    if (m_thread.joinable()) m_thread.join();
    return m_box;
  }

 private:
  void Answer() {
    const DWORD start = GetTickCount();
    bool late = false;
    for (; !m_created; Sleep(50)) {
      if (HWND box = DialogBoxOf(m_creator)) {
        wchar_t text[128] = {};
        GetWindowTextW(box, text, 128);
        m_box.caption = text;
        GetDlgItemTextW(box, 0xFFFF, text, 128);
        m_box.text = text;
        EXPECT_TRUE(PostMessageW(box, WM_COMMAND, IDOK, 0)) << "the error box takes no answer";
        return;
      }
      if (!late && GetTickCount() - start > 60000) {
        late = true;
        ADD_FAILURE() << "the main window's creation neither showed the error box nor ended within 60 s";
        std::fflush(stdout);
      }
    }
  }

  const DWORD m_creator = GetCurrentThreadId();
  std::atomic<bool> m_created{false};
  Box m_box;
  std::thread m_thread;
};

HWND ThreadWindowOfClass(const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    HWND found;
  } search{className, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (wcscmp(name, s->className) == 0) s->found = window;
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class MainWndCreation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The assistant bar's settings come from the registry, so no settings fetch runs.
    for (const wchar_t* name : {L"ShowMiniMenuDeskIcon", L"ShowMiniMenuOnStart", L"ShowPosition"})
      ASSERT_TRUE(WriteCafeDword(name, 0));
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    s_dispatch = new DispatchControl;
  }
  static void TearDownTestSuite() { delete s_dispatch; }

  void TearDown() override {
    CPaintManagerUI::SetResourceDll(nullptr);
    TakeQuit();
  }

  // The window's final message ends the program's loop; this thread has none, and a later box would end on it.
  static void TakeQuit() {
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  // As wWinMain creates it.
  static HWND Create(CMainWnd* window) {
    return window->Create(nullptr, L"VornMenu", kMainWndStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT);
  }

  static DispatchControl* s_dispatch;
};

DispatchControl* MainWndCreation::s_dispatch = nullptr;

TEST_F(MainWndCreation, WithoutItsSkinArchiveTheWindowIsNotMadeAndTheDispatchModuleForgetsIt) {
  struct Case {
    const char* archive;
    HMODULE resources;  // where the window looks for its archive
  } cases[] = {
      {"missing", GetModuleHandleW(L"QV_DispatchModule.dll")},
      {"empty", GetModuleHandleW(nullptr)},  // this program's ZIPRES 109 has no bytes
  };
  for (const Case& c : cases) {
    CPaintManagerUI::SetResourceZip(_T(""), nullptr, 0);  // no archive yet, as at the program's start
    CPaintManagerUI::SetResourceDll(c.resources);
    LogCapture log;
    auto* window = new CMainWnd;
    RegisterModule(window);
    ErrorBoxAnswerer box;
    const HWND made = Create(window);
    EXPECT_EQ(made, nullptr) << c.archive << ": the window is made without its skin";
    const ErrorBoxAnswerer::Box& answered = box.Answered();
    EXPECT_EQ(answered.caption, kErrorBoxCaption) << c.archive;
    EXPECT_EQ(answered.text, kErrorBoxText) << c.archive;
    EXPECT_NE(LogCapture::Find("TesselClien:skin archive RESID:109 missing or empty"), "") << c.archive;
    EXPECT_EQ(s_dispatch->CallListener("JsHandleCallback"), 409)
        << c.archive << ": the dispatch module may call the deleted window";
    if (made) DestroyWindow(made);
    UnRegisterModule();
    TakeQuit();
  }
}

TEST_F(MainWndCreation, AStripWhoseWindowCannotBeMadeIsNeitherPlacedNorClosedLater) {
  // An archive with the main skin alone, as the main window leaves it registered: the strip's skin cannot be
  // built, so its creation fails and its final message deletes it.
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(kSkinWithoutStripId), L"ZIPRES");
  ASSERT_NE(resource, nullptr);
  CPaintManagerUI::SetResourceZip(_T("RESID:109"), LockResource(LoadResource(self, resource)),
                                  SizeofResource(self, resource));
  auto* window = new CMainWnd;
  const HWND made = Create(window);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ThreadWindowOfClass(L"CaptionWnd"), nullptr);
  // What reaches the strip after the creation: the entry's placement, then the menu page's load start.
  window->PlaceCaptionStrip(true);
  SendMessageW(made, WM_HOMEPAGE_LOADSTATE, 1, 0);
  EXPECT_EQ(ThreadWindowOfClass(L"CaptionWnd"), nullptr);
  DestroyWindow(made);
}

}  // namespace
