// The library's process-wide logger: its day files go to the folder "log" beside the library module.
#pragma once

#include <windows.h>

#include "LogWriter.h"

// Built on first use, thread-safely, and kept until the process ends; null only when memory was short.
LogWriter* GetLogger();
LogWriter* CreateAppLogger();
// The module that holds this code, so that the library logs beside itself and not beside the executable.
HMODULE GetSelfModuleHandle();
