#pragma once
// Text values and the number rules the board computes with: a number's printed text, the number read
// from a text, substrings, joins, equality, and the two ways a floating value becomes an integer.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/extended.h"
#include "core/host_flags.h"

// A run of code page 437 bytes, any byte value included. Texts are values: no operation changes an
// operand. Texts of up to 15 bytes (every number's text, with its blank) live inside the value itself.
struct TextValue {
  std::string bytes;

  TextValue() = default;
  TextValue(std::string_view text) : bytes(text) {}        // NOLINT: literals read as texts
  TextValue(const char* text) : bytes(text) {}             // NOLINT
  TextValue(std::string text) : bytes(std::move(text)) {}  // NOLINT

  std::int32_t length() const { return static_cast<std::int32_t>(bytes.size()); }
  bool empty() const { return bytes.empty(); }
  std::uint8_t byte(std::int32_t index) const { return static_cast<std::uint8_t>(bytes[index]); }  // 0-based
  bool operator==(const TextValue&) const = default;
};

// Truth values: -1 true, 0 false.
inline constexpr std::int32_t truth_true = -1;
inline constexpr std::int32_t truth_false = 0;

// The printed form of a number: seven significant digits, whole numbers of up to seven digits in full,
// a blank for the sign of a positive value, no leading 0 before the point: 25 -> " 25", 0.5 -> " .5",
// -0.25 -> "-.25", 1e7 -> " 1E+07". Allocates nothing.
TextValue number_to_text(float value);

// The number at the start of a text: blanks and tabs are skipped anywhere, a sign may lead, the first
// byte that is not part of a number ends it. A text without a number gives 0.
Extended text_to_number(const TextValue& text);

// `length` bytes from the 1-based `start`, cut to the text; out-of-range parts are dropped.
TextValue mid_text(const TextValue& text, std::int32_t start, std::int32_t length);

// The one-byte text of `code`; a code outside 0 to 255 raises error 5 and gives the empty text.
TextValue char_text(HostFlags& flags, std::int32_t code);

TextValue concat_text(const TextValue& left, const TextValue& right);

// -1 when both texts have the same bytes, else 0.
std::int32_t text_equals(const TextValue& left, const TextValue& right);

// The greatest integer not above the value, in the value's own type (floor; -0 stays -0).
float int_part(float value);
Extended int_part(Extended value);

// To the nearest integer, an exact half going to the even one: 2.5 -> 2, 3.5 -> 4, -0.5 -> 0.
std::int32_t nearest_int(float value);
std::int64_t nearest_int(Extended value);

// What the board prints for a number: its text and one blank.
TextValue number_piece(float value);
