/*
 * Finds the volume of this program's own audio session on the default multimedia render endpoint
 * and mutes or unmutes through it. FindOwnAudioSession walks the endpoint's sessions in order,
 * ProbeSession sorts each one, and IsOwnProgram checks the process id, its parent and the
 * executable name. Every COM reference taken along the way is released before returning, except
 * the volume handed to the caller.
 */
#include "MainWndAudio.h"

#include <cwchar>

#include "ProcessQueries.h"

namespace {

// Nulls the pointer after releasing it and skips a null one, so the cleanup is the same however
// far a chain of calls got before one failed.
template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

bool IsOwnProgram(DWORD processId) {
  const DWORD self = GetCurrentProcessId();
  // A process counts only when it is this process or a direct child of it; a child running a
  // different executable is still rejected below.
  if (processId != self && static_cast<DWORD>(GetParentProcessId(processId)) != self) return false;
  wchar_t own[MAX_PATH] = {}, other[MAX_PATH] = {};
  // A failed name lookup on either side means not own; the names must match exactly, case
  // included, as wcscmp compares them.
  return GetProcessExeName(self, own, MAX_PATH) && GetProcessExeName(processId, other, MAX_PATH) &&
         wcscmp(own, other) == 0;
}

// What one session of the enumerator gives the search.
enum class SessionProbe { kNotOwn, kOwn, kFailed };

// The volume gets a reference only on kOwn; kFailed covers a failed query or process-id lookup.
SessionProbe ProbeSession(IAudioSessionControl* session, ISimpleAudioVolume*& volume) {
  IAudioSessionControl2* control = nullptr;
  if (FAILED(session->QueryInterface(__uuidof(IAudioSessionControl2), reinterpret_cast<void**>(&control))))
    return SessionProbe::kFailed;
  SessionProbe probe = SessionProbe::kNotOwn;
  DWORD processId = 0;
  // IsSystemSoundsSession returns S_OK only for the system sounds session, which is left as
  // kNotOwn and so does not stop the search.
  if (control->IsSystemSoundsSession() != S_OK) {
    if (FAILED(control->GetProcessId(&processId)))
      probe = SessionProbe::kFailed;
    else if (IsOwnProgram(processId))
      probe = SUCCEEDED(control->QueryInterface(__uuidof(ISimpleAudioVolume), reinterpret_cast<void**>(&volume)))
                  ? SessionProbe::kOwn
                  : SessionProbe::kFailed;
  }
  control->Release();
  return probe;
}

}  // namespace

// Every failure ends the search without a session.
ISimpleAudioVolume* FindOwnAudioSession(IMMDeviceEnumerator* enumerator) {
  IMMDevice* device = nullptr;
  IAudioSessionManager2* manager = nullptr;
  IAudioSessionEnumerator* sessions = nullptr;
  ISimpleAudioVolume* volume = nullptr;
  int count = 0;
  // The && chain stops at the first failing call; the interfaces of later steps stay null and the
  // Release calls below skip them.
  if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &device)) &&
      SUCCEEDED(device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER, nullptr,
                                 reinterpret_cast<void**>(&manager))) &&
      SUCCEEDED(manager->GetSessionEnumerator(&sessions)) && SUCCEEDED(sessions->GetCount(&count))) {
    SessionProbe probe = SessionProbe::kNotOwn;
    // The loop stops at the first kOwn or kFailed, so one broken session ends the whole search
    // rather than being skipped; a count of zero returns null.
    for (int i = 0; i < count && probe == SessionProbe::kNotOwn; ++i) {
      IAudioSessionControl* session = nullptr;
      if (FAILED(sessions->GetSession(i, &session))) break;
      probe = ProbeSession(session, volume);
      session->Release();
    }
  }
  Release(sessions);
  Release(manager);
  Release(device);
  return volume;
}

ISimpleAudioVolume* FindOwnAudioSession() {
  IMMDeviceEnumerator* enumerator = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator))))
    return nullptr;
  ISimpleAudioVolume* volume = FindOwnAudioSession(enumerator);
  enumerator->Release();
  return volume;
}

void ApplyMute(ISimpleAudioVolume* volume, bool mute) {
  BOOL muted = FALSE;
  if (FAILED(volume->GetMute(&muted))) return;
  // Compares as booleans because a BOOL may be any nonzero value, e.g. muted 1 with mute true
  // makes no call; a failed SetMute is ignored.
  if ((muted != FALSE) != mute) volume->SetMute(mute ? TRUE : FALSE, nullptr);
}
