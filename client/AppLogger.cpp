/*
 * Builds the process-wide logger once, on first use, from the module that holds this code; every
 * later call returns that same pointer.
 */
#include "AppLogger.h"

#include "ModuleLogger.h"

LogWriter* GetLogger() {
  static LogWriter* holder = [] {
    LogWriter* logger = nullptr;
    CreateAppLogger(&logger);
    return logger;
  }();
  return holder;
}

void CreateAppLogger(LogWriter** holder) { *holder = CreateModuleLogger(GetThisModuleHandle()); }

HMODULE GetThisModuleHandle() { return ModuleOfAddress(reinterpret_cast<const void*>(&GetThisModuleHandle)); }
