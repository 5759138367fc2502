// How long the client's tests wait at most for steps that a slow machine or a busy loop on every core makes long: a
// process start under Wine, which takes seconds there, or the X server's drawing. These bound hangs: only a step
// that never comes exceeds them.
#pragma once

#include <windows.h>

// A small program of the tests' own (a stand-in, a probe, a sender) started and run to its ready point or its end.
constexpr DWORD kSmallProgramMs = 60000;
// A new browser's first page: the browser's renderer is a process of its own, started before the page loads.
constexpr DWORD kFirstPageLoadMs = 60000;
// A paint of a window of the test's own on the screen, which the X server draws in its own time.
constexpr DWORD kOnScreenMs = 10000;
