/*
 * Implements the two worker jobs. The notice reader walks the paths in each pass, reads the first
 * file that opens and hands the text to the main window in one blocking send. The settings fetch
 * makes a retried HTTP GET into a string. It checks that the reply is a success object and posts
 * messages only for the fields that are integers.
 */
#include "BackgroundFetch.h"

#include <json/json.h>

#include <cstdio>
#include <memory>

#include "AppLogger.h"
#include "ClientRegistryKeys.h"
#include "CodePage.h"
#include "CurlHttpGet.h"
#include "JsonText.h"
#include "Registry.h"
#include "Windows/MainWndMessages.h"

namespace {

// Read size per fread call; a shorter read ends the file.
constexpr size_t kNoticeChunk = 10240;
constexpr long kSettingsTimeoutSeconds = 5;
constexpr int kSettingsRetries = 3;

// Appends every byte up to the end of the file or a read error.
void AppendFile(FILE* file, std::string& text) {
  std::unique_ptr<char[]> chunk(new char[kNoticeChunk]);
  for (;;) {
    const size_t got = fread(chunk.get(), 1, kNoticeChunk, file);
    text.append(chunk.get(), got);
    // A full chunk loops for more, so a file whose size is an exact multiple of the chunk costs
    // one extra read that returns 0.
    if (got < kNoticeChunk) return;
  }
}

bool IsInteger(const Json::Value& value) {
  // The type check rules out reals such as 2.0, which isInt alone accepts; isInt rules out values
  // beyond int, such as an unsigned 3000000000.
  return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

// A document whose root is not an object counts as not parsed.
bool ParseObject(const std::string& text, Json::Value& root) { return ParseJsonText(text, root) && root.isObject(); }

bool IsSuccess(const Json::Value& root) {
  const Json::Value& status = root["status"];
  // The compare ignores case, so "SUCCESS" also matches; a status of success without a data object
  // still counts as failure.
  return status.isString() && _stricmp(status.asCString(), "success") == 0 && root["data"].isObject();
}

// Only the body of the successful attempt is parsed: each attempt starts an empty body.
void ForgetEarlierAttempt(void* sink) { static_cast<std::string*>(sink)->clear(); }

}  // namespace

NoticeSource DefaultNoticeSource() {
  return {{"D:\\sysset\\notice.json", "C:\\Program Files (x86)\\Vorn\\appdata\\notice.json"}, 21, 5000};
}

DWORD WINAPI _getNoticeBardata(LPVOID mainWnd) {
  return _getNoticeBardata(static_cast<HWND>(mainWnd), DefaultNoticeSource());
}

DWORD _getNoticeBardata(HWND mainWnd, const NoticeSource& source) {
  std::string notice;
  for (int pass = 0; pass < source.passes; ++pass) {
    for (const std::string& path : source.paths) {
      // Each path starts from an empty text, so an opened but empty file ends the pass with
      // nothing and the pass waits and repeats.
      notice.clear();
      // read-only, so that a read-only notice file still shows; not inherited, so that no process started
      // meanwhile keeps the file from being replaced
      FILE* file = fopen(path.c_str(), "rbN");
      CLIENT_LOG("NetNoticeWnd OpenFile:%s,errcode:%d", path.c_str(), static_cast<int>(GetLastError()));
      if (!file) continue;
      AppendFile(file, notice);
      fclose(file);
      // Only the first path that opens is read in a pass, even if its file is empty; the later
      // paths are not tried.
      break;
    }
    if (!notice.empty()) break;
    // The wait also follows the last pass, so with the defaults a missing file delays the empty
    // report by 21 × 5 s = 105 s.
    Sleep(source.waitMs);
  }
  // SendMessageW returns only after the window procedure has handled the message, so the pointer
  // to this local stays valid for the whole handler.
  SendMessageW(mainWnd, WM_NETBAR_NOTICE_DATAREADY, reinterpret_cast<WPARAM>(&notice), 0);
  return 0;
}

std::string MiniSettingsAddress() {
  std::wstring server, netbarId;
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"ServerIpAddress", server, true);
  RegReadString(HKEY_LOCAL_MACHINE, kCafeSettingsKey, L"NetbarId", netbarId, true);
  return "http://" + WideToAnsiStr(server) + ":8048/tessel_v5/api/mini/config?gid=" + WideToAnsiStr(netbarId);
}

DWORD WINAPI _getMiniXCfg(LPVOID mainWnd) {
  CLIENT_LOG("_getMiniXCfg start lparams:%lld", static_cast<long long>(reinterpret_cast<intptr_t>(mainWnd)));
  return _getMiniXCfg(static_cast<HWND>(mainWnd), MiniSettingsAddress());
}

DWORD _getMiniXCfg(HWND mainWnd, const std::string& address) {
  std::string body;
  CURLcode result = CURLE_FAILED_INIT;
  {
    CurlHttpGet get;
    result =
        get.Get(address, MiniCfgWriteCallback, &body, kSettingsTimeoutSeconds, kSettingsRetries, ForgetEarlierAttempt);
  }
  CLIENT_LOG("_getMiniXCfg ret:%d data:%s", static_cast<int>(result), body.c_str());
  if (result == CURLE_OK) {
    Json::Value root;
    if (!ParseObject(body, root)) {
      CLIENT_LOG("_getMiniXCfg parse json failed");
    } else if (!IsSuccess(root)) {
      CLIENT_LOG("_getMiniXCfg parse status not success");
    } else {
      const Json::Value& data = root["data"];
      const Json::Value& position = data["position"];
      const Json::Value& desktopIcon = data["desktop_icon_show_status"];
      if (IsInteger(position) && IsInteger(desktopIcon)) {
        CLIENT_LOG("_getMiniXCfg WM_XMINICFG_SET");
        // wParam is 1 when desktop_icon_show_status is 1 or more, else 0; lParam is 0 only when
        // position is 2. For example, position 2 with icon 0 posts (0, 0).
        PostMessageW(mainWnd, WM_XMINICFG_SET, desktopIcon.asInt() >= 1 ? 1 : 0, position.asInt() != 2 ? 1 : 0);
      }
      const Json::Value& show = data["show_status"];
      // show_status is judged on its own, even when position or icon was missing; a nonzero value
      // posts a show, while zero posts nothing.
      if (IsInteger(show)) {
        CLIENT_LOG("_getMiniXCfg WM_MINIWIN_SHOW");
        if (show.asInt() != 0) PostMessageW(mainWnd, WM_MINIWIN_SHOW, 1, 0);
      }
    }
  }
  CLIENT_LOG("_getMiniXCfg exit");
  return 0;
}

size_t MiniCfgWriteCallback(char* data, size_t size, size_t count, void* sink) {
  // Even with a null sink every byte is reported as consumed, since libcurl aborts a transfer
  // whose callback returns fewer bytes.
  if (sink) static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}
