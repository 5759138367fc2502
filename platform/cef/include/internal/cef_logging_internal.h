#pragma once

#include <cstddef>

// Writes one log entry ("[pid:tid:MMDD/HHMMSS.mmm:SEVERITY:file(line)] message"); FATAL ends the process.
void cef_log(const char* file, int line, int severity, const char* message);
int cef_get_min_log_level();
int cef_get_vlog_level(const char* file_start, size_t N);
