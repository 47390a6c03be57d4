/*
 * Turns a key code and the held modifiers into a key buffer entry by looking them up in a table
 * built at compile time. The table starts as all zeros and the setters fill rows for known keys,
 * so a zero scan code or plain column marks a key without a row. For a lookup, key_entry finds the
 * row, column_for picks one value from it by modifier, and entry_for splits that value into the
 * two bytes of the entry.
 */
#include "runtime/key_table.h"

namespace {

// The low byte stays 0, and any code from 1 up gives at least 256, which is how entry_for tells it
// from a character.
constexpr std::uint16_t extended(std::uint16_t code) { return static_cast<std::uint16_t>(code * 256); }

// Both characters of a key give themselves with no modifier and with Shift.
constexpr void set_key(KeyTable& table, std::uint8_t character, std::uint8_t scan_code, std::uint16_t ctrl,
                       std::uint16_t alt) {
  // Shift does not turn "1" into "!" here: each has its own row, so the code looked up must
  // already be the shifted character.
  table[character] = KeyTableRow{scan_code, character, character, ctrl, alt};
}
constexpr void set_key_pair(KeyTable& table, char first, char second, std::uint8_t scan_code, std::uint16_t ctrl,
                            std::uint16_t alt) {
  set_key(table, static_cast<std::uint8_t>(first), scan_code, ctrl, alt);
  set_key(table, static_cast<std::uint8_t>(second), scan_code, ctrl, alt);
}

// The row must be capitals whose keys have consecutive scan codes. For "Q" at 16, Ctrl gives 17,
// its place in the alphabet, and Alt gives 16 * 256 = 4096, which becomes the entry {0, 16}.
constexpr void set_letters(KeyTable& table, const char* row, std::uint8_t first_scan_code) {
  for (std::uint8_t i = 0; row[i] != 0; ++i) {
    const char upper = row[i];
    const auto scan_code = static_cast<std::uint8_t>(first_scan_code + i);
    const auto place = static_cast<std::uint16_t>(upper - 'A' + 1);
    set_key_pair(table, upper, static_cast<char>(upper - 'A' + 'a'), scan_code, place, extended(scan_code));
  }
}

// An extended key's row: its scan code and the codes it gives, all of them extended.
constexpr void set_extended(KeyTable& table, std::uint8_t code, std::uint8_t scan_code, std::uint8_t plain,
                            std::uint8_t shift, std::uint8_t ctrl, std::uint8_t alt) {
  // An 8-bit code reaches row 511 at most, within the table's 536.
  table[256 + code] = KeyTableRow{scan_code, extended(plain), extended(shift), extended(ctrl), extended(alt)};
}

constexpr KeyTable make_key_table() {
  KeyTable table{};
  // The characters, by key of the PC keyboard.
  table[27] = KeyTableRow{1, 27, 27, 27, 0};  // Esc
  set_key_pair(table, '1', '!', 2, 0, extended(120));
  set_key_pair(table, '2', '@', 3, extended(3), extended(121));
  set_key_pair(table, '3', '#', 4, 0, extended(122));
  set_key_pair(table, '4', '$', 5, 0, extended(123));
  set_key_pair(table, '5', '%', 6, 0, extended(124));
  set_key_pair(table, '6', '^', 7, 30, extended(125));
  set_key_pair(table, '7', '&', 8, 0, extended(126));
  set_key_pair(table, '8', '*', 9, 0, extended(127));
  set_key_pair(table, '9', '(', 10, 0, extended(128));
  set_key_pair(table, '0', ')', 11, 0, extended(129));
  set_key_pair(table, '-', '_', 12, 31, extended(130));
  set_key_pair(table, '=', '+', 13, 0, extended(131));
  table[8] = KeyTableRow{14, 8, 8, 127, extended(14)};            // Backspace
  // Shift gives 15 * 256 = 3840, so the entry is {0, 15} rather than a character; Alt gives none.
  table[9] = KeyTableRow{15, 9, extended(15), extended(148), 0};  // Tab
  set_letters(table, "QWERTYUIOP", 16);
  set_key_pair(table, '[', '{', 26, 27, extended(26));
  set_key_pair(table, ']', '}', 27, 29, extended(27));
  table[13] = KeyTableRow{28, 13, 13, 10, 0};  // Enter
  set_letters(table, "ASDFGHJKL", 30);
  set_key_pair(table, ';', ':', 39, 0, extended(39));
  set_key_pair(table, '\'', '"', 40, 0, extended(40));
  set_key_pair(table, '`', '~', 41, 0, extended(41));
  set_key_pair(table, '\\', '|', 43, 28, extended(43));
  set_letters(table, "ZXCVBNM", 44);
  set_key_pair(table, ',', '<', 51, 0, extended(51));
  set_key_pair(table, '.', '>', 52, 0, extended(52));
  set_key_pair(table, '/', '?', 53, 0, extended(53));
  table[32] = KeyTableRow{57, 32, 32, 32, 0};  // Space

  // The extended keys: F1 to F10, F11, F12 and the cursor block.
  for (std::uint8_t i = 0; i < 10; ++i)
    set_extended(table, static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(59 + i),
                 static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
                 static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i));
  // From here the key's code and its scan code can differ: F11 is found in row 256 + 133, not 256
  // + 87.
  set_extended(table, 133, 87, 133, 133, 137, 139);  // F11
  set_extended(table, 134, 88, 134, 134, 138, 140);  // F12
  set_extended(table, 71, 71, 71, 71, 119, 151);     // Home
  set_extended(table, 72, 72, 72, 72, 141, 152);     // Up
  set_extended(table, 73, 73, 73, 73, 132, 153);     // Page Up
  set_extended(table, 75, 75, 75, 75, 115, 155);     // Left
  set_extended(table, 77, 77, 77, 77, 116, 157);     // Right
  set_extended(table, 79, 79, 79, 79, 117, 159);     // End
  set_extended(table, 80, 80, 80, 80, 145, 160);     // Down
  set_extended(table, 81, 81, 81, 81, 118, 161);     // Page Down
  set_extended(table, 82, 82, 82, 82, 146, 162);     // Insert
  set_extended(table, 83, 83, 83, 83, 147, 163);     // Delete
  return table;
}

// The entry for a value of a column: none for 0, an extended key, or the character with the scan code.
std::optional<KeyEntry> entry_for(std::uint16_t value, std::uint8_t scan_code) {
  if (value == 0) return std::nullopt;
  if (value >= 256) return KeyEntry{0, static_cast<std::uint8_t>(value / 256)};
  return KeyEntry{static_cast<std::uint8_t>(value), scan_code};
}

std::uint16_t column_for(const KeyTableRow& row, HeldModifiers held) {
  // The order decides combinations: Alt wins over Ctrl, and Ctrl over Shift.
  if (held.alt) return row.alt;
  if (held.ctrl) return row.ctrl;
  if (held.shift) return row.shift;
  return row.plain;
}

}  // namespace

// constinit makes the compiler reject a table it cannot build in advance, so even static
// initialisers elsewhere find it filled.
constinit const KeyTable key_table = make_key_table();

std::optional<KeyEntry> key_entry(KeyCode code, HeldModifiers held) {
  // Row 0 is never filled, so this gives the entry {0, 0} whatever is held, which is not the same
  // as none.
  if (code == held_character_zero) code = 0;
  if (code >= 0 && code <= 255) {
    const KeyTableRow& row = key_table[static_cast<std::size_t>(code)];
    // A character without a row, such as 200, passes through with scan code 0 and ignores the
    // modifiers. A filled row whose column is 0 gives none instead.
    if (row.scan_code == 0) return KeyEntry{static_cast<std::uint8_t>(code), 0};
    return entry_for(column_for(row, held), row.scan_code);
  }
  if (code >= 256 && code <= 65535) {
    // The low byte is dropped. F1 arrives as 59 * 256 = 15104 and uses row 315; with Shift it
    // gives {0, 84}.
    const auto extended_code = static_cast<std::uint8_t>(code / 256);
    const KeyTableRow& row = key_table[256 + std::size_t{extended_code}];
    if (row.plain == 0) return KeyEntry{0, extended_code};
    return entry_for(column_for(row, held), row.scan_code);
  }
  return std::nullopt;  // modifier and lock keys, Pause, Break
}
