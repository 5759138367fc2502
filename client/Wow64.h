// Whether the process runs under WOW64 (a 32-bit process on 64-bit Windows).
#pragma once

// The system's IsWow64Process is looked up once and kept; false when the system has none.
bool IsWow64Cached();
// The same, looking the function up on every call.
bool IsWow64();
