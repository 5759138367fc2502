// Scenarios that need a process of their own (the library starts once per process): a test program starts itself
// with "--scenario=<name>"; the scenario's exit code is 0 when every check held, and it prints what failed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The scenario named on this process's command line; empty in the normal test run and in CEF sub-processes.
std::string ScenarioOfCommandLine();
// Prints the failed check and answers 1.
int Fail(const char* what);

// Runs a scenario in a child process and answers its exit code: -1 when it did not start, -2 when it did not end
// within 60 s (it is ended then, as by EndChild). With a folder, the program and its companion modules are first copied
// there (logs and marker files then stay apart); extraArgs follow the scenario switch.
int RunScenarioChild(const std::string& name, const std::wstring& folder = std::wstring(),
                     const std::wstring& extraArgs = std::wstring(), const std::vector<HMODULE>& companions = {});
// Ends the child unless it has ended, waiting up to 5 s for its end, and closes its handles; nothing when it was
// never started (a null process handle). Answers whether it has ended: a child still running is told of on the
// output, and its files must stay.
bool EndChild(PROCESS_INFORMATION& process);
// A fresh folder under the temporary folder.
std::wstring MakeScratchFolder(const std::wstring& stem);
// A fresh folder holding an empty file named like this program with the given extension.
std::wstring MakeFolderWithMarker(const std::wstring& extension);
