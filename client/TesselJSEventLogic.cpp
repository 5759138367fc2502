/*
 * Turns page requests into main-window messages and page callbacks. DoJsPost first checks the
 * browser id against CWebMgr's table and splits the third argument as a query string. Every
 * channel other than "FrameCommand" goes to the main window as a JsAsynCommand record. For a
 * FrameCommand, the "opt" value picks either an inline capability reply (query_interface,
 * FC_GETAPP_VERSION) or a row of kFrameRows, whose action posts a message, sometimes with a heap
 * record the main window then owns. Any other non-empty opt is answered by ReplyClientMsg, and
 * without a main window handle that reply is all a FrameCommand gets.
 */
#include "TesselJSEventLogic.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "AppLogger.h"
#include "CheckDataSigner.h"
#include "CodePage.h"
#include "JsonText.h"
#include "PageText.h"
#include "SystemInfo.h"
#include "TextSplit.h"
#include "UrlCodec.h"
#include "UsageReport.h"
#include "WebMgr.h"
#include "Windows/MainWndMessages.h"

namespace {

using ParamMap = std::map<std::string, std::string>;

// The lowest page version IsWebUpWndSupported accepts; it is also written into the Init log line.
const char kStandardPageVersion[] = "3.19.7.24";

// A FrameCommand on its way through the table; lives for one DoJsPost.
struct FrameRequest {
  HWND mainWnd;
  int browserId;
  // params and values refer to DoJsPost's locals, so a FrameRequest must not outlive that call;
  // anything posted onward is copied first, as PostParamCopy does.
  const std::string& params;
  const ParamMap& values;

  // A missing key reads as an empty string, so Number gives 0 for it through atoi; use Has to tell
  // an absent key from one set to "" or "0".
  std::string Value(const char* key) const {
    auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
  }
  bool Has(const char* key) const { return values.count(key) != 0; }
  int Number(const char* key) const { return atoi(Value(key).c_str()); }
};

// The names query_interface reports as supported. It is a function-local static, built on first
// use and then shared by every call.
const std::set<std::string>& SupportedInterfaces() {
  static const std::set<std::string> names = {"FC_CLOSE",
                                              "FC_MIN_GAME",
                                              "FC_MINIWIN_HIDE",
                                              "FC_MINIWIN_ENABLE",
                                              "FC_XMINIWIN_SHOW",
                                              "FC_XMINICFG_SET",
                                              "FC_XMINIWIN_CLIENT_REGINS",
                                              "FC_MIN",
                                              "FC_RESTORE",
                                              "FC_DESTORY",
                                              "FC_DATA_SEND",
                                              "FC_GETAPP_VERSION",
                                              "FC_OPEN_DEVTOOL",
                                              "FC_OPEN_MINI_DEVTOOL",
                                              "FC_OPEN_NETBARNOTICE_DEVTOOL",
                                              "FC_DATA_SET",
                                              "ShellRun",
                                              "WinStat",
                                              "invoke",
                                              "revoke",
                                              "Init",
                                              "query_interface"};
  return names;
}

// Empty unless the argument exists and is a non-null BSTR; the wide text goes through
// WideToAnsiOrEmpty. DoJsPost reads index 1 as the channel name and index 2 as the parameters.
std::string AnsiArgument(const VARIANT* args, int argCount, int index) {
  if (!args || index >= argCount || args[index].vt != VT_BSTR || !args[index].bstrVal) return std::string();
  return WideToAnsiOrEmpty(args[index].bstrVal);
}

void Post(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) { PostMessageW(wnd, message, wParam, lParam); }

// A record that belongs to the main window once posted; freed here when the post fails.
template <typename Record>
void PostRecord(HWND wnd, UINT message, Record* record) {
  if (!PostMessageW(wnd, message, reinterpret_cast<WPARAM>(record), 0)) delete record;
}

// Copies the raw, undecoded parameter text, because request.params refers to a local of DoJsPost
// that is gone by the time the main window handles the message.
void PostParamCopy(const FrameRequest& request, UINT message) {
  PostRecord(request.mainWnd, message, new std::string(request.params));
}

// The data value is URL-decoded, converted from UTF-8 to ANSI and parsed as JSON; only an array or
// null counts as valid. For example, {"id":"bar","val":"0,10,200,40"} becomes
// ClientRegion{"bar",0,10,200,40}. Elements without a non-empty string id or a string val are
// skipped rather than failing the whole list.
std::vector<ClientRegion> ParseClientRegions(const std::string& data, bool& valid) {
  std::vector<ClientRegion> regions;
  Json::Value root;
  valid = ParseJsonText(Utf8ToAnsiOrEmpty(UrlDecode(data)), root) && (root.isArray() || root.isNull());
  if (!valid) return regions;
  for (const Json::Value& element : root) {
    if (!element.isObject() || !element["id"].isString() || !element["val"].isString()) continue;
    std::string id = element["id"].asString();
    if (id.empty()) continue;
    std::vector<std::string> pieces = SplitString(element["val"].asString(), ",");
    // SplitString drops empty pieces, so "0,,5,5" yields three pieces and the element is skipped
    // rather than read with a 0.
    if (pieces.size() != 4) continue;
    regions.push_back(ClientRegion{id, atoi(pieces[0].c_str()), atoi(pieces[1].c_str()), atoi(pieces[2].c_str()),
                                   atoi(pieces[3].c_str())});
  }
  return regions;
}

void SendClientRegions(const FrameRequest& request) {
  if (!request.Has("data")) return;
  bool valid = false;
  std::vector<ClientRegion> regions = ParseClientRegions(request.Value("data"), valid);
  if (!valid) return;
  // SendMessageW rather than a post, because the vector lives only in this frame and the window
  // must read the regions before the call returns. A valid empty list ("[]" or "null") still sends
  // wParam 0 and lParam 0. A missing or malformed data value sends nothing.
  SendMessageW(request.mainWnd, WM_XMINIWIN_CLIENT_REGINS,
               regions.empty() ? 0 : reinterpret_cast<WPARAM>(regions.data()), static_cast<LPARAM>(regions.size()));
}

// Tells the browser's top window that the page has loaded. When a version is given, it hands
// _strdup copies of version and ename (empty when absent) to the main window and reports to
// "GameInfo" whether that version supports the web update window.
void PageInitialised(const FrameRequest& request) {
  HWND top = CWebMgr::Instance().GetTopWnd(request.browserId);
  if (IsWindow(top)) Post(top, WM_FC_SETLOADED, 0, 0);
  if (!request.Has("version")) return;
  std::string version = request.Value("version");
  char* versionCopy = _strdup(version.c_str());
  char* enameCopy = _strdup(request.Value("ename").c_str());
  if (!PostMessageW(request.mainWnd, WM_FC_SET_PAGE_VERSION, reinterpret_cast<WPARAM>(versionCopy),
                    reinterpret_cast<LPARAM>(enameCopy))) {
    free(versionCopy);
    free(enameCopy);
  }
  bool supported = IsWebUpWndSupported(version);
  CheckData check;
  FillCheckData(check);
  SendMsg("GameInfo", "SupportWebUpWnd", check, supported ? "1" : "0");
  CLIENT_LOG_AS("CTesselJSEventLogic::DoJsPost", "init version:%s,stand version:%s,support:%s", version.c_str(),
                kStandardPageVersion, supported ? "support" : "not support");
}

// Requests that start programs or reach other programs come only from the main page.
bool FromMainPage(const FrameRequest& request, const char* opt) {
  // A refusal is only logged; DoJsPost still answers the FrameCommand with ReplyClientMsg.
  if (CWebMgr::Instance().IsMainBrowser(request.browserId)) return true;
  CLIENT_LOG("%s refused,browserid:%d is not the main page", opt, request.browserId);
  return false;
}

// Maps one opt name to its action. DoJsPost scans the rows in order and runs the first match, so a
// later row with the same name would never run.
struct FrameRow {
  const char* opt;
  void (*act)(const FrameRequest& request);
};

const FrameRow kFrameRows[] = {
    {"FC_CLOSE",
     [](const FrameRequest& r) {
       ReportMenuAction(2, 5, L"主选单关闭");
       Post(r.mainWnd, WM_FC_CLOSE, 0, 0);
     }},
    {"FC_MIN_GAME",
     [](const FrameRequest& r) {
       ReportMenuAction(2, 8, L"更新位启动");
       Post(r.mainWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
     }},
    {"FC_MINIWIN_HIDE", [](const FrameRequest& r) { Post(r.mainWnd, WM_MINIWIN_HIDE, 0, 0); }},
    {"FC_XMINIWIN_SHOW", [](const FrameRequest& r) { Post(r.mainWnd, WM_MINIWIN_SHOW, 1, 0); }},
    {"FC_XMINIWIN_CLIENT_REGINS", SendClientRegions},
    {"FC_MINIWIN_ENABLE",
     [](const FrameRequest& r) {
       // Only an explicit enable value is forwarded, and its text goes through atoi: "1" posts 1,
       // and a non-number posts 0.
       if (r.Has("enable")) Post(r.mainWnd, WM_MINIWIN_ENABLE, static_cast<WPARAM>(r.Number("enable")), 0);
     }},
    {"FC_MIN",
     [](const FrameRequest& r) {
       ReportMenuAction(2, 6, L"主选单最小化");
       Post(r.mainWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
     }},
    {"FC_RESTORE",
     [](const FrameRequest& r) { Post(r.mainWnd, WM_SHOWMAINWINDOW, 2, r.Value("type") == "0" ? 2 : -1); }},
    {"FC_DESTORY", [](const FrameRequest& r) { Post(r.mainWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"FC_DATA_SEND",
     [](const FrameRequest& r) {
       if (FromMainPage(r, "FC_DATA_SEND")) PostParamCopy(r, WM_FC_DATA_SEND);
     }},
    {"FC_DATA_SET", [](const FrameRequest& r) { PostParamCopy(r, WM_FC_DATA_SET); }},
    {"FC_XMINICFG_SET", [](const FrameRequest&) {}},
    {"FC_OPEN_DEVTOOL", [](const FrameRequest& r) { Post(r.mainWnd, WM_FC_OPEN_DEVTOOL, 0, 0); }},
    {"FC_OPEN_MINI_DEVTOOL", [](const FrameRequest& r) { Post(r.mainWnd, WM_FC_OPEN_DEVTOOL, 1, 0); }},
    {"FC_OPEN_NETBARNOTICE_DEVTOOL", [](const FrameRequest& r) { Post(r.mainWnd, WM_FC_OPEN_DEVTOOL, 2, 0); }},
    {"ShellRun",
     [](const FrameRequest& r) {
       if (FromMainPage(r, "ShellRun")) PostParamCopy(r, WM_FC_SHELLRUN);
     }},
    {"WinStat", [](const FrameRequest& r) { Post(r.mainWnd, WM_FC_WINSTAT, 0, 0); }},
    {"invoke",
     [](const FrameRequest& r) {
       // The rectangle is heap-allocated because the post outlives this call; missing coordinates
       // read as 0. wParam 1 marks a rectangle in lParam, unlike revoke's 0, which carries none.
       RECT* rect = new RECT{r.Number("left"), r.Number("top"), r.Number("right"), r.Number("bottom")};
       if (!PostMessageW(r.mainWnd, WM_FC_INVOKE, 1, reinterpret_cast<LPARAM>(rect))) delete rect;
     }},
    {"revoke", [](const FrameRequest& r) { Post(r.mainWnd, WM_FC_INVOKE, 0, 0); }},
    {"Init", PageInitialised},
};

// The two capability replies carry the request's "interface"; the version reply is its own "fn".
Json::Value CapabilityReply(const char* fn, const FrameRequest& request) {
  // task_id and interface are echoed as given, or empty when absent; callers fill "pars".
  Json::Value text;
  text["fn"] = fn;
  text["task_id"] = AnsiJson(request.Value("task_id"));
  text["interface"] = AnsiJson(request.Value("interface"));
  return text;
}

}  // namespace

bool IsWebUpWndSupported(const std::string& pageVersion) {
  std::vector<std::string> standard = SplitString(kStandardPageVersion, ".");
  std::vector<std::string> page = SplitString(pageVersion, ".");
  if (standard.size() != 4 || page.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    long long have = _atoi64(page[i].c_str());
    long long want = _atoi64(standard[i].c_str());
    if (have != want) return have > want;
  }
  return true;
}

// Returns true without using its arguments, as do the two callback hooks below, which also change
// nothing.
bool CTesselJSEventLogic::DoJsSend(int, const char*, const VARIANT*, int, VARIANT*) { return true; }

bool CTesselJSEventLogic::OnBeforeJsCallback(int, const char*, const char*, VARIANT*&, int&) { return true; }

void CTesselJSEventLogic::OnAfterJsCallback(int, const char*, const char*, VARIANT*) {}

// The argument is wrapped as a single BSTR converted from ANSI, and VariantClear frees it as soon
// as SendJsCommand2 returns, so the callee has to use or copy it before then.
void CTesselJSEventLogic::CallJs(const std::string& function, const std::string& argument, int browserId) {
  std::vector<VARIANT> args(1);
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(AnsiToWide(argument).c_str());
  CWebMgr::Instance().SendJsCommand2(browserId, function, args);
  VariantClear(&args[0]);
}

void CTesselJSEventLogic::ReplyClientMsg(const std::string& info, const std::string& taskId, int browserId) {
  CallJs("JsHandleCallback", WritePageText(ClientMsgText(info, taskId, Json::Value())), browserId);
}

// Returns true on every path, whether the request was carried out, refused or dropped.
bool CTesselJSEventLogic::DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) {
  // Only the client's own browsers may ask.
  if (!CWebMgr::Instance().HasBrowser(browserId)) {
    CLIENT_LOG("DoJsPost ignored,browserid:%d is not in the browser table", browserId);
    return true;
  }
  // Missing or non-string arguments give empty texts, so an empty channel name is forwarded as an
  // asynchronous command.
  std::string name = AnsiArgument(args, argCount, 1);
  std::string params = AnsiArgument(args, argCount, 2);
  ParamMap values;
  ParseQueryString(params, values);
  // The atomic is read once here, so every branch below sees the same handle even if SetMainWnd
  // runs in the meantime.
  HWND mainWnd = m_hMainWnd;

  if (name != "FrameCommand") {
    if (!mainWnd) {
      CLIENT_LOG("DoJsPost dropped,no main window yet,channel:%s", name.c_str());
      return true;
    }
    // The browser id travels as decimal text, and the main window owns the record after a
    // successful post.
    PostRecord(mainWnd, WM_JS_ASYN_COMMAND, new JsAsynCommand{name, params, std::to_string(browserId)});
    return true;
  }

  CLIENT_LOG("FrameCommand:%s", params.c_str());
  FrameRequest request{mainWnd, browserId, params, values};
  std::string opt = request.Value("opt");
  // Without a main window no action runs, not even the capability replies, but a non-empty opt
  // still gets the generic reply below.
  if (mainWnd) {
    if (opt == "query_interface") {
      Json::Value text = CapabilityReply("query_interface_callback", request);
      // An absent interface reads as empty, which is not in the set, so it gets 0.
      text["pars"]["is_support"] = SupportedInterfaces().count(request.Value("interface")) ? 1 : 0;
      CallJs("JsHandleCallback", WritePageText(text), browserId);
      return true;
    }
    if (opt == "FC_GETAPP_VERSION") {
      Json::Value text = CapabilityReply("getapp_version_callback", request);
      text["pars"]["version"] = AnsiJson(GetOwnFileVersion());
      text["pars"]["exe_version"] = AnsiJson(GetOwnFileVersion());
      text["pars"]["product_version"] = AnsiJson(GetProductVersion());
      CallJs("JsHandleCallback", WritePageText(text), browserId);
      return true;
    }
    for (const FrameRow& row : kFrameRows) {
      if (opt == row.opt) {
        row.act(request);
        break;
      }
    }
  }
  // Sent for handled, refused, unknown and window-less opts alike; only the two capability replies
  // return before reaching this line.
  if (!opt.empty()) ReplyClientMsg(opt, request.Value("task_id"), browserId);
  return true;
}
