#pragma once
// The key table: what a key gives with no modifier, with Shift, Ctrl and Alt, and the key buffer entry
// it makes.

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/key_codes.h"

// A row of the key table: the scan code and what the key gives with no modifier, Shift, Ctrl and Alt.
// In the four columns 0 gives nothing, 1 to 255 a character, 256 and above an extended key whose
// code is the value divided by 256.
struct KeyTableRow {
  std::uint8_t scan_code = 0;
  std::uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};
// Rows 0 to 255 belong to the characters, row 256 + e to the extended key with the code e.
using KeyTable = std::array<KeyTableRow, 536>;
extern const KeyTable key_table;

// A key buffer entry: the character, or 0 for an extended key; then the scan code, or the extended
// key's code.
struct KeyEntry {
  std::uint8_t first = 0, second = 0;
  bool operator==(const KeyEntry&) const = default;
};

// The entry a key makes with the modifiers held, or none (modifier and lock keys, Pause, Break, and a
// key whose column holds 0, such as "!" with Ctrl).
std::optional<KeyEntry> key_entry(KeyCode code, HeldModifiers held);
