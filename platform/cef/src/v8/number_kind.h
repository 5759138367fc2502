// CEF's classification of script numbers.
#pragma once

#include <cmath>
#include <cstdint>

namespace cefimpl {

enum class NumberKind { kInt, kUInt, kDouble };

// INT when the number is an int32, else UINT when it is a uint32, else DOUBLE; -0 and NaN are doubles.
inline NumberKind ClassifyNumber(double value) {
  if (value == 0 && std::signbit(value)) return NumberKind::kDouble;
  if (value >= INT32_MIN && value <= INT32_MAX && value == static_cast<double>(static_cast<int32_t>(value)))
    return NumberKind::kInt;
  if (value >= 0 && value <= UINT32_MAX && value == static_cast<double>(static_cast<uint32_t>(value)))
    return NumberKind::kUInt;
  return NumberKind::kDouble;
}

}  // namespace cefimpl
