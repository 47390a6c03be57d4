// The county list and the roll under the count line: which names each count shows, on which rows,
// what a shorter roll leaves behind, and the reader's end of the list.

#include "board/county_roll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board/board_fixture.h"
#include "tests/board/full_roll.h"

namespace test_support {
namespace {

class CountyRoll : public BoardTest {
 protected:
  void print_roll(float count) {
    board.counties_reported = count;
    print_county_roll(runtime(), board, county_data);
  }
  std::vector<std::string> roll_rows() {
    std::vector<std::string> rows;
    for (int row = 23; row <= 28; ++row) rows.push_back(row_text(row).erase(0, 1));  // from column 2
    return rows;
  }
};

TEST_F(CountyRoll, ShowsTheFirstNamesOfTheListSevenToARow) {
  struct Case {
    float count;
    std::vector<std::string> rows;  // 23 to 28
    std::string next_item;          // where the read position stands
  };
  const Case cases[] = {
      {0, {"", "", "", "", "", ""}, "Botosani"},  // nothing read, nothing printed
      {1, {" Botosani", "", "", "", "", ""}, "Hunedoara"},
      {7, {full_roll[0], "", "", "", "", ""}, "Vrancea"},  // row 24 untouched
      {8, {full_roll[0], " Vrancea", "", "", "", ""}, "Teleorman"},
      {40, full_roll, "Bucuresti"},  // just after the comma of item 40
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(static_cast<int>(c.count)));
    BoardState fresh;
    board = fresh;
    start_up();  // a white screen again
    print_roll(c.count);
    EXPECT_EQ(roll_rows(), c.rows);
    const auto position = static_cast<std::size_t>(county_data.county_list_position);
    EXPECT_TRUE(position == 0 || county_list[position - 1] == ',');
    EXPECT_EQ(county_list.substr(position, c.next_item.size() + 1), c.next_item + ",");
    EXPECT_EQ(board.county_counter, c.count + 1);  // the count used up ends the roll
    EXPECT_EQ(runtime().flags.pending_error.load(), 0u);
  }
}

TEST_F(CountyRoll, RowsDrawnInTheCountysColourAndLastColumns) {
  start_up();
  print_roll(40);
  const Image picture = image();
  const int last_columns[] = {56, 60, 52, 63, 47, 34};
  for (int row = 23; row <= 28; ++row) {
    EXPECT_EQ(static_cast<int>(row_text(row).size()), last_columns[row - 23]) << "row " << row;
  }
  // The "B" of Botosani at row 23, column 3, in cyan on white.
  const std::uint32_t cyan = surface().palette[3].load();
  bool ink_seen = false;
  for (int y = 22 * 16; y < 23 * 16; ++y)
    for (int x = 16; x < 24; ++x) {
      EXPECT_TRUE(picture.at(x, y) == cyan || picture.at(x, y) == paper()) << x << ", " << y;
      ink_seen = ink_seen || picture.at(x, y) == cyan;
    }
  EXPECT_TRUE(ink_seen);
}

// A shorter roll overwrites only its first cells, with the same names: the screen keeps all of them.
TEST_F(CountyRoll, AShorterRollLeavesTheLaterNamesOnScreen) {
  start_up();
  print_roll(40);
  print_roll(3);
  EXPECT_EQ(roll_rows(), full_roll);
  print_roll(0);
  EXPECT_EQ(roll_rows(), full_roll);
}

TEST_F(CountyRoll, TheReaderRaisesOutOfDataAtItsFortySeventhRead) {
  HostFlags& flags = runtime().flags;
  restore_data(county_data);
  std::vector<std::string> items;
  for (int read = 1; read <= 46; ++read) items.push_back(read_data_text(flags, county_data).bytes);
  EXPECT_EQ(flags.pending_error.load(), 0u);
  EXPECT_EQ(items[27], "Galati");
  EXPECT_EQ(items[33], "Galati");
  EXPECT_EQ(items[37], "Isai");
  EXPECT_EQ(items[40], "Bucuresti");
  EXPECT_EQ(items[41], "");  // the five empty items
  EXPECT_EQ(items[45], "");
  EXPECT_EQ(county_data.county_list_position, 321);

  EXPECT_EQ(read_data_text(flags, county_data), TextValue());
  EXPECT_EQ(flags.pending_error.load(), static_cast<std::uint32_t>(error_out_of_data));
  EXPECT_EQ(county_data.county_list_position, 321);

  // While the error waits to be reported the reader does nothing, even after a rewind.
  restore_data(county_data);
  EXPECT_EQ(read_data_text(flags, county_data), TextValue());
  EXPECT_EQ(county_data.county_list_position, 0);
}

}  // namespace
}  // namespace test_support
