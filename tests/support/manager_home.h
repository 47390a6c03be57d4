#pragma once
// A home of its own for a window manager started by a test, with the settings the tests need.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// i3's stock configuration takes Alt+Enter for itself; here its modifier is the Windows key.
inline constexpr const char* i3_configuration = R"(# i3 config file (v4)
set $mod Mod4
font pango:monospace 8
floating_modifier $mod
bindsym $mod+Return exec true
)";

// The manager writes its settings there; i3 reads i3.conf from it. fluxbox is given no wallpaper,
// whose setter would otherwise leave a message window behind on a bare server.
class ManagerHome {
 public:
  ManagerHome() {
    char pattern[] = "/tmp/election-desktop-XXXXXX";
    path_ = mkdtemp(pattern);
    std::ofstream(path_ + "/i3.conf") << i3_configuration;
    std::filesystem::create_directory(path_ + "/.fluxbox");
    std::ofstream(path_ + "/.fluxbox/init") << "session.styleOverlay: " << path_ << "/.fluxbox/overlay\n";
    std::ofstream(path_ + "/.fluxbox/overlay") << "background: none\n";
  }
  ~ManagerHome() { std::filesystem::remove_all(path_); }
  ManagerHome(const ManagerHome&) = delete;
  ManagerHome& operator=(const ManagerHome&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_support
