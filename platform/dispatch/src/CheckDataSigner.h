// The CheckData signature, computed exactly as the client computes it, and its verification.
#pragma once

#include <cstdint>
#include <string>

#include "QV_DispatchModule.h"

namespace dispatch {

// MD5 over the four time bytes (least significant first) and the key, read as a C text (so it ends at the
// first zero byte), as 32 upper-case hex digits.
std::string SignCheckTime(uint32_t time, const std::string& key);

bool IsCheckDataValid(const CheckData& check, const std::string& key);

}  // namespace dispatch
