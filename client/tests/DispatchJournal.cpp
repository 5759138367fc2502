#include "DispatchJournal.h"

#include <gtest/gtest.h>

#include "LoopbackHttp.h"

uint16_t UseOwnDispatchPort() {
  const DWORD port = FreeLoopbackPort();
  EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu", L"DispatchPort", REG_DWORD, &port, sizeof(port)),
            ERROR_SUCCESS);
  return static_cast<uint16_t>(port);
}

Json::Value SendControlMessage(uint16_t port, const Json::Value& message) {
  return HttpCall(port, "POST", "/message", JsonBody(message)).json;
}

Json::Value WaitForJournalEntry(uint16_t port, const std::string& channel, const std::string& command,
                                DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    const Json::Value entries = HttpCall(port, "GET", "/journal").json["entries"];
    for (const Json::Value& entry : entries)
      if (entry["channel"].asString() == channel && (command.empty() || entry["command"].asString() == command))
        return entries;
    if (GetTickCount() - start > timeoutMs) return entries;
    Sleep(100);
  }
}
