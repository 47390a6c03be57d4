// The key table: what each key gives with no modifier, Shift, Ctrl and Alt, row by row as the PC
// keyboard service has it, written out here rather than taken from the table under test.

#include "runtime/key_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr std::uint16_t extended(int code) { return static_cast<std::uint16_t>(code * 256); }

void expect_row(int index, const KeyTableRow& expected) {
  SCOPED_TRACE(testing::Message() << "row " << index);
  const KeyTableRow& row = key_table[index];
  EXPECT_EQ(row.scan_code, expected.scan_code);
  EXPECT_EQ(row.plain, expected.plain);
  EXPECT_EQ(row.shift, expected.shift);
  EXPECT_EQ(row.ctrl, expected.ctrl);
  EXPECT_EQ(row.alt, expected.alt);
}

// A key of the character rows: its characters, each giving itself with no modifier and with Shift,
// and the scan code, Ctrl and Alt values they share.
struct CharacterKey {
  std::string characters;
  std::uint8_t scan_code;
  std::uint16_t ctrl, alt;
};

TEST(KeyTable, CharacterRowsAreThoseOfTheKeyboard) {
  std::vector<CharacterKey> keys = {
      {"1!", 2, 0, extended(120)},  {"2@", 3, extended(3), extended(121)}, {"3#", 4, 0, extended(122)},
      {"4$", 5, 0, extended(123)},  {"5%", 6, 0, extended(124)},           {"6^", 7, 30, extended(125)},
      {"7&", 8, 0, extended(126)},  {"8*", 9, 0, extended(127)},           {"9(", 10, 0, extended(128)},
      {"0)", 11, 0, extended(129)}, {"-_", 12, 31, extended(130)},         {"=+", 13, 0, extended(131)},
      {"[{", 26, 27, extended(26)}, {"]}", 27, 29, extended(27)},          {";:", 39, 0, extended(39)},
      {"'\"", 40, 0, extended(40)}, {"`~", 41, 0, extended(41)},           {"\\|", 43, 28, extended(43)},
      {",<", 51, 0, extended(51)},  {".>", 52, 0, extended(52)},           {"/?", 53, 0, extended(53)},
  };
  // The letters by rows of the keyboard: Ctrl gives the letter's place in the alphabet, Alt the scan code.
  const struct {
    const char* letters;
    std::uint8_t first_scan_code;
  } letter_rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  for (const auto& letter_row : letter_rows) {
    for (int i = 0; letter_row.letters[i] != '\0'; ++i) {
      const char lower = letter_row.letters[i];
      const auto scan_code = static_cast<std::uint8_t>(letter_row.first_scan_code + i);
      keys.push_back({std::string{lower, static_cast<char>(lower - 'a' + 'A')}, scan_code,
                      static_cast<std::uint16_t>(lower - 'a' + 1), extended(scan_code)});
    }
  }

  std::set<int> rows_with_a_key;
  for (const CharacterKey& key : keys) {
    for (const char character : key.characters) {
      const auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(character));
      expect_row(code, {key.scan_code, code, code, key.ctrl, key.alt});
      rows_with_a_key.insert(code);
    }
  }
  // The keys of one character each.
  expect_row(27, {1, 27, 27, 27, 0});                      // Esc
  expect_row(8, {14, 8, 8, 127, extended(14)});            // Backspace
  expect_row(9, {15, 9, extended(15), extended(148), 0});  // Tab, and Shift+Tab
  expect_row(13, {28, 13, 13, 10, 0});                     // Enter
  expect_row(32, {57, 32, 32, 32, 0});                     // Space
  rows_with_a_key.insert({27, 8, 9, 13, 32});
  EXPECT_EQ(rows_with_a_key.size(), 26u * 2 + 21 * 2 + 5) << "every character of the keyboard once";

  // Every other character has no scan code.
  for (int code = 0; code < 256; ++code) {
    if (rows_with_a_key.count(code) != 0) continue;
    SCOPED_TRACE(code);
    EXPECT_EQ(key_table[code].scan_code, 0);
  }
}

TEST(KeyTable, ExtendedRowsAreThoseOfTheKeyboard) {
  // The key's extended code, then what it gives with no modifier, Shift, Ctrl and Alt.
  struct ExtendedKey {
    const char* name;
    int code, plain, shift, ctrl, alt;
  };
  std::vector<ExtendedKey> keys = {
      {"F11", 133, 133, 133, 137, 139},    {"F12", 134, 134, 134, 138, 140},  {"Home", 71, 71, 71, 119, 151},
      {"Up", 72, 72, 72, 141, 152},        {"Page Up", 73, 73, 73, 132, 153}, {"Left", 75, 75, 75, 115, 155},
      {"Right", 77, 77, 77, 116, 157},     {"End", 79, 79, 79, 117, 159},     {"Down", 80, 80, 80, 145, 160},
      {"Page Down", 81, 81, 81, 118, 161}, {"Insert", 82, 82, 82, 146, 162},  {"Delete", 83, 83, 83, 147, 163},
  };
  for (int f = 0; f < 10; ++f) keys.push_back({"F1 to F10", 59 + f, 59 + f, 84 + f, 94 + f, 104 + f});
  for (const ExtendedKey& key : keys) {
    SCOPED_TRACE(key.name);
    const KeyTableRow& row = key_table[256 + key.code];
    EXPECT_EQ(row.plain, extended(key.plain));
    EXPECT_EQ(row.shift, extended(key.shift));
    EXPECT_EQ(row.ctrl, extended(key.ctrl));
    EXPECT_EQ(row.alt, extended(key.alt));
  }
}

}  // namespace
