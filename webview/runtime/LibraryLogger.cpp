/*
 * Builds the library's logger once, for the module that holds this code, found from one of its own
 * functions' addresses.
 */
#include "LibraryLogger.h"

#include "ModuleLogger.h"

LogWriter* GetLogger() {
  static LogWriter* const logger = CreateAppLogger();
  return logger;
}

LogWriter* CreateAppLogger() { return CreateModuleLogger(GetSelfModuleHandle()); }

HMODULE GetSelfModuleHandle() { return ModuleOfAddress(reinterpret_cast<const void*>(&GetSelfModuleHandle)); }
