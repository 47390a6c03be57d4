#pragma once
// The x87 80-bit extended format: the clock arithmetic is worked in it, and the number read from a
// text is given in it.

#include <limits>

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "Extended must be the x87 80-bit format");
