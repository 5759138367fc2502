// The search for the client's own audio session over a fake audio endpoint (the real one is missing under Wine),
// and the mute switch that only changes what differs.
#include "MainWndAudio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One session of the endpoint and its volume. Lives on the test's stack; reference counts are not kept.
class FakeSession : public IAudioSessionControl2, public ISimpleAudioVolume {
 public:
  FakeSession(DWORD processId, bool systemSounds) : m_processId(processId), m_systemSounds(systemSounds) {}

  // The session-control interfaces and IUnknown share the IAudioSessionControl2 base, and
  // ISimpleAudioVolume gets its own base, so the code under test can move from a session's control
  // to its volume. Any other id nulls the pointer and returns E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(IAudioSessionControl2) || iid == __uuidof(IAudioSessionControl) || iid == __uuidof(IUnknown))
      *object = static_cast<IAudioSessionControl2*>(this);
    else if (iid == __uuidof(ISimpleAudioVolume))
      *object = static_cast<ISimpleAudioVolume*>(this);
    else
      return (*object = nullptr), E_NOINTERFACE;
    return S_OK;
  }
  // Counts stay at 1 and nothing is freed, because each object lives on the test's stack; Release
  // calls by the code under test are harmless.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // Members that the search and the mute switch do not need report E_NOTIMPL, so a call to one of
  // them shows up as a failed HRESULT instead of a made-up value.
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
  // The id given at construction: the test's own process id for its own sessions, and 4 for the
  // stranger.
  HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* id) override { return (*id = m_processId), S_OK; }
  // S_FALSE is still a success code, so only a comparison with S_OK separates the system-sounds
  // session from the others.
  HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override { return m_systemSounds ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDuckingPreference(WINBOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE SetMasterVolume(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolume(float*) override { return E_NOTIMPL; }
  // Counts every write and keeps the state, so a test can see whether ApplyMute wrote when the
  // state already matched.
  HRESULT STDMETHODCALLTYPE SetMute(WINBOOL mute, LPCGUID) override {
    ++setMuteCalls;
    muted = mute;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(WINBOOL* mute) override { return (*mute = muted), S_OK; }

  // Public, so that tests read them directly; a session starts unmuted with no writes.
  BOOL muted = FALSE;
  int setMuteCalls = 0;

 private:
  DWORD m_processId;
  bool m_systemSounds;
};

// The default render endpoint with its session manager and enumerator in one object.
class FakeEndpoint : public IMMDeviceEnumerator,
                     public IMMDevice,
                     public IAudioSessionManager2,
                     public IAudioSessionEnumerator {
 public:
  // Holds raw pointers in the given order, which GetSession indexes; the sessions must outlive the
  // endpoint.
  explicit FakeEndpoint(std::vector<FakeSession*> sessions) : m_sessions(std::move(sessions)) {}

  // The endpoint refuses every interface here, so the code under test must reach the sessions
  // through GetDefaultAudioEndpoint, Activate and GetSessionEnumerator, each of which returns this
  // same object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    return (*object = nullptr), E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) override {
    // Only the default render endpoint for the multimedia role is served; any other flow or role
    // gets E_INVALIDARG.
    if (flow != eRender || role != eMultimedia) return E_INVALIDARG;
    *device = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
    // Only the session manager can be activated; any other interface id gets E_NOINTERFACE.
    if (iid != __uuidof(IAudioSessionManager2)) return E_NOINTERFACE;
    *object = static_cast<IAudioSessionManager2*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD, IAudioSessionControl**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override { return E_NOTIMPL; }
  // The same object also serves as the session enumerator.
  HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** sessions) override {
    *sessions = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR, IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
    *count = static_cast<int>(m_sessions.size());
    return S_OK;
  }
  // Hands out the session at index as its IAudioSessionControl base, in construction order.
  HRESULT STDMETHODCALLTYPE GetSession(int index, IAudioSessionControl** session) override {
    *session = m_sessions[index];
    return S_OK;
  }

 private:
  std::vector<FakeSession*> m_sessions;
};

// The system-sounds session carries this process's id and comes first, so the search must skip it
// by kind as well as the stranger by id. Of the two own sessions the first one wins, and the
// result is compared with its ISimpleAudioVolume base.
TEST(MainWndAudio, TheFirstSessionOfThisProgramIsTakenSystemSoundsAndStrangersAside) {
  const DWORD self = GetCurrentProcessId();
  FakeSession systemSounds(self, true);
  FakeSession stranger(4, false);  // a system process, never this program's child
  FakeSession own(self, false);
  FakeSession ownAgain(self, false);
  FakeEndpoint endpoint({&systemSounds, &stranger, &own, &ownAgain});
  EXPECT_EQ(FindOwnAudioSession(&endpoint), static_cast<ISimpleAudioVolume*>(&own));

  // With only system sounds and a stranger, nothing is found and the result is null.
  FakeEndpoint foreignOnly({&systemSounds, &stranger});
  EXPECT_EQ(FindOwnAudioSession(&foreignOnly), nullptr);
}

TEST(MainWndAudio, MuteChangesOnlyWhatDiffers) {
  FakeSession own(GetCurrentProcessId(), false);
  ApplyMute(&own, true);
  // The second call asks for the state the session already has, so setMuteCalls stays at 1.
  // Switching back to false writes once more, for 2 writes in total.
  ApplyMute(&own, true);
  EXPECT_TRUE(own.muted);
  EXPECT_EQ(own.setMuteCalls, 1);
  ApplyMute(&own, false);
  EXPECT_FALSE(own.muted);
  EXPECT_EQ(own.setMuteCalls, 2);
}

}  // namespace
