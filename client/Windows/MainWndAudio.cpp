#include "MainWndAudio.h"

#include <cwchar>

#include "ProcessQueries.h"

namespace {

template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

bool IsOwnProgram(DWORD processId) {
  const DWORD self = GetCurrentProcessId();
  if (processId != self && static_cast<DWORD>(GetParentProcessId(processId)) != self) return false;
  wchar_t own[MAX_PATH] = {}, other[MAX_PATH] = {};
  return GetProcessExeName(self, own, MAX_PATH) && GetProcessExeName(processId, other, MAX_PATH) &&
         wcscmp(own, other) == 0;
}

ISimpleAudioVolume* OwnVolumeOf(IAudioSessionControl* session) {
  IAudioSessionControl2* control = nullptr;
  if (FAILED(session->QueryInterface(__uuidof(IAudioSessionControl2), reinterpret_cast<void**>(&control))))
    return nullptr;
  ISimpleAudioVolume* volume = nullptr;
  DWORD processId = 0;
  if (control->IsSystemSoundsSession() != S_OK && SUCCEEDED(control->GetProcessId(&processId)) &&
      IsOwnProgram(processId)) {
    if (FAILED(control->QueryInterface(__uuidof(ISimpleAudioVolume), reinterpret_cast<void**>(&volume))))
      volume = nullptr;
  }
  control->Release();
  return volume;
}

}  // namespace

ISimpleAudioVolume* FindOwnAudioSession(IMMDeviceEnumerator* enumerator) {
  IMMDevice* device = nullptr;
  IAudioSessionManager2* manager = nullptr;
  IAudioSessionEnumerator* sessions = nullptr;
  ISimpleAudioVolume* volume = nullptr;
  int count = 0;
  if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &device)) &&
      SUCCEEDED(device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER, nullptr,
                                 reinterpret_cast<void**>(&manager))) &&
      SUCCEEDED(manager->GetSessionEnumerator(&sessions)) && SUCCEEDED(sessions->GetCount(&count))) {
    for (int i = 0; i < count && !volume; ++i) {
      IAudioSessionControl* session = nullptr;
      if (FAILED(sessions->GetSession(i, &session))) continue;
      volume = OwnVolumeOf(session);
      session->Release();
    }
  }
  Release(sessions);
  Release(manager);
  Release(device);
  return volume;
}

void ApplyMute(ISimpleAudioVolume* volume, bool mute) {
  BOOL muted = FALSE;
  if (FAILED(volume->GetMute(&muted))) return;
  if ((muted != FALSE) != mute) volume->SetMute(mute ? TRUE : FALSE, nullptr);
}
