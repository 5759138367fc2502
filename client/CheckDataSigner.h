// Signing of the CheckData record that goes with every request to the dispatch module.
#pragma once

#include <cstdint>
#include <string>

#include "QV_DispatchModule.h"

// The signature of time under key: MD5 of the four time bytes (least significant first) followed by the key,
// hashed up to the first zero byte, so a time with a zero byte signs only the bytes before it.
std::string SignCheckTime(uint32_t time, const std::string& key);

// Sets check.time to the low 32 bits of the current Unix time and check.sign to its signature under the
// shared check-data key. Fill one just before the requests that carry it.
void FillCheckData(CheckData& check);
