// The single-instance and restart policy of the browser process: forced restarts, the start report, the
// hand-over to a running client and the take-over from a broken one.
#pragma once

#include <windows.h>

#include <string>

// 1: go on and become the running instance; 0: end this process with exit code 0. Called once by wWinMain on
// the main thread, before anything else of the browser process starts. commandLine may be null; the
// semaphore is not used.
int OnProgramEntry(const wchar_t* commandLine, bool otherInstanceRuns, HANDLE semaphore);

// Writes content to the file in binary mode, truncated or appended, with sharing allowed; false when the file
// cannot be opened.
bool WriteTextFile(const std::string& path, const std::string& content, bool append);
