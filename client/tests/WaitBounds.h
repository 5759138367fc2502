// How long the client's tests wait at most for steps that start a process under Wine, which takes seconds on a
// slow machine or beside a busy loop on every core. These bound hangs: only a step that never comes exceeds them.
#pragma once

#include <windows.h>

// A small program of the tests' own (a stand-in, a probe, a sender) started and run to its ready point or its end.
constexpr DWORD kSmallProgramMs = 60000;
// A new browser's first page: the browser's renderer is a process of its own, started before the page loads.
constexpr DWORD kFirstPageLoadMs = 60000;
