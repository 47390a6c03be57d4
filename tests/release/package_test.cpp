// What a user installs: `cmake --install` and the Debian package built by CPack, with the program,
// its menu entry and the notice, the libraries it needs declared, and the menu entry's command
// starting the board.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/x_session.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;

struct Output {
  int status = -1;
  std::string text;
};

// A command through the shell, with its standard output; its errors go to the test's.
Output run(const std::string& command) {
  Output output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    output.text.append(buffer.data(), n);
  const int status = pclose(pipe);
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    char name[] = "/tmp/board-release-XXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "";
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The entries of a group of a desktop file: [Desktop Entry], or an action's.
std::map<std::string, std::string> desktop_entry(const fs::path& file, const std::string& group = "Desktop Entry") {
  std::map<std::string, std::string> entries;
  std::ifstream in(file);
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') in_group = line == "[" + group + "]";
    const auto equals = line.find('=');
    if (in_group && equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return entries;
}

bool is_executable(const fs::path& file) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IXOTH) != 0;
}

// Installed under `root` + `prefix`: the program, a menu entry that starts it, and the notice.
void expect_installed(const fs::path& root, const fs::path& prefix) {
  const fs::path base = root / prefix.relative_path();
  EXPECT_TRUE(is_executable(base / "bin/election-board"));
  const auto entry = desktop_entry(base / "share/applications/election-board.desktop");
  EXPECT_EQ(entry.count("Name"), 1u);
  EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
  EXPECT_EQ(entry.count("Exec") ? entry.at("Exec") : "", "election-board");
  EXPECT_EQ(entry.count("Terminal") ? entry.at("Terminal") : "", "false");
  // The window's class, by which a desktop ties the running board to its entry.
  EXPECT_EQ(entry.count("StartupWMClass") ? entry.at("StartupWMClass") : "", "election-board");
  // A kiosk's start, offered beside the entry.
  EXPECT_EQ(entry.count("Actions") ? entry.at("Actions") : "", "full-screen;");
  const auto action = desktop_entry(base / "share/applications/election-board.desktop", "Desktop Action full-screen");
  EXPECT_EQ(action.count("Name") ? action.at("Name") : "", "Full screen");
  EXPECT_EQ(action.count("Exec") ? action.at("Exec") : "", "election-board --full-screen");
  std::ifstream notice(base / "share/doc/election-board/NOTICE");
  std::stringstream text;
  text << notice.rdbuf();
  EXPECT_NE(text.str().find("CC BY-SA 4.0"), std::string::npos) << "the glyph table's licence";
}

TEST(Release, CmakeInstallPutsTheProgramItsMenuEntryAndTheNotice) {
  TemporaryDirectory staging;
  const Output installed = run("\"" CMAKE_COMMAND "\" --install \"" BUILD_DIR "\" --prefix \"" +
                               staging.path().string() + "/usr/local\" > /dev/null");
  ASSERT_EQ(installed.status, 0);
  expect_installed(staging.path(), "/usr/local");
}

// A package build is the program alone: it looks for none of what the tests and benchmarks are built
// with, and makes none of their programs.
TEST(Release, APackageBuildLooksForNoTestLibraries) {
  TemporaryDirectory build;
  const std::string dir = build.path().string();
  ASSERT_EQ(
      run("\"" CMAKE_COMMAND "\" -S \"" SOURCE_DIR "\" -B \"" + dir + "\" -DBUILD_TESTING=OFF > /dev/null").status, 0);
  std::ifstream cache(build.path() / "CMakeCache.txt");
  std::stringstream text;
  text << cache.rdbuf();
  for (const char* entry : {"GTest_DIR", "benchmark_DIR", "ZLIB_LIBRARY", "Python3_EXECUTABLE"})
    EXPECT_EQ(text.str().find(entry), std::string::npos) << entry;
  const std::string targets = run("\"" CMAKE_COMMAND "\" --build \"" + dir + "\" --target help").text;
  EXPECT_NE(targets.find("election-board"), std::string::npos);
  for (const char* target : {"host_tests", "window_tests", "x_session", "screen_bench", "_tsan"})
    EXPECT_EQ(targets.find(target), std::string::npos) << target;
}

// The package's declared dependencies cover every library the program loads, each by the Debian
// package that owns it here; its menu entry's command then starts the board from the package's files.
TEST(Release, DebianPackageDeclaresItsLibrariesAndRunsFromTheMenuEntry) {
  TemporaryDirectory work;
  const std::string dir = work.path().string();
  ASSERT_EQ(run("cd \"" BUILD_DIR "\" && \"" CPACK_COMMAND "\" -G DEB -B \"" + dir + "\" > /dev/null").status, 0);
  fs::path package;
  for (const auto& entry : fs::directory_iterator(work.path()))
    if (entry.path().extension() == ".deb") package = entry.path();
  ASSERT_FALSE(package.empty()) << "no .deb built";
  const std::string root = dir + "/root";
  ASSERT_EQ(run("dpkg-deb -x \"" + package.string() + "\" \"" + root + "\"").status, 0);
  expect_installed(root, "/usr");

  std::set<std::string> declared;
  std::stringstream depends(run("dpkg-deb -f \"" + package.string() + "\" Depends").text);
  for (std::string item; std::getline(depends, item, ',');) {
    std::stringstream words(item);
    std::string name;
    words >> name;
    declared.insert(name);
  }
  EXPECT_TRUE(declared.count("libgl1-mesa-dri") && declared.count("libglx-mesa0")) << "the GL driver";
  const std::string program = root + "/usr/bin/election-board";
  // The libraries it names itself, where the loader finds them; theirs come with their packages.
  std::stringstream libraries(run("for name in $(readelf -d \"" + program +
                                  "\" | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'); do ldd \"" + program +
                                  "\" | awk -v name=\"$name\" '$1 == name {print $3}'; done")
                                  .text);
  int checked = 0;
  for (std::string library; std::getline(libraries, library);) {
    // The owner of the library, by its real path: Debian lists /usr/lib paths, ldd may give /lib ones.
    const std::string real = fs::canonical(library).string();
    std::string owner = run("dpkg -S \"" + real + "\" 2>/dev/null | head -n 1 | cut -d: -f1").text;
    owner.erase(owner.find_last_not_of("\n") + 1);
    if (owner.empty()) owner = run("dpkg -S \"" + library + "\" 2>/dev/null | head -n 1 | cut -d: -f1").text;
    owner.erase(owner.find_last_not_of("\n") + 1);
    SCOPED_TRACE(library + " from " + owner);
    EXPECT_FALSE(owner.empty());
    EXPECT_EQ(declared.count(owner), 1u) << "not declared";
    ++checked;
  }
  EXPECT_GT(checked, 5);

  // The menu entry's command, found in the package's bin directory as on an installed system.
  XServer server("1024x768x24", false);
  const auto entry = desktop_entry(root + "/usr/share/applications/election-board.desktop");
  ChildProcess board({root + "/usr/bin/" + entry.at("Exec")}, {"DISPLAY=" + server.display_name()});
  XClient client(server.display_name());
  const auto window = client.find_window("Untitled", 10s);
  ASSERT_TRUE(window) << board.standard_error();
  EXPECT_TRUE(client.wait_for_size(*window, 640, 480));
  client.send_close_request(*window);
  const auto status = board.wait_exit(2s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  ASSERT_TRUE(client.window_gone(*window, 3s));

  // Its full-screen action: the board fills the screen.
  const auto action =
      desktop_entry(root + "/usr/share/applications/election-board.desktop", "Desktop Action full-screen");
  ASSERT_EQ(action.count("Exec"), 1u);
  const std::string& command = action.at("Exec");
  const std::size_t blank = command.find(' ');
  ChildProcess full_screen({root + "/usr/bin/" + command.substr(0, blank), command.substr(blank + 1)},
                           {"DISPLAY=" + server.display_name()});
  const auto full_screen_window = client.find_window("Untitled", 10s);
  ASSERT_TRUE(full_screen_window) << full_screen.standard_error();
  EXPECT_TRUE(client.wait_for_size(*full_screen_window, 1024, 768));
}

}  // namespace
}  // namespace test_support
