/*
 * Formats floats as printed text, parses numbers back out of text, and supplies the substring,
 * join, comparison and rounding helpers that work with both. number_to_text tries its forms in a
 * fixed order: non-finite, whole number, plain decimal, then exponent form. text_to_number gathers
 * digits and the place of the decimal point in one pass and picks the conversion afterwards.
 * Operands are never modified and no state is kept between calls; char_text reports a bad code
 * through the flags it is given.
 */
#include "screen/text_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TextValue number_to_text(float value) {
  const double exact = value;  // widening is exact; both conversions below round from it
  if (!std::isfinite(exact)) {
    char special[16];
    std::snprintf(special, sizeof special, "% E", exact);  // " INF", "-INF", " NAN"
    return TextValue(special);
  }

  // Whole numbers of up to seven digits, every figure the board prints, are their digits in full.
  if (exact == std::floor(exact) && std::fabs(exact) < 1e7) {
    char digits[10];
    char* first = digits + sizeof digits;
    // Digits are written from the back of the buffer. The test on first forces one pass for zero,
    // which would otherwise leave no digit at all.
    for (auto whole = static_cast<std::uint32_t>(std::fabs(exact)); first == digits + sizeof digits || whole != 0;
         whole /= 10)
      *--first = static_cast<char>('0' + whole % 10);
    *--first = exact < 0 ? '-' : ' ';  // negative zero prints as 0
    return TextValue(std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
  }

  // The working form: sign position, d.dddddd, E, exponent sign, three exponent digits.
  char work[24];
  // The blank flag reserves index 0 for the sign, so every part has a fixed index: 37.5 gives "
  // 3.750000E+01", with digits at 1 and 3 to 8, E at 9 and the exponent sign at 10.
  int length = std::snprintf(work, sizeof work, "% .6E", exact);
  if (length == 13) {  // a two-digit exponent: widen it to three
    // Moved right to left, so that no digit is overwritten before it has been copied.
    work[13] = work[12];
    work[12] = work[11];
    work[11] = '0';
    work[14] = '\0';
  }

  // Trailing zeros are stripped from the back, stepping over the point at index 2: 3.750000 leaves
  // 3 significant digits.
  int significant = 7;
  for (int position = 8; position >= 1; --position) {
    if (position == 2) continue;
    if (work[position] != '0') break;
    --significant;
  }
  if (significant == 0) return TextValue(" 0");  // negative zero too

  int exponent = (work[11] - '0') * 100 + (work[12] - '0') * 10 + (work[13] - '0');
  if (work[10] == '-') exponent = -exponent;

  char result[24];
  // Plain form needs at most seven decimals: 37.5 has 3 digits and exponent 1, so 3 - 1 - 1 = 1
  // decimal. 0.001234567 has 7 digits and exponent -3; -10 is below -8, so it goes to the exponent
  // form. The clamp to 0 serves values such as 100.0000076, which round to one significant digit
  // and print as " 100".
  if (exponent <= 6 && exponent - significant >= -8) {
    const int decimals = significant - exponent - 1 > 0 ? significant - exponent - 1 : 0;
    length = std::snprintf(result, sizeof result, "% .*f", decimals, exact);
    if (result[1] == '0') {  // below 1: no leading zero before the point
      // The length - 1 bytes moved include the terminator.
      std::memmove(result + 1, result + 2, static_cast<std::size_t>(length) - 1);
      --length;
    }
    return TextValue(std::string_view(result, static_cast<std::size_t>(length)));
  }

  length = 0;
  result[length++] = work[0];
  result[length++] = work[1];
  if (significant > 1) {
    result[length++] = '.';
    for (int position = 3; position <= significant + 1; ++position) result[length++] = work[position];
  }
  result[length++] = 'E';
  result[length++] = work[10];
  if (work[11] != '0') result[length++] = work[11];
  result[length++] = work[12];
  result[length++] = work[13];
  return TextValue(std::string_view(result, static_cast<std::size_t>(length)));
}

// Value is 0.digits x 10^point_position. "-12.50" collects 1250 with position 2; ".005" collects 5
// with position -2. An exponent is not read: the E in "1E5" ends the number, giving 1.
Extended text_to_number(const TextValue& text) {
  enum class Phase { nothing_read, integer_part, fraction };
  constexpr int max_digits = 256;

  Phase phase = Phase::nothing_read;
  bool negative = false;
  char digits[max_digits];
  int digit_count = 0;
  int point_position = 0;  // decimal position of the first significant digit
  std::uint64_t accumulator = 0;

  for (const char c : text.bytes) {
    if (c == ' ' || c == '\t') continue;
    if (c == '-' || c == '+') {
      if (phase != Phase::nothing_read) break;
      negative = c == '-';
      phase = Phase::integer_part;
    } else if (c >= '0' && c <= '9') {
      if (phase == Phase::fraction) {
        if (c == '0' && digit_count == 0) {
          --point_position;
          continue;
        }
        if (digit_count < max_digits) digits[digit_count++] = c;
        continue;
      }
      phase = Phase::integer_part;
      if (c == '0' && digit_count == 0) continue;
      if (digit_count < max_digits) digits[digit_count++] = c;
      // Counted even when the digit no longer fits the buffer, so a very long number keeps its
      // magnitude.
      ++point_position;
      accumulator = accumulator * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == '.') {
      if (phase == Phase::fraction) break;
      phase = Phase::fraction;
    } else {
      break;
    }
  }

  if (digit_count == 0) return 0;
  // Equal counts mean that no fraction digits were collected. The accumulator may wrap on longer
  // input, but up to 18 digits always fit in 64 bits.
  if (digit_count == point_position && digit_count <= 18) {
    const Extended whole = static_cast<Extended>(accumulator);
    return negative ? -whole : whole;
  }
  // 0.d1d2... x 10^p, correctly rounded by the C library.
  char decimal[max_digits + 32];
  // The precision bounds the read, because digits has no terminator.
  std::snprintf(decimal, sizeof decimal, "%s0.%.*se%d", negative ? "-" : "", digit_count, digits, point_position);
  return extended_from_decimal(decimal);
}

TextValue mid_text(const TextValue& text, std::int32_t start, std::int32_t length) {
  // 64-bit arithmetic keeps extreme 32-bit arguments from overflowing in the sums below.
  std::int64_t first = start;
  std::int64_t count = length;
  if (first < 1) {
    // Positions before the text use up length: start -1 with length 5 leaves 3 bytes from position
    // 1.
    count = count + first - 1;
    first = 1;
  }
  const std::int64_t size = text.length();
  if (count <= 0 || first > size) return TextValue();
  if (first + count > size) count = size - first + 1;
  return TextValue(
      std::string_view(text.bytes).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)));
}

TextValue char_text(HostFlags& flags, std::int32_t code) {
  if (code < 0 || code > 255) {
    raise_error(flags, error_illegal_function_call);
    return TextValue();
  }
  // Built by count, so code 0 gives a one-byte text; the constructor from a C string would stop at
  // that byte.
  return TextValue(std::string(1, static_cast<char>(code)));
}

TextValue concat_text(const TextValue& left, const TextValue& right) {
  TextValue joined;
  // Reserving the joined size first limits a join to one heap allocation, a count the allocation
  // test relies on.
  joined.bytes.reserve(left.bytes.size() + right.bytes.size());
  joined.bytes.append(left.bytes).append(right.bytes);
  return joined;
}

std::int32_t text_equals(const TextValue& left, const TextValue& right) {
  return left.bytes == right.bytes ? truth_true : truth_false;
}

float int_part(float value) { return std::floor(value); }

Extended int_part(Extended value) { return extended_floor(value); }

// The rounding direction stays to nearest, ties to even, for the whole run, so rint rounds as required.
std::int32_t nearest_int(float value) { return static_cast<std::int32_t>(std::lrint(value)); }

std::int64_t nearest_int(Extended value) { return extended_round_to_int64(value); }

// The longest number text has 13 bytes, as in "-1.234567E-03", so the added blank still stays
// within the 15 bytes held without the heap.
TextValue number_piece(float value) { return concat_text(number_to_text(value), " "); }
