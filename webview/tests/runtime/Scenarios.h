// The runtime test program's scenarios (see ChildProcess.h).
#pragma once

#include <string>

int RunScenario(const std::string& name);
