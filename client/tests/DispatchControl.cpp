/*
 * Test control for the dispatch module's HTTP server. The constructor picks a free loopback port,
 * stores it as DispatchPort in a registry key under HKEY_LOCAL_MACHINE and only then calls
 * InitHttpServer. After that, each method makes one plain HTTP call on that port, and the
 * destructor stops the server.
 */
#include "DispatchControl.h"

#include <windows.h>

#include "LoopbackHttp.h"
#include "QV_DispatchModule.h"

DispatchControl::DispatchControl() : m_port(FreeLoopbackPort()) {
  DWORD port = m_port;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VornMenu", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    // The port is copied into a DWORD so that REG_DWORD gets four bytes; if the key cannot be
    // opened, the write is skipped and construction goes on.
    RegSetValueExW(key, L"DispatchPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof(port));
    RegCloseKey(key);
  }
  InitHttpServer();
}

DispatchControl::~DispatchControl() { UnInitHttpServer(); }

bool DispatchControl::ClearJournal() { return HttpCall(m_port, "DELETE", "/journal").status == 200; }

// Returns the reply JSON's "entries" member, which reads as a null value when the reply has none.
Json::Value DispatchControl::Journal() { return HttpCall(m_port, "GET", "/journal").json["entries"]; }

bool DispatchControl::SetReply(const std::string& channel, const std::string& command, const std::string& reply,
                               const char* data) {
  Json::Value body;
  // The data field is sent only when a text is given.
  if (data) body["data"] = data;
  body["channel"] = channel;
  body["command"] = command;
  body["reply"] = reply;
  return HttpCall(m_port, "PUT", "/replies", JsonBody(body)).status == 200;
}

int DispatchControl::CallListener(const std::string& function) {
  Json::Value body;
  body["function"] = function;
  return HttpCall(m_port, "POST", "/listener", JsonBody(body)).status;
}
