#include "LibraryLogger.h"

#include <string>

LogWriter* GetLogger() {
    static LogWriter* const logger = CreateAppLogger();
    return logger;
}

LogWriter* CreateAppLogger() {
    LogWriter* record = LogWriterCreate();
    if (!record) return nullptr;

    char module[2048] = {};
    GetModuleFileNameA(GetSelfModuleHandle(), module, sizeof module);
    std::string path = module;
    size_t slash = path.find_last_of('\\');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameStart, 259);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);

    path.resize(nameStart);
    path += "log";
    CreateDirectoryA(path.c_str(), nullptr);
    path += "\\" + name + ".log";
    LogWriterSetFile(record, path.c_str());
    return record;
}

HMODULE GetSelfModuleHandle() {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(&GetSelfModuleHandle), &info, sizeof info) == 0) return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}
