#pragma once
// Whole pictures of the board kept as small PNG files beside the tests. A test compares what it drew
// with its picture; on a difference it leaves the picture it drew and a map of the differences in the
// working directory and names the text cells that differ. With UPDATE_GOLDEN=1 in the environment it
// writes its picture as the new golden one instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/png.h"
#include "tests/support/screen_text.h"

namespace test_support {

inline std::string golden_path(const std::string& name) { return std::string(GOLDEN_DIR) + "/" + name + ".png"; }

// The golden picture `name`, or none when it was never made.
inline std::optional<Image> golden_picture(const std::string& name) { return read_png(golden_path(name)); }

inline ::testing::AssertionResult matches_golden(const std::string& name, const Image& actual, std::uint32_t paper) {
  const std::string path = golden_path(name);
  if (const char* update = std::getenv("UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    write_png(path, actual);
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  const std::optional<Image> expected = golden_picture(name);
  if (!expected)
    return ::testing::AssertionFailure() << "no golden picture " << path << "; make it with UPDATE_GOLDEN=1";
  if (expected->width != actual.width || expected->height != actual.height)
    return ::testing::AssertionFailure() << name << ": " << actual.width << " x " << actual.height << ", golden "
                                         << expected->width << " x " << expected->height;

  Image differences = actual;
  int count = 0, left = actual.width, top = actual.height, right = -1, bottom = -1;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * actual.width + x;
      const bool same = actual.pixels[at] == expected->pixels[at];
      differences.pixels[at] = same ? (actual.pixels[at] == paper ? 0xFFFFFF : 0xC0C0C0) : 0xFF0000;
      if (same) continue;
      ++count;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (count == 0) return ::testing::AssertionSuccess();

  write_png(name + ".actual.png", actual);
  write_png(name + ".diff.png", differences);
  std::ostringstream report;
  report << name << ": " << count << " pixels differ, from (" << left << ", " << top << ") to (" << right << ", "
         << bottom << "); see " << name << ".actual.png and " << name << ".diff.png\n";
  int listed = 0;
  for (int row = top / 16 + 1; row <= bottom / 16 + 1 && listed < 10; ++row)
    for (int column = left / 8 + 1; column <= right / 8 + 1 && listed < 10; ++column) {
      const char want = read_cell(*expected, row, column, paper), got = read_cell(actual, row, column, paper);
      if (want != got) {
        report << "  row " << row << ", column " << column << ": '" << got << "', golden '" << want << "'\n";
        ++listed;
      }
    }
  return ::testing::AssertionFailure() << report.str();
}

}  // namespace test_support
