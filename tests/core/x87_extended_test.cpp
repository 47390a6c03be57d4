// The x87 extended format worked in integers. On x86 every result is checked against the machine's
// own long double, the x87 itself, for operands drawn at random and for the edges of rounding; the
// table of known results runs on every processor, so that one without the x87 shows it gets the same.

#include "core/x87_extended.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool machine_is_x87 = true;
#else
constexpr bool machine_is_x87 = false;
#endif

std::string parts(const X87Extended& value) {
  char text[64];
  std::snprintf(text, sizeof text, "%c0x%016llxp%d", value.negative() ? '-' : '+',
                static_cast<unsigned long long>(value.significand()), value.exponent());
  return text;
}

// What the x87 makes of a long double of the machine: exact where the machine is the x87.
std::string x87_parts(long double value) { return parts(X87Extended(value)); }

// Operands of every sign and of exponents near each other and far apart, with significands that are
// random, all ones, or a single bit.
struct Operands {
  std::mt19937_64 random{20001126};
  X87Extended next() {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    switch (random() % 8) {
      case 0:
        significand = ~std::uint64_t{0};
        break;
      case 1:
        significand = std::uint64_t{1} << 63;
        break;
      case 2:
        significand |= 0x7fff;
        break;  // tails of ones, for carries
      case 3:
        significand &= ~std::uint64_t{0x7fff};
        break;
      default:
        break;
    }
    const auto exponent = static_cast<std::int32_t>(random() % 8 == 0 ? random() % 400 - 200 : random() % 140 - 70);
    return X87Extended::from_parts((random() & 1) != 0, exponent, significand);
  }
};

TEST(X87Extended, ArithmeticIsTheX87sForRandomOperands) {
  if (!machine_is_x87) GTEST_SKIP() << "no x87 here to compare with; the table of known results stands in";
  Operands operands;
  for (int i = 0; i < 200000; ++i) {
    const X87Extended a = operands.next();
    // Half the pairs close together, where subtraction cancels and addition carries.
    X87Extended b = operands.next();
    if (i % 2 == 0)
      b = X87Extended::from_parts(b.negative(), a.exponent() + static_cast<int>(i % 5) - 2, b.significand());
    const auto x = static_cast<long double>(a);
    const auto y = static_cast<long double>(b);
    ASSERT_EQ(parts(a + b), x87_parts(x + y)) << parts(a) << " + " << parts(b);
    ASSERT_EQ(parts(a - b), x87_parts(x - y)) << parts(a) << " - " << parts(b);
    ASSERT_EQ(parts(a * b), x87_parts(x * y)) << parts(a) << " * " << parts(b);
    ASSERT_EQ(parts(a / b), x87_parts(x / y)) << parts(a) << " / " << parts(b);
    ASSERT_EQ(a < b, x < y);
    ASSERT_EQ(a == b, x == y);
  }
}

TEST(X87Extended, ConversionsAndRoundingAreTheX87s) {
  if (!machine_is_x87) GTEST_SKIP() << "no x87 here to compare with; the table of known results stands in";
  Operands operands;
  for (int i = 0; i < 200000; ++i) {
    // Exponents from below the fraction to past the 64-bit integers, where the integer is "indefinite".
    X87Extended a = operands.next();
    a = X87Extended::from_parts(a.negative(), static_cast<std::int32_t>(i % 70) - 3, a.significand());
    if (i % 3 == 0) a = X87Extended::from_parts(a.negative(), a.exponent(), a.significand() & ~std::uint64_t{0xffff});
    const auto x = static_cast<long double>(a);
    ASSERT_EQ(parts(x87_floor(a)), x87_parts(std::floor(x))) << parts(a);
    ASSERT_EQ(parts(x87_ceil(a)), x87_parts(std::ceil(x))) << parts(a);
    ASSERT_EQ(x87_round_to_int64(a), std::llrint(x)) << parts(a);
    ASSERT_EQ(static_cast<std::int64_t>(a), static_cast<std::int64_t>(x)) << parts(a);
    const X87Extended wide = operands.next();
    const auto w = static_cast<long double>(wide);
    ASSERT_EQ(static_cast<float>(wide), static_cast<float>(w)) << parts(wide);
    ASSERT_EQ(static_cast<double>(wide), static_cast<double>(w)) << parts(wide);
    const auto integer = static_cast<std::int64_t>(operands.random()) >> (i % 64);
    ASSERT_EQ(parts(X87Extended(integer)), x87_parts(static_cast<long double>(integer)));
    const double real = std::ldexp(static_cast<double>(operands.random() >> 11), static_cast<int>(i % 200) - 150);
    ASSERT_EQ(parts(X87Extended(real)), x87_parts(static_cast<long double>(real)));
  }
}

// A number m × 2^power written out in decimal, exactly.
std::string exact_decimal(std::uint64_t high, std::uint64_t low_bit, int power) {
  std::vector<std::uint32_t> digits{0};  // base 10^9, lowest first
  auto multiply_add = [&](std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& digit : digits) {
      const std::uint64_t product = std::uint64_t{digit} * factor + carry;
      digit = static_cast<std::uint32_t>(product % 1000000000);
      carry = product / 1000000000;
    }
    while (carry != 0) {
      digits.push_back(static_cast<std::uint32_t>(carry % 1000000000));
      carry /= 1000000000;
    }
  };
  for (int shift = 60; shift >= 0; shift -= 4) multiply_add(16, static_cast<std::uint32_t>((high >> shift) & 15));
  multiply_add(2, static_cast<std::uint32_t>(low_bit));
  for (int i = 0; i < std::abs(power); ++i) multiply_add(power < 0 ? 5 : 2, 0);
  std::string text = std::to_string(digits.back());
  for (auto digit = digits.rbegin() + 1; digit != digits.rend(); ++digit) {
    char group[16];
    std::snprintf(group, sizeof group, "%09u", *digit);
    text += group;
  }
  if (power < 0) {
    const auto point = static_cast<std::size_t>(-power);
    if (text.size() <= point) text.insert(0, point - text.size() + 1, '0');
    text.insert(text.size() - point, ".");
  }
  return text;
}

TEST(X87Extended, DecimalsReadAsTheX87sLibraryReadsThem) {
  if (!machine_is_x87) GTEST_SKIP() << "no x87 here to compare with; the table of known results stands in";
  std::mt19937_64 random(19901990);
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "  \t12abc",
                                    "1e",
                                    "1e+",
                                    ".5e-3",
                                    "-.",
                                    "+",
                                    "",
                                    "0.1",
                                    "3599.999",
                                    "123456789012345678901234567890",
                                    "1" + std::string(400, '0')};
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    const int length = 1 + static_cast<int>(random() % (i % 10 == 0 ? 120 : 25));
    for (int d = 0; d < length; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) text.insert(random() % text.size() + (text[0] == '-' ? 1 : 0), ".");
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
    texts.push_back(text);
  }
  // The points halfway between two neighbours, where only all the digits tell which way: exactly
  // there the even one, a little above the upper one and a little below the lower one.
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    const int power = static_cast<int>(random() % 180) - 150;
    const std::string midpoint = exact_decimal(significand, 1, power);
    texts.push_back(midpoint);
    texts.push_back(midpoint + (power < 0 ? "" : ".") + "000000000000000000000001");
    std::string below = midpoint;
    if (power < 0) {
      below.back() = static_cast<char>(below.back() - 1);  // a half ends in 5
      below += "99999999999999999999";
      texts.push_back(below);
    }
  }
  for (const std::string& text : texts)
    ASSERT_EQ(parts(x87_from_decimal(text)), x87_parts(std::strtold(text.c_str(), nullptr))) << text;
}

// Results the x87 gives, written down: on x86 each is checked against the machine as well.
TEST(X87Extended, KnownResultsOnEveryProcessor) {
  struct Known {
    const char* what;
    X87Extended got;
    long double machine;
    const char* x87;
  };
  const X87Extended tenth = x87_from_decimal("0.1");
  const X87Extended third_of_ten = X87Extended(10) / 3;
  const std::vector<Known> table = {
      {"0.1", tenth, 0.1L, "+0xcccccccccccccccdp-4"},
      {"3599.999", x87_from_decimal("3599.999"), 3599.999L, "+0xe0fffbe76c8b4396p11"},
      {"10 / 3", third_of_ten, 10.0L / 3, "+0xd555555555555555p1"},
      {"1e9 / 0.1", X87Extended(1e9) / tenth, 1e9L / 0.1L, "+0x9502f90000000000p33"},
      {"1e9 * 0.1 / 1e9", X87Extended(1e9) * tenth / X87Extended(1e9), 1e9L * 0.1L / 1e9L, "+0xcccccccccccccccdp-4"},
      {"0.1 - 1", tenth - 1, 0.1L - 1, "-0xe666666666666666p-1"},
      {"floor(-10 / 3)", x87_floor(-third_of_ten), std::floor(-10.0L / 3), "-0x8000000000000000p2"},
      {"ceil(-0.1)", x87_ceil(-tenth), std::ceil(-0.1L), "-0x0000000000000000p0"},
  };
  for (const Known& known : table) {
    EXPECT_EQ(parts(known.got), known.x87) << known.what;
    if (machine_is_x87) {
      EXPECT_EQ(x87_parts(known.machine), known.x87) << known.what;
    }
  }
  EXPECT_EQ(x87_round_to_int64(X87Extended(22.5)), 22);
  EXPECT_EQ(x87_round_to_int64(X87Extended(-23.5)), -24);
  EXPECT_EQ(x87_round_to_int64(X87Extended(1e19)), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(static_cast<float>(third_of_ten), 10.0f / 3);
  EXPECT_EQ(static_cast<double>(tenth), 0.1);
}

}  // namespace
