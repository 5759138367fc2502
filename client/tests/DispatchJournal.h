// The dispatch module stand-in inside a started VornMenu.exe, seen from the test: a control port of the test's
// own (the setting DispatchPort) and the journal of the client's requests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <string>

// Picks a free loopback port and writes it as DispatchPort; answers the port.
uint16_t UseOwnDispatchPort();
// POST /message: a message to the client's main window (members as the control server takes them).
Json::Value SendControlMessage(uint16_t port, const Json::Value& message);
// POST /listener: the module calls its listener, and the client's main window calls the menu page's function with
// argument; fails the test when the module did not take the call.
testing::AssertionResult CallMenuPage(uint16_t port, const std::string& function, const std::string& argument);
// The journal entries; waits up to timeoutMs for `count` entries with that channel and command (any command when
// command is empty), and fails the test when they did not come in that time. A timeoutMs of 0 only reads the
// journal.
Json::Value WaitForJournalEntry(uint16_t port, const std::string& channel, const std::string& command, DWORD timeoutMs,
                                size_t count = 1);
