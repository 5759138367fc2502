/*
 * Runs each URL fetch on a detached thread of its own and hands the FetchResult to a completion
 * callback. Start spawns the thread, and Run waits out a stall and then dispatches on the scheme:
 * http(s) goes to libcurl, file: to the file system, data: is decoded inline and about: gives an
 * empty HTML page. Every libcurl handle joins one process-wide cookie share in CookieStore, which
 * InitCookieStore fills from a DPAPI-encrypted file and FlushCookieStore writes back. Each request
 * reads the conditions in Network(), so tests can stall, fail or abort fetches while they run.
 * Cancellation is an atomic flag polled by the stall loop and the curl callbacks.
 */
#include "src/browser/fetcher.h"

#include <windows.h>
#include <wincrypt.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "include/cef_base.h"
#include "src/common/detached_thread.h"
#include "src/common/url_util.h"

namespace cefimpl {
namespace {

// Process-wide cookie state: the libcurl share that HTTP handles attach to, the cookie file path,
// and a count of flush calls. share_locks holds one mutex per curl_lock_data kind, indexed by the
// value libcurl passes to the lock callbacks.
struct CookieStore {
  std::mutex lock;  // guards the fields; the share has its own locks below
  CURLSH* share = nullptr;
  std::wstring file;
  int flushes = 0;
  std::mutex share_locks[CURL_LOCK_DATA_LAST];
};
// Heap-allocated and never freed: fetch threads may still run at process exit.
CookieStore& Cookies() {
  // The function-local static is initialized only once, even when several threads make the first
  // call at the same time.
  static CookieStore* store = new CookieStore;
  return *store;
}

// Both conversions go through CefString: Narrow yields UTF-8 bytes for libcurl, and Wide turns
// received bytes back into wide strings.
std::string Narrow(const std::wstring& s) { return CefString(s).ToString(); }
std::wstring Wide(const std::string& s) { return CefString(s).ToWString(); }

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Maps a libcurl failure to the net error stored in FetchResult::error. Any code not listed falls
// to the default, so CURLE_SSL_CONNECT_ERROR, for example, gives ERR_FAILED.
int NetErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERR_NAME_NOT_RESOLVED;
    // A proxy that cannot be resolved is reported the same way as an unresolved host.
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERR_CONNECTION_REFUSED;
    case CURLE_OPERATION_TIMEDOUT:
      return ERR_CONNECTION_TIMED_OUT;
    case CURLE_GOT_NOTHING:
      return ERR_EMPTY_RESPONSE;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return ERR_CONNECTION_RESET;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERR_ABORTED;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERR_UNKNOWN_URL_SCHEME;
    case CURLE_URL_MALFORMAT:
      return ERR_INVALID_URL;
    default:
      return ERR_FAILED;
  }
}

// Everything before the first ';' becomes mime_type, with spaces removed. The text after
// 'charset=' becomes charset, with quotes and spaces removed. For 'Text/HTML; Charset="UTF-8"'
// this gives 'text/html' and 'utf-8', both lowercased. When no charset is present, the existing
// charset is left untouched.
void SplitContentType(const std::wstring& value, FetchResult* result) {
  std::wstring v = Lower(value);
  size_t semi = v.find(L';');
  std::wstring type = v.substr(0, semi);
  type.erase(std::remove_if(type.begin(), type.end(), ::iswspace), type.end());
  result->mime_type = type;
  size_t cs = v.find(L"charset=");
  if (cs != std::wstring::npos) {
    std::wstring charset = v.substr(cs + 8);
    charset.erase(std::remove_if(charset.begin(), charset.end(), [](wchar_t c) { return c == L'"' || iswspace(c); }),
                  charset.end());
    result->charset = charset;
  }
}

// Waits while the network is stalled; false when the job was cancelled meanwhile.
bool WaitWhileStalled(const FetchJob& job) {
  // Polls every 20 ms and bails out as soon as cancellation is seen. A job cancelled before any
  // stall also gets false from the final check.
  while (Network().stalled) {
    if (job.cancelled()) return false;
    Sleep(20);
  }
  return !job.cancelled();
}

}  // namespace

NetworkConditions& Network() {
  // Uses the same never-destroyed static as Cookies(), so the conditions stay readable by threads
  // that are still running at exit.
  static NetworkConditions* conditions = new NetworkConditions;
  return *conditions;
}

std::shared_ptr<FetchJob> FetchJob::Start(FetchRequest request, Done done) {
  // The job is created with new because the constructor is private, and make_shared could not
  // reach it.
  std::shared_ptr<FetchJob> job(new FetchJob(std::move(request)));
  // The lambda holds its own shared_ptr, so the job stays alive while Run executes even if the
  // caller drops its pointer. The returned pointer serves the caller for Cancel. done runs on the
  // worker thread.
  StartDetachedThread([job, done = std::move(done)]() mutable { job->Run(std::move(done)); });
  return job;
}

void FetchJob::Run(Done done) {
  FetchResult result;
  Url url;
  ParseUrl(request_.url, &url);
  // A stall ended by cancellation, or a set service_down flag, aborts the fetch before the scheme
  // is looked at.
  if (!WaitWhileStalled(*this) || Network().service_down) {
    result.error = ERR_ABORTED;
  } else if (url.scheme == L"http" || url.scheme == L"https") {
    result = FetchHttp();
  } else if (url.scheme == L"file") {
    result = FetchFile();
  } else if (url.scheme == L"data") {
    result = FetchData();
  } else if (url.scheme == L"about") {
    // Any about: URL yields an empty body with status 0.
    result.mime_type = L"text/html";
  } else {
    result.error = ERR_UNKNOWN_URL_SCHEME;
  }
  // A cancel that lands while a fetcher succeeds is still reported as ERR_ABORTED, but an error
  // already set is kept. done is called once, after all branches.
  if (cancelled_ && result.error == 0) result.error = ERR_ABORTED;
  done(std::move(result));
}

// Performs one request without following redirects. For a 3xx answer, the resolved Location goes
// into redirect_url for the caller to act on. Headers and body are gathered through the callbacks
// below, and the status is read even when the transfer fails.
FetchResult FetchJob::FetchHttp() {
  FetchResult result;
  // A test-forced error returns before any libcurl handle is created.
  if (int forced = Network().forced_error) {
    result.error = forced;
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = ERR_FAILED;
    return result;
  }
  std::string url = Narrow(request_.url), referrer = Narrow(request_.referrer), method = Narrow(request_.method);
  // Sink gives the callbacks both the job, for cancellation checks, and the result being filled.
  // It lives in this stack frame, which outlasts curl_easy_perform.
  struct Sink {
    FetchJob* job;
    FetchResult* result;
  } sink{this, &result};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The limit is read here once and bounds both connecting and the whole transfer. A change to
  // timeout_ms affects only later requests.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(Network().timeout_ms.load()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Network().timeout_ms.load()));
  // An empty string makes libcurl offer every encoding it supports and decode the body itself.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  std::string proxy = Narrow(Network().ProxyServer());
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());  // "" means direct, whatever the environment says
  if (Network().ignore_certificate_errors) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (!referrer.empty()) curl_easy_setopt(curl, CURLOPT_REFERER, referrer.c_str());
  if (method != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  {
    std::lock_guard<std::mutex> lock(Cookies().lock);
    // Without InitCookieStore there is no share, and cookies last only for this one handle.
    if (Cookies().share) curl_easy_setopt(curl, CURLOPT_SHARE, Cookies().share);
  }
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the cookie engine, on the shared store
  curl_slist* headers = nullptr;
  // Each multimap entry becomes one 'Name: value' line, so a repeated name is sent as repeated
  // headers.
  for (const auto& h : request_.headers)
    headers = curl_slist_append(headers, Narrow(h.first + L": " + h.second).c_str());
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* s = static_cast<Sink*>(user);
        // Returning less than was offered makes libcurl stop with a write error. Because
        // cancelled_ is set, the error mapping below reports ERR_ABORTED.
        if (s->job->cancelled()) return 0;
        s->result->body.append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(
      curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* s = static_cast<Sink*>(user);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // A status line starts a new response, such as one following an interim 1xx answer, so
        // headers collected so far are discarded. For 'HTTP/1.1 404 Not Found', the text after the
        // second space, 'Not Found', becomes status_text.
        if (line.compare(0, 5, "HTTP/") == 0) {
          s->result->headers.clear();
          size_t sp = line.find(' ');
          size_t sp2 = sp == std::string::npos ? std::string::npos : line.find(' ', sp + 1);
          if (sp2 != std::string::npos) s->result->status_text = Wide(line.substr(sp2 + 1));
        } else {
          // Lines without a colon, including the blank line that ends the headers, are ignored.
          // Leading spaces are stripped from the value, and the name keeps its case as sent.
          size_t colon = line.find(':');
          if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            s->result->headers.emplace(Wide(line.substr(0, colon)), Wide(value));
          }
        }
        return size * count;
      });
  // The transfer-info callback runs only with progress enabled. It lets cancellation and
  // service_down interrupt a transfer that is stuck waiting for data.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(
      curl, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        auto* job = static_cast<FetchJob*>(user);
        // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
        return job->cancelled() || Network().service_down ? 1 : 0;
      });
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  result.status = static_cast<int>(status);
  if (code != CURLE_OK) {
    // An abort caused by cancellation or service_down is reported as ERR_ABORTED, whatever curl
    // code it produced.
    result.error = (Network().service_down || cancelled_) ? ERR_ABORTED : NetErrorFromCurl(code);
  }
  for (const auto& h : result.headers) {
    std::wstring name = Lower(h.first);
    if (name == L"content-type") SplitContentType(h.second, &result);
    // Location counts only with a 3xx status. It is resolved against the request URL, not against
    // any earlier redirect.
    if (name == L"location" && status >= 300 && status < 400) result.redirect_url = ResolveUrl(request_.url, h.second);
  }
  // Answers without a Content-Type, and failed transfers, default to text/html.
  if (result.mime_type.empty()) result.mime_type = L"text/html";
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}

// Reads the whole file into memory through a 64 KiB stack buffer. Directories and missing paths
// give ERR_FILE_NOT_FOUND, a denied open gives ERR_ACCESS_DENIED, and the MIME type comes from the
// extension.
FetchResult FetchJob::FetchFile() {
  FetchResult result;
  Url url;
  ParseUrl(request_.url, &url);
  std::wstring path = FileUrlToPath(url);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    result.error = ERR_FILE_NOT_FOUND;
    return result;
  }
  // Sharing write and delete lets the read proceed while another process holds the file open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = GetLastError() == ERROR_ACCESS_DENIED ? ERR_ACCESS_DENIED : ERR_FILE_NOT_FOUND;
    return result;
  }
  char buffer[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) result.body.append(buffer, got);
  CloseHandle(file);
  result.status = 200;
  result.status_text = L"OK";
  result.mime_type = MimeTypeForPath(path);
  return result;
}

// Everything before the first comma is the media type, with a trailing ';base64' removed, and an
// empty type means text/plain. The payload is percent-decoded, turned into UTF-8 bytes and then
// base64-decoded when the URL is marked that way. A URL without a comma gives ERR_INVALID_URL.
FetchResult FetchJob::FetchData() {
  // data:[<mime>][;base64],<payload>
  FetchResult result;
  Url url;
  ParseUrl(request_.url, &url);
  std::wstring body = url.opaque;
  size_t comma = body.find(L',');
  if (comma == std::wstring::npos) {
    result.error = ERR_INVALID_URL;
    return result;
  }
  std::wstring meta = Lower(body.substr(0, comma));
  // For 'image/png;base64', the last seven characters are ';base64', which leaves meta as
  // 'image/png'.
  bool base64 = meta.size() >= 7 && meta.compare(meta.size() - 7, 7, L";base64") == 0;
  if (base64) meta.erase(meta.size() - 7);
  SplitContentType(meta.empty() ? L"text/plain" : meta, &result);
  std::string payload = CefString(PercentDecode(body.substr(comma + 1))).ToString();
  if (base64) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    int bits = 0, value = 0;
    for (char c : payload) {
      // Characters outside the alphabet are skipped, including '=' padding and whitespace. NUL is
      // excluded first, because strchr would match the alphabet's terminator.
      const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
      if (!at) continue;
      size_t d = static_cast<size_t>(at - kAlphabet);
      // Each character adds six bits, and once eight are pending the top eight become a byte. For
      // 'TWE', T=19 and W=22 give 12 bits, which emits 0x4D ('M') and leaves 4. E=4 brings the
      // count to 10 and emits 0x61 ('a').
      value = (value << 6) | static_cast<int>(d), bits += 6;
      if (bits >= 8) bits -= 8, decoded.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
    payload = decoded;
  }
  result.body = payload;
  result.status = 200;
  result.status_text = L"OK";
  return result;
}

// Uses the lowercased text after the last dot. 'Page.HTM' gives text/html, while an unknown
// extension or a name without a dot gives application/octet-stream.
std::wstring MimeTypeForPath(const std::wstring& path) {
  std::wstring lower = Lower(path);
  size_t dot = lower.rfind(L'.');
  std::wstring ext = dot == std::wstring::npos ? L"" : lower.substr(dot + 1);
  if (ext == L"htm" || ext == L"html") return L"text/html";
  if (ext == L"js") return L"application/javascript";
  if (ext == L"css") return L"text/css";
  if (ext == L"txt") return L"text/plain";
  if (ext == L"json") return L"application/json";
  if (ext == L"png") return L"image/png";
  if (ext == L"jpg" || ext == L"jpeg") return L"image/jpeg";
  if (ext == L"gif") return L"image/gif";
  return L"application/octet-stream";
}

namespace {

// The cookie file holds the store's lines encrypted for the current user (DPAPI): session tokens are not
// left on disk in clear.
bool ReadProtected(const std::wstring& path, std::string* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string sealed;
  char buffer[16 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) sealed.append(buffer, got);
  CloseHandle(file);
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(&sealed[0])}, out{};
  // An empty file counts as unreadable. Decryption succeeds only for the same Windows user who
  // encrypted the data.
  if (sealed.empty() || !CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return false;
  text->assign(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return true;
}

// Encrypts the text for the current user and writes it to '<path>.new', then renames that file
// over path. A failed encryption or write returns false before the rename, so the previous file
// stays in place.
bool WriteProtected(const std::wstring& path, const std::string& text) {
  DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))}, out{};
  if (!CryptProtectData(&in, L"cookies", nullptr, nullptr, nullptr, 0, &out)) return false;
  std::wstring temporary = path + L".new";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, out.pbData, out.cbData, &written, nullptr) &&
            written == out.cbData;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  LocalFree(out.pbData);
  return ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

// Creates the share on the first call and registers per-kind lock callbacks, so handles on
// different threads take turns with the jar. Later calls keep the share and only change the file
// path. Each line of a readable file is added to the current jar through CURLOPT_COOKIELIST.
void InitCookieStore(const std::wstring& cookie_file) {
  CookieStore& store = Cookies();
  std::lock_guard<std::mutex> lock(store.lock);
  if (!store.share) {
    store.share = curl_share_init();
    curl_share_setopt(store.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // USERDATA points at the never-freed store, so the callbacks can always reach its share_locks.
    curl_share_setopt(store.share, CURLSHOPT_USERDATA, &store);
    curl_share_setopt(
        store.share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
          static_cast<CookieStore*>(user)->share_locks[data].lock();
        });
    curl_share_setopt(
        store.share, CURLSHOPT_UNLOCKFUNC,
        +[](CURL*, curl_lock_data data, void* user) { static_cast<CookieStore*>(user)->share_locks[data].unlock(); });
  }
  // The path is recorded even when reading fails, so a later flush still writes the file.
  store.file = cookie_file;
  std::string lines;
  if (cookie_file.empty() || !ReadProtected(cookie_file, &lines)) return;
  // Load what an earlier run flushed, one Netscape-format line at a time.
  CURL* curl = curl_easy_init();
  // This handle performs no transfer. It only feeds lines into the shared jar.
  curl_easy_setopt(curl, CURLOPT_SHARE, store.share);
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Blank lines are skipped, and a final line without a newline is still loaded.
    if (!line.empty()) curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  curl_easy_cleanup(curl);
}

// Exports the shared jar through a throwaway handle, one line per cookie. The result is empty when
// the share was never created.
std::vector<std::string> CookieLines() {
  CookieStore& store = Cookies();
  std::lock_guard<std::mutex> lock(store.lock);
  std::vector<std::string> out;
  if (!store.share) return out;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_SHARE, store.share);
  curl_slist* list = nullptr;
  curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list);
  for (curl_slist* item = list; item; item = item->next) out.push_back(item->data);
  // libcurl allocates the list, so it is freed here once the lines are copied.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return out;
}

// The lines are fetched before store.lock is taken, because CookieLines locks the same
// non-recursive mutex. The count rises on every call, including calls that return false for lack
// of a path.
bool FlushCookieStore() {
  std::vector<std::string> lines = CookieLines();
  CookieStore& store = Cookies();
  std::lock_guard<std::mutex> lock(store.lock);
  ++store.flushes;
  if (store.file.empty()) return false;
  std::string text;
  // Joins the lines with newlines, matching how InitCookieStore splits the file.
  for (const std::string& line : lines) text += line + "\n";
  return WriteProtected(store.file, text);
}

int CookieFlushCount() {
  std::lock_guard<std::mutex> lock(Cookies().lock);
  return Cookies().flushes;
}

std::wstring CookieFilePath() {
  std::lock_guard<std::mutex> lock(Cookies().lock);
  return Cookies().file;
}

}  // namespace cefimpl
