// The assistant bar as the end-to-end tests start, open and close it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// No bar of an earlier test (one left there is closed first), and the module's settings as those of a new process.
testing::AssertionResult StartWithoutABar();
// The settings with which the main window starts the bar: on, allowed to show, owned by owner, at the top edge.
void StartBarAsTheMainWindowDoes(HWND owner);
// Points the bar at pageUrl, shows it or makes it hidden (as with the default settings) and waits until its page
// has loaded.
testing::AssertionResult OpenBarPage(const std::string& pageUrl, bool show);
// Closes the bar's browser: its host window goes once its owner has heard the browser closed.
testing::AssertionResult CloseBar();
