// The client's own audio session among the default render endpoint's sessions.
#pragma once

#include <windows.h>

#include <mmdeviceapi.h>
#include <audiopolicy.h>

// The volume of the first session (system sounds aside) on the default render endpoint whose process is this
// process or a child of it and runs this program file; null on any failure, a machine without an audio device
// among them. The caller owns the answer.
ISimpleAudioVolume* FindOwnAudioSession();
// The same search over the sessions that enumerator gives (the tests' seam).
ISimpleAudioVolume* FindOwnAudioSession(IMMDeviceEnumerator* enumerator);
// Sets the mute state only when it differs.
void ApplyMute(ISimpleAudioVolume* volume, bool mute);
