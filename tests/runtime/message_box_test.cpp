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

}  // namespace
