#pragma once
// One X server of its own for a whole test program, set up before its first test and taken down after
// its last; it is the default display of the program and of the programs its tests start. Where
// ELECTION_TEST_DISPLAY names a display, that one is used instead: a Wayland compositor's X server,
// which ./dev check-desktops starts.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/x_session.h"

namespace test_support {

class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* given = std::getenv("ELECTION_TEST_DISPLAY")) {
      setenv("DISPLAY", given, 1);
      return;
    }
    server_ = new XServer();
  }
  void TearDown() override { delete server_; }

 private:
  XServer* server_ = nullptr;
};

inline const auto* const x_server_environment = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

}  // namespace test_support
