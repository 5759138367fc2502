// The balloon that tells the user the client's service is broken (a second start with "vorn_fatal").
#pragma once

#include <windows.h>

// Shows the shell's notification balloon with icon 103 of instance and waits until it is clicked, closed or
// times out. Answers the HRESULT of creating the notification object.
HRESULT ShowServiceErrorBalloon(HINSTANCE instance);
