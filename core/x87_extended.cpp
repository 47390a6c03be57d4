#include "core/x87_extended.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <vector>

namespace {

using Wide = unsigned __int128;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr std::int64_t integer_indefinite = std::numeric_limits<std::int64_t>::min();

int bit_length(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// Whether a magnitude cut to its top bits rounds up: `dropped` is what was cut, of `width` bits,
// and `sticky` says that something not even in those was not zero. Ties go to the even one.
bool rounds_up(Wide dropped, int width, bool kept_odd, bool sticky) {
  if (width == 0) return false;
  const Wide half = Wide{1} << (width - 1);
  return dropped > half || (dropped == half && (sticky || kept_odd));
}

// The lowest `width` bits of a magnitude, `width` below 128.
Wide low_bits(Wide value, int width) { return width == 0 ? 0 : value & ((Wide{1} << width) - 1); }

// The value magnitude × 2^scale, with `sticky` for nonzero bits below the magnitude's last, rounded to
// 64 significant bits. A caller gives a magnitude of at least 65 bits wherever `sticky` may be set.
X87Extended rounded(bool negative, Wide magnitude, std::int32_t scale, bool sticky) {
  if (magnitude == 0) return X87Extended::from_parts(negative, 0, 0);
  const int length = bit_length(magnitude);
  std::int32_t exponent = scale + length - 1;
  std::uint64_t significand = 0;
  if (length <= 64) {
    significand = static_cast<std::uint64_t>(magnitude) << (64 - length);
  } else {
    const int cut = length - 64;
    significand = static_cast<std::uint64_t>(magnitude >> cut);
    if (rounds_up(low_bits(magnitude, cut), cut, (significand & 1) != 0, sticky)) {
      ++significand;
      if (significand == 0) {
        significand = top_bit;
        ++exponent;
      }
    }
  }
  return X87Extended::from_parts(negative, exponent, significand);
}

}  // namespace

X87Extended X87Extended::from_parts(bool negative, std::int32_t exponent, std::uint64_t significand) {
  X87Extended value;
  value.negative_ = negative;
  value.exponent_ = significand == 0 ? 0 : exponent;
  value.significand_ = significand;
  return value;
}

X87Extended X87Extended::from_integer(bool negative, std::uint64_t magnitude) {
  return rounded(negative, magnitude, 0, false);
}

X87Extended::X87Extended(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // A subnormal double is a normal number here; an infinity or not-a-number is none.
  *this = biased == 0 ? rounded(negative, fraction, -1074, false)
                      : rounded(negative, fraction | (std::uint64_t{1} << 52), biased - 1075, false);
}

X87Extended::X87Extended(long double value) {
  if (value == 0) {
    *this = from_parts(std::signbit(value), 0, 0);
    return;
  }
  int exponent = 0;
  // The fraction in [0.5, 1) scaled to 64 integer bits: whatever the format, exact, and what is left
  // below them is exact too.
  const long double scaled = std::ldexp(std::fabs(std::frexp(value, &exponent)), 64);
  const long double whole = std::floor(scaled);
  const long double rest = scaled - whole;
  // The top 64 bits, with two more for the rest: one half and whether anything beyond it.
  const Wide magnitude = (static_cast<Wide>(static_cast<std::uint64_t>(whole)) << 2) | (rest >= 0.5L ? 2 : 0) |
                         (rest != 0 && rest != 0.5L ? 1 : 0);
  *this = rounded(value < 0, magnitude, exponent - 66, false);
}

X87Extended::operator long double() const {
  const long double magnitude = std::ldexp(static_cast<long double>(significand_), exponent_ - 63);
  return negative_ ? -magnitude : magnitude;
}

namespace {

// The value rounded to a binary format of `bits` significant bits whose least normal exponent is
// `least_exponent`: below it the format has fewer bits, down to none.
template <typename Float>
Float narrowed(bool negative, std::int32_t exponent, std::uint64_t significand, int bits, int least_exponent) {
  const int precision = exponent < least_exponent ? bits - (least_exponent - exponent) : bits;
  const int cut = 64 - precision;
  if (significand == 0 || cut > 65) return negative ? -Float{0} : Float{0};
  Wide kept = static_cast<Wide>(significand) >> cut;
  if (rounds_up(low_bits(significand, cut), cut, (kept & 1) != 0, false)) ++kept;  // may carry a bit: exact
  const Float magnitude = std::ldexp(static_cast<Float>(static_cast<std::uint64_t>(kept)), exponent - 63 + cut);
  return negative ? -magnitude : magnitude;
}

}  // namespace

X87Extended::operator float() const { return narrowed<float>(negative_, exponent_, significand_, 24, -126); }
X87Extended::operator double() const { return narrowed<double>(negative_, exponent_, significand_, 53, -1022); }

X87Extended::operator std::int64_t() const {
  if (significand_ == 0 || exponent_ < 0) return 0;
  if (exponent_ >= 63) return integer_indefinite;  // -2^63 itself is that same number
  const std::uint64_t magnitude = significand_ >> (63 - exponent_);
  return negative_ ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

X87Extended X87Extended::operator-() const { return from_parts(!negative_, exponent_, significand_); }

namespace {

// Which of two values is the larger in magnitude.
std::weak_ordering compare_magnitudes(const X87Extended& left, const X87Extended& right) {
  if (left.significand() == 0 || right.significand() == 0)
    return (left.significand() != 0) <=> (right.significand() != 0);
  if (left.exponent() != right.exponent()) return left.exponent() <=> right.exponent();
  return left.significand() <=> right.significand();
}

}  // namespace

X87Extended operator+(const X87Extended& left, const X87Extended& right) {
  if (left.significand_ == 0 && right.significand_ == 0)
    return X87Extended::from_parts(left.negative_ && right.negative_, 0, 0);
  if (right.significand_ == 0) return left;
  if (left.significand_ == 0) return right;
  const bool left_larger = compare_magnitudes(left, right) >= 0;
  const X87Extended& large = left_larger ? left : right;
  const X87Extended& small = left_larger ? right : left;
  // The larger at bits 125 to 62, so that a sum has room; the smaller shifted to its place, its bits
  // that fall off kept as one last bit, far below any that rounding looks at.
  const Wide large_bits = static_cast<Wide>(large.significand_) << 62;
  const std::int64_t distance = static_cast<std::int64_t>(large.exponent_) - small.exponent_;
  Wide small_bits = 0;
  if (distance < 126) {
    const Wide placed = static_cast<Wide>(small.significand_) << 62;
    const int shift = static_cast<int>(distance);
    small_bits = (placed >> shift) | (low_bits(placed, shift) != 0 ? 1 : 0);
  } else {
    small_bits = 1;
  }
  const std::int32_t scale = large.exponent_ - 63 - 62;
  if (large.negative_ == small.negative_) return rounded(large.negative_, large_bits + small_bits, scale, false);
  // Equal magnitudes of opposite signs make +0, rounding to nearest.
  if (large_bits == small_bits) return X87Extended();
  return rounded(large.negative_, large_bits - small_bits, scale, false);
}

X87Extended operator-(const X87Extended& left, const X87Extended& right) { return left + -right; }

X87Extended operator*(const X87Extended& left, const X87Extended& right) {
  const bool negative = left.negative_ != right.negative_;
  if (left.significand_ == 0 || right.significand_ == 0) return X87Extended::from_parts(negative, 0, 0);
  return rounded(negative, static_cast<Wide>(left.significand_) * right.significand_,
                 left.exponent_ + right.exponent_ - 126, false);
}

X87Extended operator/(const X87Extended& left, const X87Extended& right) {
  const bool negative = left.negative_ != right.negative_;
  if (left.significand_ == 0) return X87Extended::from_parts(negative, 0, 0);
  // 64 or 65 bits of the quotient, one more from twice the remainder, and whether anything is left.
  const Wide numerator = static_cast<Wide>(left.significand_) << 64;
  const Wide quotient = numerator / right.significand_;
  const Wide twice_rest = (numerator % right.significand_) << 1;
  const bool half_more = twice_rest >= right.significand_;
  const bool sticky = (half_more ? twice_rest - right.significand_ : twice_rest) != 0;
  return rounded(negative, (quotient << 1) | (half_more ? 1 : 0), left.exponent_ - right.exponent_ - 65, sticky);
}

bool operator==(const X87Extended& left, const X87Extended& right) { return (left <=> right) == 0; }

std::weak_ordering operator<=>(const X87Extended& left, const X87Extended& right) {
  if (left.significand_ == 0 && right.significand_ == 0) return std::weak_ordering::equivalent;
  const bool left_negative = left.significand_ != 0 && left.negative_;
  const bool right_negative = right.significand_ != 0 && right.negative_;
  if (left_negative != right_negative) return right_negative <=> left_negative;
  return left_negative ? compare_magnitudes(right, left) : compare_magnitudes(left, right);
}

namespace {

// The integer part toward zero, and whether a fraction was cut off.
X87Extended truncated(const X87Extended& value, bool& had_fraction) {
  had_fraction = false;
  if (value.significand() == 0 || value.exponent() >= 63) return value;
  had_fraction = true;
  if (value.exponent() < 0) return X87Extended::from_parts(value.negative(), 0, 0);
  const int fraction_bits = 63 - value.exponent();
  const std::uint64_t mask = (std::uint64_t{1} << fraction_bits) - 1;
  had_fraction = (value.significand() & mask) != 0;
  return X87Extended::from_parts(value.negative(), value.exponent(), value.significand() & ~mask);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const X87Extended& value) {
  char text[96];
  std::snprintf(text, sizeof text, "%.21Lg (%c0x%016llxp%d)", static_cast<long double>(value),
                value.negative() ? '-' : '+', static_cast<unsigned long long>(value.significand()), value.exponent());
  return out << text;
}

X87Extended x87_floor(X87Extended value) {
  bool had_fraction = false;
  const X87Extended whole = truncated(value, had_fraction);
  return had_fraction && value.negative() ? whole - 1 : whole;
}

X87Extended x87_ceil(X87Extended value) {
  bool had_fraction = false;
  const X87Extended whole = truncated(value, had_fraction);
  // Up to -0 from between -1 and 0, as the x87 rounds.
  return had_fraction && !value.negative() ? whole + 1 : whole;
}

std::int64_t x87_round_to_int64(X87Extended value) {
  if (value.significand() == 0 || value.exponent() < -1) return 0;
  if (value.exponent() >= 63) return integer_indefinite;  // -2^63 itself is that same number
  const int cut = 63 - value.exponent();                  // 1 to 64 bits of fraction
  const Wide significand = value.significand();
  Wide magnitude = significand >> cut;
  if (rounds_up(low_bits(significand, cut), cut, (magnitude & 1) != 0, false)) ++magnitude;
  if (magnitude > static_cast<Wide>(std::numeric_limits<std::int64_t>::max())) return integer_indefinite;
  return value.negative() ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

namespace {

// An unsigned integer of any size, in 32-bit limbs from the lowest: what reading a decimal exactly needs.
struct BigNumber {
  std::vector<std::uint32_t> limbs;

  void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  void shift_left(int bits) {
    limbs.insert(limbs.begin(), static_cast<std::size_t>(bits / 32), 0);
    if (bits % 32 == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint32_t next = limb >> (32 - bits % 32);
      limb = (limb << (bits % 32)) | carry;
      carry = next;
    }
    if (carry != 0) limbs.push_back(carry);
  }
  void halve() {
    std::uint32_t carry = 0;
    for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
      const std::uint32_t next = *limb << 31;
      *limb = (*limb >> 1) | carry;
      carry = next;
    }
    trim();
  }
  void subtract(const BigNumber& other) {  // other is not larger
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      std::int64_t difference = std::int64_t{limbs[i]} - borrow - (i < other.limbs.size() ? other.limbs[i] : 0);
      borrow = difference < 0 ? 1 : 0;
      limbs[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    trim();
  }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  bool is_zero() const { return limbs.empty(); }
  int bit_count() const {
    return limbs.empty() ? 0 : static_cast<int>(32 * limbs.size()) - std::countl_zero(limbs.back());
  }
  friend BigNumber operator*(const BigNumber& left, const BigNumber& right) {
    BigNumber product;
    product.limbs.assign(left.limbs.size() + right.limbs.size(), 0);
    for (std::size_t i = 0; i < left.limbs.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < right.limbs.size(); ++j) {
        const std::uint64_t sum = std::uint64_t{left.limbs[i]} * right.limbs[j] + product.limbs[i + j] + carry;
        product.limbs[i + j] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      product.limbs[i + right.limbs.size()] = static_cast<std::uint32_t>(carry);
    }
    product.trim();
    return product;
  }
  friend std::strong_ordering operator<=>(const BigNumber& left, const BigNumber& right) {
    if (left.limbs.size() != right.limbs.size()) return left.limbs.size() <=> right.limbs.size();
    for (std::size_t i = left.limbs.size(); i-- > 0;)
      if (left.limbs[i] != right.limbs[i]) return left.limbs[i] <=> right.limbs[i];
    return std::strong_ordering::equal;
  }
};

BigNumber power_of_five(int power) {
  BigNumber result{{1}};
  for (; power >= 13; power -= 13) result.multiply_add(1220703125, 0);  // 5^13
  std::uint32_t rest = 1;
  for (; power > 0; --power) rest *= 5;
  result.multiply_add(rest, 0);
  return result;
}

// numerator / denominator × 2^scale, rounded; the quotient is taken to 66 bits or more and the
// remainder says whether anything is beyond them.
X87Extended rounded_quotient(bool negative, BigNumber numerator, BigNumber denominator, std::int32_t scale) {
  const int shift = 66 - (numerator.bit_count() - denominator.bit_count());
  if (shift > 0) {
    numerator.shift_left(shift);
  } else {
    denominator.shift_left(-shift);
  }
  // The quotient is now below 2^67: taken a bit at a time from the top.
  constexpr int quotient_bits = 67;
  denominator.shift_left(quotient_bits - 1);
  Wide quotient = 0;
  for (int bit = quotient_bits - 1; bit >= 0; --bit) {
    quotient <<= 1;
    if (numerator >= denominator) {
      numerator.subtract(denominator);
      quotient |= 1;
    }
    denominator.halve();
  }
  return rounded(negative, quotient, scale - shift, !numerator.is_zero());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

X87Extended x87_from_decimal(std::string_view text) {
  // Digits beyond these many significant ones only tell that the number is a little more: enough
  // that no halfway point between two values of the x87's range is cut.
  constexpr int kept_digits = 5200;
  // Beyond these powers of ten the x87 has no normal number: a larger one is held at 2^16385, just past
  // the x87's largest (where it gives an infinity), and a smaller one reads as zero.
  constexpr std::int64_t largest_power = 5000;

  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  BigNumber digits{{}};
  int digit_count = 0;
  bool more = false;       // a nonzero digit beyond those kept
  std::int64_t power = 0;  // the value is digits × 10^power
  bool any_digit = false;
  bool after_point = false;
  std::uint32_t chunk = 0;
  int chunk_digits = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    if (digit_count == 0 && c == '0') {
      if (after_point) --power;
      continue;
    }
    if (digit_count < kept_digits) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(c - '0');
      if (++chunk_digits == 9) {
        digits.multiply_add(1000000000, chunk);
        chunk = 0;
        chunk_digits = 0;
      }
      ++digit_count;
      if (after_point) --power;
    } else {
      more = more || c != '0';
      if (!after_point) ++power;
    }
  }
  if (!any_digit) return X87Extended();
  if (chunk_digits > 0) {
    std::uint32_t scale = 1;
    for (int i = 0; i < chunk_digits; ++i) scale *= 10;
    digits.multiply_add(scale, chunk);
  }
  // An exponent counts only with a digit after it.
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent_at = at + 1;
    bool exponent_negative = false;
    if (exponent_at < text.size() && (text[exponent_at] == '+' || text[exponent_at] == '-'))
      exponent_negative = text[exponent_at++] == '-';
    if (exponent_at < text.size() && is_digit(text[exponent_at])) {
      std::int64_t exponent = 0;
      for (; exponent_at < text.size() && is_digit(text[exponent_at]); ++exponent_at)
        exponent = std::min<std::int64_t>(exponent * 10 + (text[exponent_at] - '0'), 100000);
      power += exponent_negative ? -exponent : exponent;
    }
  }
  digits.trim();
  if (digits.is_zero()) return X87Extended::from_parts(negative, 0, 0);
  if (more) {
    // A last digit of 1 after those kept stands for all that was cut.
    digits.multiply_add(10, 1);
    --power;
  }
  const std::int64_t magnitude = power + digit_count;  // the number is below 10^magnitude
  if (magnitude > largest_power) return X87Extended::from_parts(negative, 16384 + 1, top_bit);
  if (magnitude < -largest_power) return X87Extended::from_parts(negative, 0, 0);
  // digits × 10^power = digits × 5^power × 2^power.
  const auto scale = static_cast<std::int32_t>(power);
  if (power >= 0) return rounded_quotient(negative, digits * power_of_five(scale), BigNumber{{1}}, scale);
  return rounded_quotient(negative, digits, power_of_five(-scale), scale);
}
