// Registry keys of the client, both under HKLM and read with the 64-bit view argument set.
#pragma once

// The cafe's management software keeps the client's settings here; the client never writes under it.
constexpr wchar_t kCafeSettingsKey[] = L"SOFTWARE\\Halvern Network\\quelmar";
// The client's own key: what it records at start and the keys it shares with its peers.
constexpr wchar_t kClientKey[] = L"SOFTWARE\\VornMenu";
