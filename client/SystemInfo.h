// Small system queries several parts of the client share. The caches are filled without a lock: their first
// use is on the main thread during start-up.
#pragma once

#include <string>

// "ProductVersion" of the cafe settings in the ANSI code page; empty when missing.
std::string GetProductVersion();
// The program file's fixed file version as "a.b.c.d", computed once (again while it is empty).
std::string GetOwnFileVersion();
// "SupportBq" is non-zero; read and logged once per process.
bool IsSupportBq();
// The computer name, cached after the first successful query; true always.
bool GetComputerNameCached(std::string& name);
// 2 when the cafe's desktop shell (a window of class "QV_MsDesktop") runs in its "Farnlow" mode, else 1.
int GetDesktopType();
// Empties the caches above, so that the next queries read afresh: a test's seam.
void ForgetSystemInfoCaches();
