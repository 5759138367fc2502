/*
 * Each CurlHttpGet keeps one easy handle across its calls. Get sets the request options, loads the
 * shared cookie lines into the handle's cookie engine, and performs attempts until one answers
 * 200. SaveCookies then copies the handle's cookies back into g_savedCookies for the next fetch on
 * any thread.
 */
#include "CurlHttpGet.h"

#include <windows.h>

std::list<std::string> g_savedCookies;
CSimpleLock g_cookieLock;

void CurlGlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }
void CurlGlobalCleanup() { curl_global_cleanup(); }

CurlHttpGet::CurlHttpGet() : m_handle(curl_easy_init()) {}

CurlHttpGet::~CurlHttpGet() {
  if (m_handle) curl_easy_cleanup(m_handle);
}

CURLcode CurlHttpGet::Get(const std::string& url, curl_write_callback write, void* writeData, long timeoutSeconds,
                          int retries, AttemptStart attemptStart) {
  // A handle that the constructor failed to create is tried again here.
  if (!m_handle) m_handle = curl_easy_init();
  if (!m_handle) return CURLE_FAILED_INIT;

  curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, "");  // cookie engine on, no file read
  {
    CAutoCritSec guard(g_cookieLock);
    if (g_savedCookies.empty()) {
      // With nothing saved, the handle's cookies from earlier fetches are erased; otherwise the
      // saved lines are added to whatever the handle already holds.
      curl_easy_setopt(m_handle, CURLOPT_COOKIELIST, "ALL");
    } else {
      for (const std::string& line : g_savedCookies) curl_easy_setopt(m_handle, CURLOPT_COOKIELIST, line.c_str());
    }
  }
  // No read function: the request sends no body.
  curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, writeData);
  // Several threads fetch: libcurl must not use signals for its time-outs.
  curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
  curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, timeoutSeconds);
  // The option is in seconds, so names resolved by this reused handle stay cached that long.
  curl_easy_setopt(m_handle, CURLOPT_DNS_CACHE_TIMEOUT, 259200L);

  // Example: retries 2 gives attempts 0, 1 and 2, with a 50 ms sleep only after the first two
  // failures.
  for (int attempt = 0; attempt <= retries; ++attempt) {
    if (attemptStart) attemptStart(writeData);
    curl_easy_perform(m_handle);  // a failed transfer shows as response code 0
    long status = 0;
    // Any other status, such as 404 or an unfollowed redirect, counts as a failed attempt.
    if (curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200) {
      SaveCookies(m_handle);
      return CURLE_OK;
    }
    if (attempt < retries) Sleep(50);
  }
  return CURLE_HTTP_RETURNED_ERROR;
}

void CurlHttpGet::SaveCookies(CURL* handle) {
  CAutoCritSec guard(g_cookieLock);
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return;
  // A handle without cookies yields null, which leaves the saved list as it was.
  if (cookies) {
    g_savedCookies.clear();
    for (const curl_slist* line = cookies; line; line = line->next) g_savedCookies.emplace_back(line->data);
  }
  curl_slist_free_all(cookies);
}
