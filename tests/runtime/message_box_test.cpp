// When a message box takes the focus back from its owner window.

#include "runtime/message_box.h"

#include <gtest/gtest.h>

namespace {

// The owner takes the focus at these moments, each just after the box took it: the box takes it back
// until a manager has undone three takes in a row at once, and again once the owner takes it at a
// person's pace.
TEST(FocusClaims, TheBoxStopsFightingAManagerThatUndoesEveryTakeAtOnce) {
  struct Step {
    std::int64_t now_ms;
    bool takes;
  };
  const Step steps[] = {
      {1000, true},   // the box appears
      {1010, true},   // undone at once, once
      {1020, true},   // twice
      {1030, false},  // three times: the focus stays where the manager put it
      {1100, false},  // still at once after the last take
      {1400, true},   // a click into the owner, a moment later
      {1405, true},  {5000, true},
  };
  FocusClaims claims;
  for (const Step& step : steps) EXPECT_EQ(take_focus_back(claims, step.now_ms), step.takes) << step.now_ms;
}

// A compositor that undoes the first takes before it shows the box, and then leaves the focus with the
// owner: once the takes are given up, one late take, which is not repeated, and a take undone at once
// after it is not taken back; a click at a person's pace still is.
TEST(FocusClaims, TakesGivenUpAreFollowedByOneLateTake) {
  FocusClaims claims;
  EXPECT_TRUE(take_focus_back(claims, 1000));
  EXPECT_EQ(late_focus_take_due(claims), std::nullopt) << "while the box takes the focus back";
  EXPECT_TRUE(take_focus_back(claims, 1001));
  EXPECT_TRUE(take_focus_back(claims, 1002));
  EXPECT_FALSE(take_focus_back(claims, 1003));
  EXPECT_EQ(late_focus_take_due(claims), 1002 + focus_late_take_after_ms);
  note_late_focus_take(claims, 1302);
  EXPECT_EQ(late_focus_take_due(claims), std::nullopt) << "made once";
  EXPECT_FALSE(take_focus_back(claims, 1305)) << "undone at once";
  EXPECT_TRUE(take_focus_back(claims, 3000)) << "a click, a moment later";
}

}  // namespace
