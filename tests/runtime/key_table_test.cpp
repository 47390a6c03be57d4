// The key table: what each key gives with no modifier, Shift, Ctrl and Alt.

#include "runtime/key_table.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyTable, HoldsTheRowsOfTheKeyboard) {
  struct Row {
    int index;
    KeyTableRow row;
  };
  const Row rows[] = {
      {27, {1, 27, 27, 27, 0}},
      {'1', {2, '1', '1', 0, 120 * 256}},
      {'@', {3, '@', '@', 3 * 256, 121 * 256}},
      {'^', {7, '^', '^', 30, 125 * 256}},
      {8, {14, 8, 8, 127, 14 * 256}},
      {9, {15, 9, 15 * 256, 148 * 256, 0}},
      {'q', {16, 'q', 'q', 17, 16 * 256}},
      {'P', {25, 'P', 'P', 16, 25 * 256}},
      {'|', {43, '|', '|', 28, 43 * 256}},
      {'m', {50, 'm', 'm', 13, 50 * 256}},
      {' ', {57, ' ', ' ', ' ', 0}},
      {127, {}},
      {233, {}},
      {256 + 68, {68, 68 * 256, 93 * 256, 103 * 256, 113 * 256}},
      {256 + 134, {88, 134 * 256, 134 * 256, 138 * 256, 140 * 256}},
      {256 + 83, {83, 83 * 256, 83 * 256, 147 * 256, 163 * 256}},
      {256 + 84, {}},
  };
  for (const Row& expected : rows) {
    SCOPED_TRACE(expected.index);
    const KeyTableRow& row = key_table[expected.index];
    EXPECT_EQ(row.scan_code, expected.row.scan_code);
    EXPECT_EQ(row.plain, expected.row.plain);
    EXPECT_EQ(row.shift, expected.row.shift);
    EXPECT_EQ(row.ctrl, expected.row.ctrl);
    EXPECT_EQ(row.alt, expected.row.alt);
  }
}

}  // namespace
