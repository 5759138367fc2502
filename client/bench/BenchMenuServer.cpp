#include "BenchMenuServer.h"

#include <windows.h>

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

std::unique_ptr<LocalHttpServer> StartBenchMenuServer(const std::string& page) {
  const wchar_t cafeKey[] = L"SOFTWARE\\Halvern Network\\quelmar";
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, cafeKey);
  HttpReply reply;
  reply.path = "/tessel_v5/index.html";
  reply.body = page;
  reply.headers = {"Content-Type: text/html; charset=utf-8"};
  auto server = std::make_unique<LocalHttpServer>(std::vector<HttpReply>{reply}, 8048);
  const std::wstring wide(server->Address().begin(), server->Address().end());
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, cafeKey, L"ServerIpAddress", REG_SZ, wide.c_str(),
                  static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  return server;
}
