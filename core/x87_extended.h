#pragma once
// The x87 80-bit extended format worked in integers, for processors that have no such format (on
// 64-bit ARM `long double` has 113 significant bits, so the clock's arithmetic would round
// elsewhere). Every operation gives what the x87 gives at its default precision: 64 significant bits,
// rounded to nearest with ties to even, as does every conversion into it and out of it, and reading a
// decimal number.
//
// Its domain is the x87's normal numbers and zero, the only values the clock and the texts make: it has
// no infinities, not-a-numbers or subnormal numbers, a division by zero is not defined, and beyond the
// x87's range (about 1e-4932 to 1e4932) its exponent goes on where the x87's would end.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string_view>

class X87Extended {
 public:
  constexpr X87Extended() = default;
  // Exact, as on the x87: every 64-bit integer and every double has 64 significant bits or fewer.
  template <std::integral Integer>
  X87Extended(Integer value)  // NOLINT(google-explicit-constructor): as the x87's own conversions
      : X87Extended(from_integer(
            value < 0, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value))) {}
  X87Extended(double value);                                             // NOLINT(google-explicit-constructor)
  X87Extended(float value) : X87Extended(static_cast<double>(value)) {}  // NOLINT(google-explicit-constructor)
  // Rounded where the machine's long double has more bits than 64.
  explicit X87Extended(long double value);
  // Never through a double unseen.
  template <std::same_as<long double> LongDouble>
  X87Extended(LongDouble) = delete;

  // The value significand × 2^(exponent − 63); the significand has its top bit set, or is 0 for zero.
  static X87Extended from_parts(bool negative, std::int32_t exponent, std::uint64_t significand);
  bool negative() const { return negative_; }
  std::int32_t exponent() const { return exponent_; }
  std::uint64_t significand() const { return significand_; }

  explicit operator float() const;
  explicit operator double() const;
  explicit operator long double() const;
  // Toward zero; outside the 64-bit integers the x87's "integer indefinite", the lowest one.
  explicit operator std::int64_t() const;

  friend X87Extended operator+(const X87Extended& left, const X87Extended& right);
  friend X87Extended operator-(const X87Extended& left, const X87Extended& right);
  friend X87Extended operator*(const X87Extended& left, const X87Extended& right);
  friend X87Extended operator/(const X87Extended& left, const X87Extended& right);
  X87Extended operator-() const;
  X87Extended& operator+=(const X87Extended& other) { return *this = *this + other; }
  X87Extended& operator-=(const X87Extended& other) { return *this = *this - other; }
  X87Extended& operator*=(const X87Extended& other) { return *this = *this * other; }
  X87Extended& operator/=(const X87Extended& other) { return *this = *this / other; }

  // Both zeros are equal, as on the x87.
  friend bool operator==(const X87Extended& left, const X87Extended& right);
  friend std::weak_ordering operator<=>(const X87Extended& left, const X87Extended& right);

 private:
  static X87Extended from_integer(bool negative, std::uint64_t magnitude);

  bool negative_ = false;
  std::int32_t exponent_ = 0;
  std::uint64_t significand_ = 0;
};

// The value to 21 significant digits, and its sign, significand and exponent exactly.
std::ostream& operator<<(std::ostream& out, const X87Extended& value);

X87Extended x87_floor(X87Extended value);
X87Extended x87_ceil(X87Extended value);
// To the nearest integer, ties to even; outside the 64-bit integers the lowest one, as the x87 stores it.
std::int64_t x87_round_to_int64(X87Extended value);
// A decimal number as strtold reads one: blanks, a sign, digits with at most one point, and an
// exponent after "e" or "E"; reading stops at the first character that does not fit, and a text with no
// digit in its place reads as 0. Correctly rounded however many digits it has.
X87Extended x87_from_decimal(std::string_view text);
