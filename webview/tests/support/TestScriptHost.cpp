/*
 * Carries out the host rules that the header lists. In a renderer it registers the two script
 * objects and answers synchronous calls, before-callbacks and after-callbacks; in the browser
 * process it records each post and runs the test's reaction on it. Every member shared between
 * threads is read and written under m_lock, since the library calls in from more than one thread.
 * WaitForPost and WaitForReport poll Posts while they pump the caller's messages.
 */
#include "TestScriptHost.h"

#include <oleauto.h>

#include "PumpWait.h"
#include "TestText.h"
#include "VariantText.h"

// An object that already exists is kept, and each member forwards all its arguments to the native
// function of its own name.
const wchar_t kTestSyncObjectCode[] =
    L"var QVTestSyn;\n"
    L"if (!QVTestSyn) QVTestSyn = {};\n"
    L"(function() {\n"
    L"  QVTestSyn.Describe = function() {\n"
    L"    native function Describe();\n"
    L"    return Describe.apply(null, arguments);\n"
    L"  };\n"
    L"  QVTestSyn.PostCPPTask = function() {\n"
    L"    native function PostCPPTask();\n"
    L"    return PostCPPTask.apply(null, arguments);\n"
    L"  };\n"
    L"})();\n";

const wchar_t kTestAsyncObjectCode[] =
    L"var QVTestAsyn;\n"
    L"if (!QVTestAsyn) QVTestAsyn = {};\n"
    L"(function() {\n"
    L"  QVTestAsyn.Post = function() {\n"
    L"    native function Post();\n"
    L"    return Post.apply(null, arguments);\n"
    L"  };\n"
    L"  QVTestAsyn.SendCPPTask = function() {\n"
    L"    native function SendCPPTask();\n"
    L"    return SendCPPTask.apply(null, arguments);\n"
    L"  };\n"
    L"})();\n";

namespace {

std::string Describe(int browserId, const char* functionName, const VARIANT* args, int argCount) {
  return "id=" + std::to_string(browserId) + ";fn=" + functionName + ";" + VariantsText(args, argCount);
}

}  // namespace

void TestScriptHost::OnWebKitInitialized() {
  m_exports.registerSync(L"QVTestSyn", kTestSyncObjectCode);
  m_exports.registerAsync(L"QVTestAsyn", kTestAsyncObjectCode);
  // Registrations with a missing or empty text leave the pairs above in place.
  m_exports.registerSync(L"QVTestSyn", L"");
  m_exports.registerSync(L"", kTestAsyncObjectCode);
  m_exports.registerAsync(nullptr, kTestSyncObjectCode);
  m_exports.registerAsync(L"QVTestAsyn", nullptr);
}

void TestScriptHost::OnContextInitialized() { m_contextInitialized = true; }

void TestScriptHost::OnBeforeCommandLineProcessing(const char* processType) {
  // An empty processType means the browser process, so only there are the switches appended; the
  // repeated "test-b" and the null name and value test appendCmdline's handling of such input.
  if (*processType) return;
  m_exports.appendCmdline(L"test-b", L"1");
  m_exports.appendCmdline(L"test-a", nullptr);
  m_exports.appendCmdline(L"test-b", L"2");
  m_exports.appendCmdline(nullptr, L"x");
}

bool TestScriptHost::DoJsSend(int browserId, const char* functionName, const VARIANT* args, int argCount,
                              VARIANT* result) {
  // A BSTR's VariantText starts with the eight characters "VT_BSTR:", which substr(8) cuts off: a
  // first argument "uint" gives the request "uint". With no arguments, or a first argument that is
  // not a BSTR, the request is empty.
  std::string request = (argCount > 0 && args[0].vt == VT_BSTR) ? VariantText(args[0]).substr(8) : std::string();
  if (std::string(functionName) == "SendCPPTask") {
    // Only "none" answers true and leaves *result unset; every other request sets *result and
    // answers false.
    if (request == "uint")
      *result = MakeUint(0xFFFFFFFFu);
    else if (request == "ui4")
      *result = MakeUi4(5);
    else if (request == "bool")
      *result = MakeBool(static_cast<VARIANT_BOOL>(0xFFFF));
    else if (request == "int")
      *result = MakeInt(-7);
    else if (request == "none")
      return true;
    else if (request == "after") {
      // operator[] makes an empty entry for a browser that has had no after-callback yet, so the
      // answer is then an empty BSTR.
      std::lock_guard<std::mutex> hold(m_lock);
      *result = MakeBstr(WideOfUtf8(m_lastAfter[browserId]).c_str());
    } else {
      *result = MakeBstr(WideOfUtf8(Describe(browserId, functionName, args, argCount)).c_str());
    }
    return false;
  }
  *result = MakeBstr(WideOfUtf8(Describe(browserId, functionName, args, argCount)).c_str());
  return false;
}

bool TestScriptHost::OnBeforeJsCallback(int browserId, const char* messageName, const char* functionName,
                                        VARIANT*& extraArgs, int& extraCount) {
  if (std::string(functionName) != "withExtras") return false;
  std::lock_guard<std::mutex> hold(m_lock);
  // The extras are built once and kept in the member, so the pointer handed back stays valid after
  // this returns; every call shares the same three values.
  if (m_extras.empty()) m_extras = {MakeI4(42), MakeBstr(L"extra"), MakeUi4(1)};
  extraArgs = m_extras.data();
  extraCount = static_cast<int>(m_extras.size());
  return false;
}

void TestScriptHost::OnAfterJsCallback(int browserId, const char* messageName, const char* functionName,
                                       VARIANT* result) {
  std::lock_guard<std::mutex> hold(m_lock);
  // There is one entry for each browser, replaced on every callback, so "after" reads only the
  // latest one.
  m_lastAfter[browserId] = std::string(messageName) + "|" + functionName + "|" + VariantText(*result);
}

bool TestScriptHost::DoJsPost(int browserId, const char* messageName, const VARIANT* args, int argCount) {
  PostRecord record;
  record.browserId = browserId;
  record.name = messageName;
  record.args = VariantsText(args, argCount);
  // texts[0] is the callback id; a page report's tag and text then sit at positions 2 and 3.
  for (int i = 0; i < argCount; ++i) record.texts.push_back(VariantText(args[i]));
  record.threadId = GetCurrentThreadId();
  std::function<void(const PostRecord&)> reaction;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_posts.push_back(record);
    // The reaction is copied under the lock and run after the lock is released, so a reaction that
    // calls Posts or SetPostReaction does not deadlock on the non-recursive m_lock.
    reaction = m_reaction;
  }
  if (reaction) reaction(record);
  return false;
}

void TestScriptHost::SetPostReaction(std::function<void(const PostRecord&)> reaction) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_reaction = std::move(reaction);
}

std::vector<PostRecord> TestScriptHost::Posts() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_posts;
}

// Passing this as WaitForPost's `from` skips the posts that came before it, such as those of an
// earlier test.
size_t TestScriptHost::Mark() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_posts.size();
}

bool TestScriptHost::WaitForPost(const std::function<bool(const PostRecord&)>& match, DWORD timeoutMs,
                                 PostRecord* found, size_t from) {
  return PumpUntil(
      [&] {
        std::vector<PostRecord> posts = Posts();
        // Posts copies the list under the lock, so match runs without holding it; the first match
        // from `from` on is the one returned.
        for (size_t i = from; i < posts.size(); ++i) {
          const PostRecord& record = posts[i];
          if (!match(record)) continue;
          if (found) *found = record;
          return true;
        }
        return false;
      },
      timeoutMs);
}

bool TestScriptHost::WaitForReport(const std::string& tag, DWORD timeoutMs, std::string* text, size_t from) {
  PostRecord record;
  bool seen = WaitForPost(
      [&](const PostRecord& post) {
        // A report arrives as [id, VT_EMPTY, tag, text], so texts[2] must be "VT_BSTR:" followed
        // by exactly the tag.
        return post.name == "PostCPPTask" && post.texts.size() >= 4 && post.texts[2] == "VT_BSTR:" + tag;
      },
      timeoutMs, &record, from);
  // substr(8) drops the "VT_BSTR:" prefix from texts[3].
  if (seen && text) *text = record.texts[3].substr(8);
  return seen;
}
