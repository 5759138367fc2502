// What the runtime tests share: the process's host objects.
#pragma once

#include "LibraryEnd.h"
#include "TestScriptHost.h"

TestScriptHost& Host();
