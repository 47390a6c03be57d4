#pragma once
// A home of its own for a window manager started by a test, with the settings the tests need.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace test_support {

// i3's stock configuration takes Alt+Enter for itself; here its modifier is the Windows key.
inline constexpr const char* i3_configuration = R"(# i3 config file (v4)
set $mod Mod4
font pango:monospace 8
floating_modifier $mod
bindsym $mod+Return exec true
)";

// A window manager a test runs the board under: its name and its command, none for no manager.
struct ManagerCase {
  std::string name;
  std::vector<std::string> manager;
};

// The test's own managers, or the one ELECTION_DESKTOP_COMMAND starts (./dev check-desktops names
// each of its managers so).
inline std::vector<ManagerCase> managers_or_the_desktops(std::vector<ManagerCase> own) {
  if (const char* command = std::getenv("ELECTION_DESKTOP_COMMAND"); command != nullptr && *command != '\0')
    return {{std::getenv("ELECTION_DESKTOP") != nullptr ? std::getenv("ELECTION_DESKTOP") : command,
             {"sh", "-c", std::string("exec ") + command}}};
  return own;
}

// The manager writes its settings there; i3 reads i3.conf from it, and keeps its socket in it as the
// runtime folder, where it would otherwise leave a folder in /tmp behind. fluxbox is given no
// wallpaper, whose setter would otherwise leave a message window behind on a bare server.
class ManagerHome {
 public:
  ManagerHome() : path_(directory_.path().string()) {
    std::ofstream(path_ + "/i3.conf") << i3_configuration;
    std::filesystem::create_directory(path_ + "/.fluxbox");
    std::ofstream(path_ + "/.fluxbox/init") << "session.styleOverlay: " << path_ << "/.fluxbox/overlay\n";
    std::ofstream(path_ + "/.fluxbox/overlay") << "background: none\n";
  }
  const std::string& path() const { return path_; }
  // HOME and XDG_RUNTIME_DIR for the manager's environment, after `more`.
  std::vector<std::string> environment(std::vector<std::string> more = {}) const {
    more.push_back("HOME=" + path_);
    more.push_back("XDG_RUNTIME_DIR=" + path_);
    return more;
  }

 private:
  TemporaryDirectory directory_;
  std::string path_;
};

}  // namespace test_support
