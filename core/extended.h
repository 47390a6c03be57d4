#pragma once
// The x87 80-bit extended format: the clock arithmetic is worked in it, and the number read from a
// text is given in it. On x86 it is the machine's own long double; elsewhere it is worked in integers,
// to the same bit.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "core/x87_extended.h"

#if defined(__x86_64__) || defined(__i386__)
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "Extended must be the x87 80-bit format");

inline Extended extended_floor(Extended value) { return std::floor(value); }
inline Extended extended_ceil(Extended value) { return std::ceil(value); }
inline std::int64_t extended_round_to_int64(Extended value) { return std::llrint(value); }
inline Extended extended_from_decimal(std::string_view text) {
  return std::strtold(std::string(text).c_str(), nullptr);
}
#else
using Extended = X87Extended;

inline Extended extended_floor(Extended value) { return x87_floor(value); }
inline Extended extended_ceil(Extended value) { return x87_ceil(value); }
inline std::int64_t extended_round_to_int64(Extended value) { return x87_round_to_int64(value); }
inline Extended extended_from_decimal(std::string_view text) { return x87_from_decimal(text); }
#endif
