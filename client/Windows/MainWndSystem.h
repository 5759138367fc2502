// The main window's size rule for its system messages, without a window: the only size it may take for a screen
// and a display scale.
#pragma once

#include <windows.h>

// The only size the main window may take: the table size for the screen width, with the width thresholds and
// the size both scaled by the display scale dpi (percent).
SIZE EnforcedWindowSize(int screenWidth, int dpi);
