// HTTP GET over libcurl's easy interface: status 200 or nothing, with retries, and cookies carried from one
// successful fetch to the next fetch of the process.
#pragma once

#include <curl/curl.h>

#include <list>
#include <string>

#include "SimpleLock.h"

// The cookies of the last successful fetch that had any, as libcurl's cookie-list lines; under g_cookieLock.
extern std::list<std::string> g_savedCookies;
extern CSimpleLock g_cookieLock;

// libcurl's global state, started and ended once by the program entry.
void CurlGlobalInit();
void CurlGlobalCleanup();

// Belongs to one thread (its creator, which owns it).
class CurlHttpGet {
 public:
  CurlHttpGet();
  ~CurlHttpGet();
  CurlHttpGet(const CurlHttpGet&) = delete;
  CurlHttpGet& operator=(const CurlHttpGet&) = delete;

  // Up to retries + 1 attempts, 50 ms apart, each limited to timeoutSeconds. The write callback receives the
  // body of every attempt; attemptStart, when given, is called with writeData before each attempt, so a caller
  // can keep the last attempt's body alone. CURLE_OK on status 200, CURLE_FAILED_INIT without a handle, else
  // CURLE_HTTP_RETURNED_ERROR.
  using AttemptStart = void (*)(void* writeData);
  CURLcode Get(const std::string& url, curl_write_callback write, void* writeData, long timeoutSeconds, int retries,
               AttemptStart attemptStart = nullptr);

 private:
  static void SaveCookies(CURL* handle);

  CURL* m_handle;
};
