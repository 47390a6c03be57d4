/*
 * Checks the conversions between numbers and text, the cutting, joining and comparing of texts,
 * and the two ways of rounding to a whole number. The functions are called directly with values,
 * and only char_text takes the host flags, to report a code out of range. Larger groups are tables
 * of parameters whose stream operators name the case in the test output. Many expected values sit
 * on a boundary, such as the seventh digit, a tie or the end of a text, and several need the full
 * 64-bit significand of Extended.
 */
#include "screen/text_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct NumberCase {
  float value;
  const char* text;
  friend std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << '"' << c.text << '"'; }
};

class NumberToText : public ::testing::TestWithParam<NumberCase> {};

// The first byte is always the sign's place, a minus or a blank, and at most seven significant
// digits follow. 16777216 is rounded to 1.677722 and takes an exponent. 0.001234567 would need
// nine decimals in fixed form and so becomes 1.234567E-03, while 0.0001 stays fixed.
TEST_P(NumberToText, PrintsTheBoardsForm) {
  EXPECT_EQ(number_to_text(GetParam().value).bytes, GetParam().text) << "value " << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberToText,
    ::testing::Values(
        // whole numbers, both signs
        NumberCase{0.0f, " 0"}, NumberCase{-0.0f, " 0"}, NumberCase{25.0f, " 25"}, NumberCase{343.0f, " 343"},
        NumberCase{-5.0f, "-5"}, NumberCase{40.0f, " 40"}, NumberCase{100.0f, " 100"},
        NumberCase{9999999.0f, " 9999999"}, NumberCase{-9999999.0f, "-9999999"}, NumberCase{1000000.0f, " 1000000"},
        // fractions: no leading zero, trailing zeros of the seven digits dropped
        NumberCase{1.5f, " 1.5"}, NumberCase{0.1f, " .1"}, NumberCase{0.001f, " .001"}, NumberCase{0.5f, " .5"},
        NumberCase{-0.25f, "-.25"}, NumberCase{123.456f, " 123.456"}, NumberCase{1.0f / 3.0f, " .3333333"},
        NumberCase{2.0f / 3.0f, " .6666667"}, NumberCase{3.14159265358979f, " 3.141593"}, NumberCase{0.0001f, " .0001"},
        // the edges of the fixed form
        NumberCase{1e7f, " 1E+07"}, NumberCase{-1e7f, "-1E+07"}, NumberCase{16777216.0f, " 1.677722E+07"},
        NumberCase{12345678.0f, " 1.234568E+07"}, NumberCase{1e-7f, " .0000001"}, NumberCase{1e-8f, " 1E-08"},
        NumberCase{1.5e-7f, " 1.5E-07"}, NumberCase{1.234567e-3f, " 1.234567E-03"}, NumberCase{1e20f, " 1E+20"},
        NumberCase{-1.5e-8f, "-1.5E-08"}, NumberCase{std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        NumberCase{std::numeric_limits<float>::max(), " 3.402823E+38"},
        // exact ties at the seventh digit go to the even digit
        NumberCase{1234566.5f, " 1234566"}, NumberCase{1234567.5f, " 1234568"}, NumberCase{-1234567.5f, "-1234568"},
        NumberCase{9999999.5f, " 1E+07"}, NumberCase{12345.125f, " 12345.12"}, NumberCase{12345.375f, " 12345.38"},
        // not finite: a blank for the sign of a positive value, as for every other
        NumberCase{std::numeric_limits<float>::infinity(), " INF"},
        NumberCase{-std::numeric_limits<float>::infinity(), "-INF"},
        NumberCase{std::numeric_limits<float>::quiet_NaN(), " NAN"}));

TEST(NumberToTextSweep, WholeNumbersOfUpToSevenDigitsPrintInFull) {
  // Every number is tried up to 2000 and then every 997th, which keeps the sweep short. All of
  // them are below 2^24 = 16777216, so the conversion to float is exact and to_string gives the
  // right digits.
  for (std::int32_t n = 0; n <= 9999999; n += (n < 2000 ? 1 : 997)) {
    const std::string digits = std::to_string(n);
    ASSERT_EQ(number_to_text(static_cast<float>(n)).bytes, " " + digits);
    // Zero has no negative form in a 32-bit integer, so it would print with a blank and not with a
    // minus.
    if (n != 0) {
      ASSERT_EQ(number_to_text(static_cast<float>(-n)).bytes, "-" + digits);
    }
  }
  // The steps of 997 end at 9999916 and miss the largest seven-digit number, so it is checked on
  // its own.
  EXPECT_EQ(number_to_text(9999999.0f).bytes, " 9999999");
}

TEST(NumberPiece, IsTheTextAndOneBlank) {
  EXPECT_EQ(number_piece(25.0f).bytes, " 25 ");
  EXPECT_EQ(number_piece(-5.0f).bytes, "-5 ");
  // Two blanks stand before 25: one ends the word and the other is the sign's place of a positive
  // number.
  EXPECT_EQ(concat_text("Judete ", number_piece(25.0f)).bytes, "Judete  25 ");
}

struct ReadCase {
  const char* text;
  Extended value;
  friend std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << '"' << c.text << '"'; }
};

class TextToNumber : public ::testing::TestWithParam<ReadCase> {};

// Blanks and tabs are skipped even between digits, so "1 2" reads as 12. Reading stops at the
// first byte that cannot go on with the number: "12:3" gives 12, "1.2.3" stops at the second point
// with 1.2, and "1-2" gives 1. Text without a digit in the leading number, such as "+-5", gives 0
// and no error.
TEST_P(TextToNumber, ReadsTheLeadingNumber) {
  const Extended got = text_to_number(GetParam().text);
  EXPECT_EQ(got, GetParam().value) << "text \"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToNumber,
                         ::testing::Values(ReadCase{"09", 9}, ReadCase{" 7", 7}, ReadCase{"1 2", 12},
                                           ReadCase{"12:3", 12}, ReadCase{"-05", -5}, ReadCase{"", 0}, ReadCase{":", 0},
                                           ReadCase{"1.5", Extended(1.5L)}, ReadCase{"1-2", 1}, ReadCase{"+-5", 0},
                                           ReadCase{"5.0", 5}, ReadCase{".5", Extended(0.5L)}, ReadCase{"00", 0},
                                           ReadCase{"abc", 0}, ReadCase{"-", 0}, ReadCase{"20", 20},
                                           ReadCase{"\t3\t4", 34}, ReadCase{"1.2.3", Extended(1.2L)},
                                           ReadCase{"1..2", 1}, ReadCase{"+8", 8}, ReadCase{"-.5", Extended(-0.5L)},
                                           ReadCase{"100", 100}, ReadCase{"59", 59},
                                           // exact to 18 digits, and exact beyond in the 64-bit significand
                                           ReadCase{"123456789012345678", Extended(123456789012345678.0L)},
                                           ReadCase{"1234567890123456789", Extended(1234567890123456789.0L)}));

TEST(TextToNumberRounding, DecimalFractionsRoundToTheNearestExtended) {
  // Correctly rounded in extended precision: not computed in double and not as digit / 10.
  for (const char* text : {"0.05", "0.1", "0.3", "2.675", "123.456", "0.000123", "99999999999999999999"}) {
    // The last text, twenty nines, is above 2^64 and no longer fits the significand, so whole
    // numbers have to round correctly too.
    EXPECT_EQ(text_to_number(text), Extended(std::strtold(text, nullptr))) << text;
  }
  // 0.1 rounded to double first has lost its lower bits, so equality here would mean that the
  // reading went through double.
  EXPECT_NE(text_to_number("0.1"), static_cast<Extended>(0.1));
}

struct MidCase {
  std::int32_t start;
  std::int32_t length;
  const char* result;
  friend std::ostream& operator<<(std::ostream& out, const MidCase& c) {
    return out << '(' << c.start << ", " << c.length << ')';
  }
};

class MidText : public ::testing::TestWithParam<MidCase> {};

// Positions count from 1, and the result is the part of start to start + length - 1 that lies
// inside the text. From 0 with length 3 the positions are 0, 1 and 2, which leaves "12"; from -1
// only position 1 remains. The two cases at the limits of int32 check that start + length does not
// overflow.
TEST_P(MidText, CutsTheClockText) {
  EXPECT_EQ(mid_text("12:34:56", GetParam().start, GetParam().length).bytes, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, MidText,
                         ::testing::Values(MidCase{1, 2, "12"}, MidCase{4, 2, "34"}, MidCase{7, 2, "56"},
                                           MidCase{7, 5, "56"}, MidCase{9, 2, ""}, MidCase{0, 3, "12"},
                                           MidCase{-1, 3, "1"}, MidCase{1, 0, ""}, MidCase{1, 8, "12:34:56"},
                                           MidCase{1, -3, ""}, MidCase{8, 1, "6"},
                                           MidCase{2, std::numeric_limits<std::int32_t>::max(), "2:34:56"},
                                           MidCase{std::numeric_limits<std::int32_t>::min(), 5, ""}));

TEST(TextOperations, CharConcatAndEquality) {
  HostFlags flags;
  EXPECT_EQ(char_text(flags, 223).bytes, std::string(1, static_cast<char>(223)));
  // A zero byte is a character like any other: the result has length 1 and is not empty.
  EXPECT_EQ(char_text(flags, 0).bytes, std::string(1, '\0'));
  EXPECT_EQ(flags.pending_error.load(), 0u);

  EXPECT_EQ(concat_text("", "x").bytes, "x");
  EXPECT_EQ(concat_text("a", "").bytes, "a");
  EXPECT_EQ(concat_text("Alba ", "Arad ").bytes, "Alba Arad ");

  // Equal texts give -1 and different ones 0, so the result must not be compared with 1.
  EXPECT_EQ(text_equals("!", "!"), -1);
  EXPECT_EQ(text_equals("!", ""), 0);
  EXPECT_EQ(text_equals("a", "A"), 0);
  EXPECT_EQ(text_equals("", ""), -1);
  EXPECT_EQ(text_equals("! ", "!"), 0);
  // The text starts with a zero byte, so a comparison that stopped there would see an empty
  // string. Length and every byte count.
  EXPECT_EQ(text_equals(TextValue(std::string("\0!", 2)), "!"), 0);
}

TEST(TextOperations, CharTextOutOfRangeRaisesErrorFive) {
  for (std::int32_t code : {256, -1}) {
    HostFlags flags;
    EXPECT_EQ(char_text(flags, code).bytes, "");
    EXPECT_EQ(flags.pending_error.load(), 5u);
    EXPECT_EQ(flags.event_pending.load(), 1);
  }
}

TEST(IntPart, IsTheFloorInTheArgumentsType) {
  // Negative values go down, not towards zero: -2.1 gives -3. From 2^23 = 8388608 on a float has
  // no fraction bits, so 8388609 comes back unchanged, and 1e30 shows that the value must not pass
  // through an integer type.
  const struct {
    float value, floor;
  } singles[] = {{2.9f, 2},
                 {-2.1f, -3},
                 {7, 7},
                 {39.0f / 7.0f, 5},
                 {8388609.0f, 8388609.0f},
                 {-0.5f, -1},
                 {-8388607.5f, -8388608.0f},
                 {1e30f, 1e30f}};
  for (const auto& c : singles) EXPECT_EQ(int_part(c.value), c.floor) << c.value;
  // EXPECT_EQ treats 0 and -0 as equal, so the sign of a zero result has to be checked by its bit.
  EXPECT_FALSE(std::signbit(int_part(0.3f)));
  EXPECT_TRUE(std::signbit(int_part(-0.0f)));
  EXPECT_TRUE(std::isnan(int_part(std::numeric_limits<float>::quiet_NaN())));

  EXPECT_EQ(int_part(Extended(2.9L)), Extended(2.0L));
  EXPECT_EQ(int_part(Extended(-2.1L)), Extended(-3.0L));
  const Extended beyond_double = Extended(std::ldexp(1.0L, 62)) + Extended(0.5L);  // exact only in 64 significant bits
  EXPECT_EQ(int_part(beyond_double), Extended(std::ldexp(1.0L, 62)));
}

TEST(NearestInt, TiesGoToTheEvenInteger) {
  const struct {
    float value;
    std::int32_t nearest;
  } singles[] = {{23.5f, 24}, {24.5f, 24},   {-0.5f, 0},    {28, 28},       {2.5f, 2},      {3.5f, 4},
                 {-2.5f, -2}, {133.5f, 134}, {130.5f, 130}, {130.49f, 130}, {130.51f, 131}, {-1.5f, -2}};
  // Only exact halves go to the even neighbour: 23.5 and 24.5 both give 24, while 130.49 gives 130
  // and 130.51 gives 131.
  for (const auto& c : singles) EXPECT_EQ(nearest_int(c.value), c.nearest) << c.value;

  EXPECT_EQ(nearest_int(Extended(22.5L)), 22);
  EXPECT_EQ(nearest_int(Extended(23.5L)), 24);
  EXPECT_EQ(nearest_int(Extended(-22.5L)), -22);
  const std::int64_t two_62 = std::int64_t{1} << 62;
  EXPECT_EQ(nearest_int(Extended(std::ldexp(1.0L, 62)) + Extended(0.5L)), two_62);
  // The value lies halfway between 2^62 + 1 and 2^62 + 2, and the even one is taken. Doubles are
  // 1024 apart at this size, so a detour through double would lose the 1.5 and give 2^62.
  EXPECT_EQ(nearest_int(Extended(std::ldexp(1.0L, 62)) + Extended(1.5L)), two_62 + 2);
}

}  // namespace
