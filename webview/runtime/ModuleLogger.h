// Set-up shared by the loggers of both modules: each module logs beside its own file.
#pragma once

#include <windows.h>

#include "LogWriter.h"

// A new logger whose day files go to the folder "log" beside the module file and are named after it (the
// folder is created when missing); null when memory is short.
LogWriter* CreateModuleLogger(HMODULE module);
// The module whose image holds address (its allocation base); null when the query fails.
HMODULE ModuleOfAddress(const void* address);
