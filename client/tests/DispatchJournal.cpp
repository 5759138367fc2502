/*
 * Helpers for talking to the dispatch module's control server over loopback HTTP on a port the
 * test picks and writes into the registry value DispatchPort. Through that port the test posts
 * messages to the client's main window, asks the module to call its listener, and polls the
 * journal of requests the client sent.
 */
#include "DispatchJournal.h"

#include <gtest/gtest.h>

#include "LoopbackHttp.h"

uint16_t UseOwnDispatchPort() {
  const DWORD port = FreeLoopbackPort();
  // The registry value is a REG_DWORD, so the port stays a DWORD here and is narrowed only on
  // return.
  EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu", L"DispatchPort", REG_DWORD, &port, sizeof(port)),
            ERROR_SUCCESS);
  return static_cast<uint16_t>(port);
}

Json::Value SendControlMessage(uint16_t port, const Json::Value& message) {
  const HttpAnswer answer = HttpCall(port, "POST", "/message", JsonBody(message));
  EXPECT_EQ(answer.status, 200) << "the dispatch module did not deliver " << JsonBody(message) << answer.body;
  return answer.json;
}

testing::AssertionResult CallMenuPage(uint16_t port, const std::string& function, const std::string& argument) {
  Json::Value call;
  call["function"] = function;
  call["argument"] = argument;
  const HttpAnswer answer = HttpCall(port, "POST", "/listener", JsonBody(call));
  // Only 202 counts as taken; any other status fails, with the status and body in the message.
  if (answer.status == 202) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the dispatch module did not take the call " << JsonBody(call) << ": "
                                     << answer.status << " " << answer.body;
}

Json::Value WaitForJournalEntry(uint16_t port, const std::string& channel, const std::string& command, DWORD timeoutMs,
                                size_t count) {
  const DWORD start = GetTickCount();
  for (;;) {
    const Json::Value entries = HttpCall(port, "GET", "/journal").json["entries"];
    size_t found = 0;
    for (const Json::Value& entry : entries)
      found += entry["channel"].asString() == channel && (command.empty() || entry["command"].asString() == command);
    if (found >= count) return entries;
    // Unsigned subtraction stays right across a tick-count wrap. With timeoutMs 0 this is true
    // after the first read, so the journal is returned without a failure.
    if (GetTickCount() - start >= timeoutMs) {
      if (timeoutMs > 0)
        ADD_FAILURE() << found << " of " << count << " journal entries on " << channel << " for "
                      << (command.empty() ? "any command" : command) << " within " << timeoutMs << " ms";
      return entries;
    }
    Sleep(100);
  }
}
