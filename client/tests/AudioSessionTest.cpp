// The search for the client's own audio session over a fake set of Core Audio sessions (processes of this test,
// its children and strangers), with every reference given back, the mute switch that only changes what differs,
// the main window's switch over that fake endpoint, and the real search on a machine without audio.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "MainWnd.h"
#include "ProcessQueries.h"
#include "Windows/MainWndAudio.h"

namespace {

// Counts its references so a test sees every object released; lives on the test thread.
template <typename... Interfaces>
class FakeCom : public Interfaces... {
 public:
  virtual ~FakeCom() = default;
  // Release never deletes, even at zero, so a test can read refs afterwards; refs back at 1 means
  // every reference handed out was given back.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;  // the test's own reference; the test deletes the object
};

// One session: its process, whether it is the system sounds session, and its mute state.
class FakeSession : public FakeCom<IAudioSessionControl2, ISimpleAudioVolume> {
 public:
  FakeSession(DWORD processId, bool systemSounds) : processId(processId), systemSounds(systemSounds) {}

  // IUnknown and both session-control interfaces map to the one IAudioSessionControl2 base.
  // ISimpleAudioVolume is given only while refuseVolume is false. Each success adds a reference
  // the caller must release. Any other request leaves the pointer null and returns E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioSessionControl) || iid == __uuidof(IAudioSessionControl2))
      *object = static_cast<IAudioSessionControl2*>(this);
    else if (iid == __uuidof(ISimpleAudioVolume) && !refuseVolume)
      *object = static_cast<ISimpleAudioVolume*>(this);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeCom::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeCom::Release(); }

  // Methods the fake does not support return E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetState(AudioSessionState*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterAudioSessionNotification(IAudioSessionEvents*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterAudioSessionNotification(IAudioSessionEvents*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR*) override { return E_NOTIMPL; }
  // The id is written even when failProcessId makes the call fail. So the failure case in
  // AnyFailureEndsTheSearchWithoutASession only passes if the search acts on the HRESULT rather
  // than on the id.
  HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* id) override {
    *id = processId;
    return failProcessId ? E_FAIL : S_OK;
  }
  // S_OK marks the system sounds session and S_FALSE any other, both being success codes.
  HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override { return systemSounds ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDuckingPreference(BOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE SetMasterVolume(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolume(float*) override { return E_NOTIMPL; }
  // Counts every write, so a test can tell whether ApplyMute wrote when the state already matched.
  // Each write must come without an event context.
  HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID context) override {
    ++setMuteCalls;
    muted = mute;
    EXPECT_EQ(context, nullptr);
    return S_OK;
  }
  // Reports the last value set; a new session starts unmuted.
  HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
    *mute = muted;
    return S_OK;
  }

  DWORD processId;
  bool systemSounds;
  // These switch on the two session failures: no ISimpleAudioVolume, and a failing GetProcessId.
  bool refuseVolume = false;
  bool failProcessId = false;
  BOOL muted = FALSE;
  int setMuteCalls = 0;
};

// The default endpoint with its session manager and enumerator in one object; each step can fail.
class FakeAudio : public FakeCom<IMMDeviceEnumerator, IMMDevice, IAudioSessionManager2, IAudioSessionEnumerator> {
 public:
  // Every interface the fake offers is handed out by the calls below, each returning this same
  // object with one more reference; QueryInterface itself refuses all.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeCom::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeCom::Release(); }

  // IMMDeviceEnumerator
  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
  // Counts each query and expects the render flow and multimedia role. Without a device it returns
  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) with a null device.
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) override {
    *device = nullptr;
    ++endpointQueries;
    EXPECT_EQ(flow, eRender);
    EXPECT_EQ(role, eMultimedia);
    if (!hasDevice) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    AddRef();
    *device = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }
  // IMMDevice
  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD context, PROPVARIANT*, void** object) override {
    *object = nullptr;
    // Only IAudioSessionManager2 can be activated, in-process, and only while failActivate is off.
    EXPECT_EQ(context, static_cast<DWORD>(CLSCTX_INPROC_SERVER));
    if (failActivate || iid != __uuidof(IAudioSessionManager2)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IAudioSessionManager2*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD*) override { return E_NOTIMPL; }
  // IAudioSessionManager2
  HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD, IAudioSessionControl**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override { return E_NOTIMPL; }
  // The manager is its own enumerator; failSessionEnumerator makes this step fail instead.
  HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** enumerator) override {
    *enumerator = nullptr;
    if (failSessionEnumerator) return E_FAIL;
    AddRef();
    *enumerator = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR, IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override { return E_NOTIMPL; }
  // IAudioSessionEnumerator
  HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
    *count = static_cast<int>(sessions.size());
    return S_OK;
  }
  // Fails at failingIndex or outside the list. Otherwise it hands out the listed session with one
  // more reference for the caller to release.
  HRESULT STDMETHODCALLTYPE GetSession(int index, IAudioSessionControl** session) override {
    *session = nullptr;
    if (index == failingIndex || index < 0 || index >= static_cast<int>(sessions.size())) return E_FAIL;
    sessions[index]->AddRef();
    *session = sessions[index];
    return S_OK;
  }

  bool hasDevice = true;
  int endpointQueries = 0;
  bool failActivate = false;
  bool failSessionEnumerator = false;
  // -1 means no index fails.
  int failingIndex = -1;
  // Raw pointers: the sessions belong to the fixture or to the test's stack, not to the fake.
  std::vector<FakeSession*> sessions;
};

// While it lives, this thread's apartment creates the fake endpoint as the system's device enumerator, so that
// the main window's own search runs over it. Lives on the test thread, on one test's stack.
class SystemEndpointStandIn : public FakeCom<IClassFactory> {
 public:
  // Joins an apartment and registers this factory as the in-process class object for
  // MMDeviceEnumerator, for any number of creations, until the destructor revokes it.
  SystemEndpointStandIn() {
    EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    EXPECT_TRUE(SUCCEEDED(CoRegisterClassObject(__uuidof(MMDeviceEnumerator), static_cast<IClassFactory*>(this),
                                                CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie)));
  }
  // Undoes the constructor in reverse order: the class object is revoked before COM is left.
  ~SystemEndpointStandIn() override {
    CoRevokeClassObject(m_cookie);
    CoUninitialize();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == __uuidof(IUnknown) || iid == __uuidof(IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Aggregation and other interfaces are refused. Each creation adds a reference to the embedded
  // endpoint, so endpoint.refs back at 1 means every enumerator created was released.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer || iid != __uuidof(IMMDeviceEnumerator)) return E_NOINTERFACE;
    endpoint.AddRef();
    *object = static_cast<IMMDeviceEnumerator*>(&endpoint);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  FakeAudio endpoint;

 private:
  DWORD m_cookie = 0;
};

// A process started suspended from a program file, ended with the test.
class SuspendedChild {
 public:
  explicit SuspendedChild(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Started suspended, the child has this process as its parent but runs no code while the test
    // looks at its id.
    EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &m_process))
        << "starting a child, error " << GetLastError();
  }
  ~SuspendedChild() {
    // After a failed start the handle is null and there is nothing to end.
    if (!m_process.hProcess) return;
    TerminateProcess(m_process.hProcess, 0);
    EXPECT_EQ(WaitForSingleObject(m_process.hProcess, 10000), WAIT_OBJECT_0)
        << "the suspended child " << m_process.dwProcessId << " did not end within 10 s of its termination";
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
  }
  DWORD Id() const { return m_process.dwProcessId; }

 private:
  PROCESS_INFORMATION m_process{};
};

std::wstring OwnProgram() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// cmd.exe from the system folder, a program other than this test.
std::wstring OtherProgram() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\cmd.exe";
}

class AudioSessionSearch : public ::testing::Test {
 protected:
  // The fixture starts one suspended child of this program and one of cmd.exe for each test and
  // ends both with the fixture.
  AudioSessionSearch() : ownChild(OwnProgram()), otherChild(OtherProgram()) {}

  // A session of the given process; the fixture owns it.
  FakeSession* Session(DWORD processId, bool systemSounds = false) {
    // Each session is added to the fake's list too, so the order of calls is the order of
    // enumeration.
    owned.push_back(std::make_unique<FakeSession>(processId, systemSounds));
    audio.sessions.push_back(owned.back().get());
    return owned.back().get();
  }

  // Runs the search; checks that every reference but the answer's was given back.
  ISimpleAudioVolume* Search() {
    // After the search, the endpoint must be back at 1 reference. The returned session must be at
    // 2, the extra one held by the caller, and every other session at 1.
    ISimpleAudioVolume* volume = FindOwnAudioSession(&audio);
    EXPECT_EQ(audio.refs, 1u) << "the endpoint, manager or enumerator was not released";
    for (const auto& session : owned) {
      const ULONG expected = volume == static_cast<ISimpleAudioVolume*>(session.get()) ? 2u : 1u;
      EXPECT_EQ(session->refs, expected) << "session of process " << session->processId;
    }
    return volume;
  }

  FakeAudio audio;
  std::vector<std::unique_ptr<FakeSession>> owned;
  SuspendedChild ownChild;
  SuspendedChild otherChild;
  // A process that is neither this one nor one of its children: this one's parent.
  const DWORD stranger = static_cast<DWORD>(GetParentProcessId(GetCurrentProcessId()));
};

TEST_F(AudioSessionSearch, TakesTheFirstSessionOfThisProgramInThisProcessOrAChild) {
  struct Case {
    const char* name;
    std::vector<int> sessions;  // 0 this process, 1 own child, 2 other program's child, 3 stranger, 4 system
    int taken;                  // index into sessions, -1 none
  };
  const Case cases[] = {
      {"own process", {0}, 0},
      {"stranger first, then own", {3, 0}, 1},
      {"system sounds of this process skipped", {4, 0}, 1},
      {"child running this program", {2, 3, 1, 0}, 2},
      {"child of another program only", {2, 3}, -1},
      {"no session", {}, -1},
  };
  // Clearing owned deletes the sessions, so the fake's raw list is cleared with it before the
  // case's sessions are made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owned.clear();
    audio.sessions.clear();
    // Indexed by kind. Kind 4 is this process again, made as the system sounds session. In the
    // case {2, 3, 1, 0}, index 2 (the child running this program) is taken ahead of index 3 (this
    // process), because it comes first. The child of cmd.exe and the stranger are passed over.
    const DWORD ids[] = {GetCurrentProcessId(), ownChild.Id(), otherChild.Id(), stranger, GetCurrentProcessId()};
    for (int kind : c.sessions) Session(ids[kind], kind == 4);
    ISimpleAudioVolume* volume = Search();
    if (c.taken < 0) {
      EXPECT_EQ(volume, nullptr);
      continue;
    }
    ASSERT_EQ(volume, static_cast<ISimpleAudioVolume*>(owned[c.taken].get()));
    // Muting through the found volume must change that session alone; the reference the search
    // handed out is then released.
    ApplyMute(volume, true);
    for (size_t i = 0; i < owned.size(); ++i)
      EXPECT_EQ(owned[i]->muted, static_cast<int>(i) == c.taken ? TRUE : FALSE) << "session " << i;
    volume->Release();
  }
}

TEST_F(AudioSessionSearch, AnyFailureEndsTheSearchWithoutASession) {
  struct Case {
    const char* name;
    void (*arrange)(FakeAudio&, FakeSession& first);
  };
  const Case cases[] = {
      {"no audio device", [](FakeAudio& a, FakeSession&) { a.hasDevice = false; }},
      {"no session manager", [](FakeAudio& a, FakeSession&) { a.failActivate = true; }},
      {"no session enumerator", [](FakeAudio& a, FakeSession&) { a.failSessionEnumerator = true; }},
      {"a session that cannot be had", [](FakeAudio& a, FakeSession&) { a.failingIndex = 0; }},
      {"a session without its process", [](FakeAudio&, FakeSession& s) { s.failProcessId = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owned.clear();
    // Each case starts from a fake with no failure switch set. The stranger's session comes first
    // and this process's session second, so every failure strikes before the search reaches its
    // own session, and the search must return nothing rather than go on.
    audio = FakeAudio();
    FakeSession* first = Session(stranger);
    FakeSession* own = Session(GetCurrentProcessId());
    c.arrange(audio, *first);
    EXPECT_EQ(Search(), nullptr);
    EXPECT_EQ(own->setMuteCalls, 0);
  }
  // The own session whose volume cannot be had.
  owned.clear();
  audio = FakeAudio();
  // Two own sessions, the first refusing ISimpleAudioVolume: the search returns nothing rather
  // than taking the second.
  Session(GetCurrentProcessId())->refuseVolume = true;
  Session(GetCurrentProcessId());
  EXPECT_EQ(Search(), nullptr);
}

TEST(MainWndAudio, TheFirstSessionOfThisProgramIsTakenSystemSoundsAndStrangersAside) {
  const DWORD self = GetCurrentProcessId();
  FakeSession systemSounds(self, true);
  FakeSession stranger(4, false);  // a system process, never this program's child
  FakeSession own(self, false);
  FakeSession ownAgain(self, false);
  FakeAudio endpoint;
  endpoint.sessions = {&systemSounds, &stranger, &own, &ownAgain};
  // This process's system sounds session and the stranger are passed over; of the two own
  // sessions, the earlier is returned.
  EXPECT_EQ(FindOwnAudioSession(&endpoint), static_cast<ISimpleAudioVolume*>(&own));

  FakeAudio foreignOnly;
  foreignOnly.sessions = {&systemSounds, &stranger};
  EXPECT_EQ(FindOwnAudioSession(&foreignOnly), nullptr);
}

TEST(MainWndAudio, MuteChangesOnlyWhatDiffers) {
  FakeSession own(GetCurrentProcessId(), false);
  ApplyMute(&own, true);
  ApplyMute(&own, true);
  EXPECT_TRUE(own.muted);
  EXPECT_EQ(own.setMuteCalls, 1);
  ApplyMute(&own, false);
  EXPECT_FALSE(own.muted);
  EXPECT_EQ(own.setMuteCalls, 2);
}

TEST(MainWndAudio, WithoutAnAudioDeviceMutingChangesNothingAndStaysSilent) {
  SystemEndpointStandIn system;
  system.endpoint.hasDevice = false;
  FakeSession own(GetCurrentProcessId(), false);
  system.endpoint.sessions = {&own};
  auto* window = new CMainWnd;
  {
    // Every line logged while the capture lives fails the test.
    LogCapture capture;
    window->SetAudioMute(true);
    window->SetAudioMute(false);
    window->SetAudioMute(true);
    for (const std::string& line : LogCapture::Lines()) ADD_FAILURE() << "logged: " << line;
  }
  EXPECT_EQ(system.endpoint.endpointQueries, 3) << "each call searches again while no session was found";
  delete window;
  EXPECT_EQ(own.setMuteCalls, 0);
  EXPECT_FALSE(own.muted);
  EXPECT_EQ(system.endpoint.refs, 1u) << "the enumerator was not released";
}

TEST(MainWndAudio, TheWindowMutesItsOwnSessionOnlyAndLeavesItUnmuted) {
  SystemEndpointStandIn system;
  FakeSession stranger(4, false);
  FakeSession own(GetCurrentProcessId(), false);
  system.endpoint.sessions = {&stranger, &own};
  auto* window = new CMainWnd;
  // Each step gives the mute requested, the state expected after it and the running count of
  // SetMute calls. The second mute writes nothing because the session is already muted.
  const struct Step {
    bool mute;
    BOOL muted;
    int setMuteCalls;
  } steps[] = {{true, TRUE, 1}, {true, TRUE, 1}, {false, FALSE, 2}, {true, TRUE, 3}};
  for (const Step& step : steps) {
    window->SetAudioMute(step.mute);
    EXPECT_EQ(own.muted, step.muted) << "after SetAudioMute(" << step.mute << ")";
    EXPECT_EQ(own.setMuteCalls, step.setMuteCalls) << "after SetAudioMute(" << step.mute << ")";
  }
  EXPECT_EQ(system.endpoint.endpointQueries, 1) << "the session found first is kept";
  EXPECT_EQ(stranger.setMuteCalls, 0);
  // Deleting the window while it is muted must unmute its session and release the kept volume, as
  // the checks after it show.
  delete window;
  EXPECT_FALSE(own.muted) << "the window gives its audio back unmuted when it goes";
  EXPECT_EQ(own.refs, 1u) << "the kept volume was not released";
  EXPECT_EQ(system.endpoint.refs, 1u);
}

// Wine has no audio device here: the real search finds nothing and says nothing.
TEST(AudioMute, RealSearchWithoutAnAudioDeviceFindsNothing) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  EXPECT_EQ(FindOwnAudioSession(), nullptr);
  EXPECT_EQ(FindOwnAudioSession(), nullptr) << "the second search fails the same way";
  CoUninitialize();
}

}  // namespace
