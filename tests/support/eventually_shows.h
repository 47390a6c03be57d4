#pragma once
// Waiting, in a window test, for the window to show what it must. Frames follow the surface within a
// few frame passes and the window may show a cycle half drawn, so a test looks again until what it
// must see is there; the deadline only catches a picture that never comes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/x_session.h"

namespace test_support {

// Looks at the window until `shows` holds of what it shows. When it never does within `timeout`, the
// last look is saved as NAME.png and the failure says so, with what `explain` tells of that look.
inline ::testing::AssertionResult eventually_shows(XClient& client, XWindow window, const std::string& name,
                                                   const std::function<bool(const Image&)>& shows,
                                                   const std::function<std::string(const Image&)>& explain = nullptr,
                                                   std::chrono::milliseconds timeout = 5s) {
  Image last;
  if (client.wait_until_shown(window, shows, timeout, &last)) return ::testing::AssertionSuccess();
  write_png(name + ".png", last);
  auto failure = ::testing::AssertionFailure() << name << " not shown";
  if (explain) failure << ": " << explain(last);
  return failure << " (window saved as " << name << ".png)";
}

}  // namespace test_support
