// The bar page's region texts on their whole way: the page-request dispatcher parses them, the main window hands
// the regions over as it does (WM_XMINIWIN_CLIENT_REGINS -> SetClientRegions), and the hit test decides the drag.
// Texts that are no JSON, no array, or hold elements without text members change nothing or only what is valid.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientRegions.h"
#include "MainWndMessages.h"
#include "TesselJSEventLogic.h"
#include "UrlCodec.h"
#include "WebMgr.h"

namespace {

constexpr int kBarBrowser = 9;
constexpr wchar_t kClassName[] = L"region_text_main";

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_XMINIWIN_CLIENT_REGINS) {
    SetClientRegions(reinterpret_cast<const ClientRegion*>(wParam), static_cast<int32_t>(lParam));
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class RegionText : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wcex = {sizeof(wcex)};
    wcex.lpfnWndProc = MainWndProc;
    wcex.hInstance = GetModuleHandleW(nullptr);
    wcex.lpszClassName = kClassName;
    ASSERT_TRUE(RegisterClassExW(&wcex)) << "error " << GetLastError();
    m_main = CreateWindowExW(0, kClassName, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wcex.hInstance, nullptr);
    ASSERT_NE(m_main, nullptr) << "error " << GetLastError();
    m_barHost =
        CreateWindowExW(0, kClassName, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wcex.hInstance, nullptr);
    ASSERT_NE(m_barHost, nullptr) << "error " << GetLastError();
    CWebMgr::Instance().AddBrowser(kBarBrowser, m_barHost);
    m_bridge.SetMainWnd(m_main);
    SetClientRegions(nullptr, 0);
  }
  void TearDown() override {
    CWebMgr::Instance().RemoveBrowser(kBarBrowser);
    if (m_barHost) DestroyWindow(m_barHost);
    if (m_main) DestroyWindow(m_main);
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    SetClientRegions(nullptr, 0);
  }

  // The bar page asks FC_XMINIWIN_CLIENT_REGINS with data (the JSON text, URL-encoded here as pages do).
  void PageSends(const std::string& json) {
    const std::string encoded = UrlEncode(json, "%20");
    const std::wstring params = L"opt=FC_XMINIWIN_CLIENT_REGINS&data=" + std::wstring(encoded.begin(), encoded.end());
    VARIANT args[3];
    args[0].vt = VT_I4;
    args[0].lVal = -1;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"FrameCommand");
    args[2].vt = VT_BSTR;
    args[2].bstrVal = SysAllocString(params.c_str());
    m_bridge.DoJsPost(kBarBrowser, "TesselCommunicateAsyn", args, 3);
    VariantClear(&args[1]);
    VariantClear(&args[2]);
  }
  static size_t Stored() {
    ClientRegionList::RegionMap regions;
    g_clientRegions.Get(regions);
    return regions.size();
  }

  HWND m_main = nullptr;
  HWND m_barHost = nullptr;
  CTesselJSEventLogic m_bridge;
};

bool Drags(int x, int y, float scale = 1.0f) { return IsBarCaptionPoint(POINT{x, y}, scale); }

}  // namespace

TEST_F(RegionText, ValidRegionsDecideTheDragAtTheDisplayScale) {
  PageSends(R"([{"id":"search","val":"0,0,100,50"},{"id":"close","val":"900,0,1004,40"}])");
  ASSERT_EQ(Stored(), 2u);
  EXPECT_FALSE(Drags(99, 49));
  EXPECT_TRUE(Drags(100, 10));
  EXPECT_FALSE(Drags(149, 74, 1.5f));
  EXPECT_TRUE(Drags(150, 74, 1.5f));
  EXPECT_FALSE(Drags(1400, 10, 1.5f));
}

TEST_F(RegionText, BadTextsChangeNothingOrOnlyTheirValidElements) {
  PageSends(R"([{"id":"keep","val":"0,0,10,10"}])");
  const std::string tooDeep = std::string(1001, '[') + std::string(1001, ']');
  struct Case {
    const char* text;
    size_t stored;  // regions afterwards, "keep" included
  } cases[] = {
      {"[1,", 1},                                        // no JSON
      {"{\"id\":\"x\",\"val\":\"0,0,5,5\"}", 1},         // no array
      {"\"0,0,5,5\"", 1},                                // a text
      {"[{\"val\":\"20,0,30,10\"},{\"id\":\"n\"}]", 0},  // members missing: nothing valid empties the list
      {"[{\"id\":7,\"val\":\"20,0,30,10\"},{\"id\":\"s\",\"val\":[20,0,30,10]}]", 0},    // members that are no texts
      {"[{\"id\":\"\",\"val\":\"20,0,30,10\"},{\"id\":\"t\",\"val\":\"20,0,30\"}]", 0},  // empty id, three sides
      {"[null,7,\"x\",{\"id\":\"ok\",\"val\":\"20,0,30,10\"}]", 2},                      // junk around one valid region
      {tooDeep.c_str(), 1},  // nested deeper than the reader takes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetClientRegions(nullptr, 0);
    PageSends(R"([{"id":"keep","val":"0,0,10,10"}])");
    PageSends(c.text);
    EXPECT_EQ(Stored(), c.stored);
  }
}

TEST_F(RegionText, AHugeRegionListIsKeptWhole) {
  std::string json = "[";
  for (int i = 0; i < 20000; ++i) {
    json += (i ? "," : "") + std::string("{\"id\":\"r") + std::to_string(i) + "\",\"val\":\"" + std::to_string(i * 2) +
            ",0," + std::to_string(i * 2 + 1) + ",10\"}";
  }
  json += "]";
  PageSends(json);
  EXPECT_EQ(Stored(), 20000u);
  EXPECT_FALSE(Drags(2 * 19999, 5));
  EXPECT_TRUE(Drags(2 * 19999 + 1, 5));
  PageSends("[]");
  EXPECT_EQ(Stored(), 0u);
  EXPECT_FALSE(Drags(1, 5)) << "an emptied list stops the drag";
}
