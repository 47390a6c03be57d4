// What a user installs: `cmake --install` and the Debian package built by CPack, with the program,
// its menu entry, icons, manual page and documents, the libraries it needs declared, the menu
// entry's command starting the board; and the package as Debian's own tools read it: lintian,
// hardening-check, man, desktop-file-validate and the machine-readable copyright format.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board_icon.h"
#include "tests/support/board_window.h"
#include "tests/support/temporary_directory.h"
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

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file as Debian compresses documents: gzip at its best, with no name and no time stamp in the
// header, so that the same source makes the same package. Its text uncompressed.
std::string debian_gzip_text(const fs::path& file) {
  const std::string packed = file_text(file);
  constexpr unsigned char file_name_flag = 0x08, best_compression = 2;
  EXPECT_GE(packed.size(), 10u) << file;
  if (packed.size() < 10) return "";
  EXPECT_EQ(packed.compare(0, 3, "\x1f\x8b\x08"), 0) << file << " is no gzip file";
  EXPECT_EQ(packed[3] & file_name_flag, 0) << file << " names its source";
  EXPECT_EQ(packed.compare(4, 4, std::string(4, '\0')), 0) << file << " has a time stamp";
  EXPECT_EQ(static_cast<unsigned char>(packed[8]), best_compression) << file << " is not gzip -9";
  return run("gzip -dc \"" + file.string() + "\"").text;
}

const int icon_sizes[] = {16, 32, 48, 64, 128, 256};

// Where a path named in an installed file lies here: inside `root` already (an install whose prefix is
// the staging folder's own), or under it (a package's, which names the path it will have).
fs::path installed_path(const fs::path& root, const fs::path& path) {
  if (path.string().rfind(root.string(), 0) == 0) return path;
  return root / path.relative_path();
}

// The user's service: started with the graphical session, told apart by its watchdog, started again
// when it fails, starting the program installed with full screen and power saving; and, where this
// machine has systemd, as systemd reads it, on a copy that starts the program where it lies here.
void expect_service_unit(const fs::path& root, const fs::path& base) {
  const fs::path unit = base / "lib/systemd/user/election-board.service";
  const std::string text = file_text(unit);
  for (const char* line : {"\nType=notify\n", "\nRestart=on-failure\n", "\nWatchdogSec=5s\n",
                           "\nPartOf=graphical-session.target\n", "\nWantedBy=graphical-session.target\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " not in " << unit;
  const std::string exec = "\nExecStart=";
  const auto at = text.find(exec);
  ASSERT_NE(at, std::string::npos) << "no ExecStart in " << unit;
  const std::string command = text.substr(at + exec.size(), text.find('\n', at + 1) - at - exec.size());
  const std::string program = command.substr(0, command.find(' '));
  EXPECT_EQ(command.substr(program.size()), " --full-screen --power-save");
  EXPECT_TRUE(fs::equivalent(installed_path(root, program), base / "bin/election-board")) << program;
  if (run("command -v systemd-analyze > /dev/null").status != 0) return;
  const TemporaryDirectory runtime;  // the user manager's, which systemd-analyze --user looks for
  std::string here = text;
  const std::string program_here = installed_path(root, program).string();
  for (auto from = here.find(program); from != std::string::npos; from = here.find(program, from + program_here.size()))
    here.replace(from, program.size(), program_here);
  std::ofstream(runtime.path() / "election-board.service") << here;
  const Output verified =
      run("XDG_RUNTIME_DIR=\"" + runtime.path().string() + "\" MANPATH=\"" + (base / "share/man").string() +
          "\" systemd-analyze verify --user \"" + (runtime.path() / "election-board.service").string() + "\" 2>&1");
  EXPECT_EQ(verified.status, 0) << verified.text;
  EXPECT_EQ(verified.text, "");
}

// The kiosk's session, for a display manager: the program installed, full screen and saving power.
void expect_kiosk_session(const fs::path& root, const fs::path& base) {
  const fs::path entry_file = base / "share/xsessions/election-board.desktop";
  const auto entry = desktop_entry(entry_file);
  EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
  EXPECT_EQ(entry.count("Name"), 1u);
  const std::string command = entry.count("Exec") ? entry.at("Exec") : "";
  const std::string program = command.substr(0, command.find(' '));
  EXPECT_EQ(command.substr(program.size()), " --full-screen --power-save");
  EXPECT_TRUE(fs::equivalent(installed_path(root, program), base / "bin/election-board")) << program;
  EXPECT_EQ(entry.count("TryExec") ? entry.at("TryExec") : "", program);
  const Output validated = run("desktop-file-validate \"" + entry_file.string() + "\" 2>&1");
  EXPECT_EQ(validated.status, 0) << validated.text;
  EXPECT_EQ(validated.text, "");
}

// Installed under `root` + `prefix`: the program; a menu entry that starts it, with its full-screen
// action, its icon at every size of the icon theme and keywords; the user's service and the kiosk's
// session; the manual page; the copyright,
// the changelog, the notice and the short README for Debian, and not the developers' README.
void expect_installed(const fs::path& root, const fs::path& prefix) {
  const fs::path base = root / prefix.relative_path();
  EXPECT_TRUE(is_executable(base / "bin/election-board"));
  const fs::path entry_file = base / "share/applications/election-board.desktop";
  const auto entry = desktop_entry(entry_file);
  EXPECT_EQ(entry.count("Name"), 1u);
  EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
  EXPECT_EQ(entry.count("Exec") ? entry.at("Exec") : "", "election-board");
  EXPECT_EQ(entry.count("Terminal") ? entry.at("Terminal") : "", "false");
  // The window's class, by which a desktop ties the running board to its entry.
  EXPECT_EQ(entry.count("StartupWMClass") ? entry.at("StartupWMClass") : "", "election-board");
  EXPECT_FALSE(entry.count("Keywords") ? entry.at("Keywords").empty() : true) << "no keywords";
  // A kiosk's start, offered beside the entry.
  EXPECT_EQ(entry.count("Actions") ? entry.at("Actions") : "", "full-screen;");
  const auto action = desktop_entry(entry_file, "Desktop Action full-screen");
  EXPECT_EQ(action.count("Name") ? action.at("Name") : "", "Full screen");
  EXPECT_EQ(action.count("Exec") ? action.at("Exec") : "", "election-board --full-screen");
  const Output validated = run("desktop-file-validate \"" + entry_file.string() + "\" 2>&1");
  EXPECT_EQ(validated.status, 0) << validated.text;
  EXPECT_EQ(validated.text, "");

  // What software centres read of it, naming the entry and the program.
  const fs::path metainfo = base / "share/metainfo/org.example.election_board.metainfo.xml";
  const Output checked = run("appstreamcli validate --no-net --pedantic \"" + metainfo.string() + "\" 2>&1");
  EXPECT_EQ(checked.status, 0) << checked.text;
  EXPECT_EQ(checked.text.find("W:"), std::string::npos) << checked.text;
  EXPECT_EQ(checked.text.find("E:"), std::string::npos) << checked.text;
  std::ifstream metainfo_file(metainfo);
  const std::string metainfo_text((std::istreambuf_iterator<char>(metainfo_file)), std::istreambuf_iterator<char>());
  EXPECT_NE(metainfo_text.find("<launchable type=\"desktop-id\">election-board.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(metainfo_text.find("<binary>election-board</binary>"), std::string::npos);

  // The icon the entry names, in the hicolor theme at each size, as the board draws it.
  ASSERT_EQ(entry.count("Icon"), 1u);
  for (const int size : icon_sizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    SCOPED_TRACE(name);
    const auto icon = read_png(base / ("share/icons/hicolor/" + name + "/apps/" + entry.at("Icon") + ".png"));
    ASSERT_TRUE(icon) << "no icon";
    ASSERT_EQ(icon->width, size);
    ASSERT_EQ(icon->height, size);
    std::vector<std::uint32_t> drawn = draw_board_icon(size);
    for (std::uint32_t& pixel : drawn) pixel &= 0xFFFFFF;
    EXPECT_TRUE(icon->pixels == drawn) << "not the board's icon";
  }

  expect_service_unit(root, base);
  expect_kiosk_session(root, base);

  const std::string manual = debian_gzip_text(base / "share/man/man1/election-board.1.gz");
  EXPECT_EQ(manual.rfind(".TH ELECTION-BOARD 1 ", 0), 0u) << "no manual page of section 1";
  const fs::path documents = base / "share/doc/election-board";
  EXPECT_NE(file_text(documents / "NOTICE").find("CC BY-SA 4.0"), std::string::npos) << "the glyph table's licence";
  EXPECT_NE(file_text(documents / "copyright").find("License: Expat"), std::string::npos);
  EXPECT_TRUE(fs::exists(documents / "README.Debian"));
  EXPECT_FALSE(fs::exists(documents / "README.md")) << "the developers' README is not for users";
  const std::string changelog = debian_gzip_text(documents / "changelog.gz");
  EXPECT_EQ(changelog.rfind("election-board (" PROJECT_VERSION ") ", 0), 0u) << changelog.substr(0, 80);
}

TEST(Release, CmakeInstallPutsTheProgramItsMenuEntryIconsManualAndDocuments) {
  TemporaryDirectory staging;
  const Output installed = run("\"" CMAKE_COMMAND "\" --install \"" BUILD_DIR "\" --prefix \"" +
                               staging.path().string() + "/usr/local\" > /dev/null");
  ASSERT_EQ(installed.status, 0);
  expect_installed(staging.path(), "/usr/local");
}

// A build of the program alone looks for none of what the tests and benchmarks are built with, and
// makes none of their programs.
void expect_program_alone(const fs::path& build) {
  std::ifstream cache(build / "CMakeCache.txt");
  std::stringstream text;
  text << cache.rdbuf();
  EXPECT_NE(text.str().find("BUILD_TESTING:BOOL=OFF"), std::string::npos);
  for (const char* entry : {"GTest_DIR", "benchmark_DIR", "Python3_EXECUTABLE"})
    EXPECT_EQ(text.str().find(entry), std::string::npos) << entry;
  const std::string targets = run("\"" CMAKE_COMMAND "\" --build \"" + build.string() + "\" --target help").text;
  EXPECT_NE(targets.find("election-board"), std::string::npos);
  for (const char* target : {"host_tests", "window_tests", "x_session", "screen_bench", "_tsan"})
    EXPECT_EQ(targets.find(target), std::string::npos) << target;
}

// A package build is the program alone.
TEST(Release, APackageBuildLooksForNoTestLibraries) {
  TemporaryDirectory build;
  const std::string dir = build.path().string();
  ASSERT_EQ(
      run("\"" CMAKE_COMMAND "\" -S \"" SOURCE_DIR "\" -B \"" + dir + "\" -DBUILD_TESTING=OFF > /dev/null").status, 0);
  expect_program_alone(build.path());
}

// So is ./dev run's first build, which then starts the program it built, and nothing else is built.
// Without a display the board says so, and the command how to see it all the same: with --virtual, on
// an X server of its own, the window's picture kept in a file, until Ctrl+C ends the board, the server
// and the pictures.
TEST(Release, TheRunCommandBuildsTheProgramAloneAndShowsItWithOrWithoutADesktop) {
  TemporaryDirectory build;
  const std::string in_build = "cd \"" SOURCE_DIR "\" && ELECTION_BUILD_DIR=\"" + build.path().string() + "\" ";
  const Output ran = run(in_build + "./dev run --version 2> /dev/null");
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.text.find("election-board " PROJECT_VERSION "\n"), std::string::npos) << ran.text;
  expect_program_alone(build.path());
  EXPECT_TRUE(fs::exists(build.path() / "election-board"));
  EXPECT_FALSE(fs::exists(build.path() / "tools" / "board_screenshot"));

  const Output without_display = run(in_build + "env -u DISPLAY ./dev run 2>&1");
  EXPECT_EQ(without_display.status, 1);
  EXPECT_NE(without_display.text.find("no X display to open"), std::string::npos) << without_display.text;
  EXPECT_NE(without_display.text.find("  ./dev run --virtual\n"), std::string::npos) << without_display.text;

  ChildProcess virtual_run({"env", "-u", "DISPLAY", "./dev", "run", "--virtual", "--at", "2000-11-26 22:30:00"},
                           {"ELECTION_BUILD_DIR=" + build.path().string()}, SOURCE_DIR, true);
  const std::string on_display = "The board is on a virtual display of its own, :",
                    picture_at = "Its picture, taken again every second: ";
  const auto display_line = virtual_run.wait_for_line_starting(on_display, 120s);
  ASSERT_TRUE(display_line) << virtual_run.standard_error();
  const std::string display_number =
      display_line->substr(on_display.size(), display_line->find(',', on_display.size()) - on_display.size());
  const auto picture_line = virtual_run.wait_for_line_starting(picture_at);
  ASSERT_TRUE(picture_line) << virtual_run.standard_error();
  const fs::path picture = picture_line->substr(picture_at.size());
  EXPECT_TRUE(fs::equivalent(picture.parent_path(), build.path())) << picture;
  // The picture is of the window, at the board's moment.
  std::optional<Image> shown;
  for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
    shown = read_png(picture);
    if (shown && shown->width == 640 && shown->height == 480 && read_text(*shown, 2, 70, 5, board_white) == "22:30")
      break;
    shown.reset();
  }
  EXPECT_TRUE(shown) << "no picture of the board at 22:30 in " << picture << virtual_run.standard_error();
  // Ctrl+C, as a terminal sends it to the command's process group.
  kill(-virtual_run.pid(), SIGINT);
  const auto status = virtual_run.wait_exit(30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, -SIGINT) << virtual_run.standard_error();
  EXPECT_FALSE(fs::exists("/tmp/.X11-unix/X" + display_number)) << "the virtual display is still there";
}

// The changelog's first entry must be of the project's version, or the build stops: the check the
// build makes, run on changelogs of one line.
TEST(Release, TheChangelogMustBeginAtTheProjectsVersion) {
  struct Case {
    const char* first_line;
    bool accepted;
  };
  const Case cases[] = {
      {"election-board (" PROJECT_VERSION ") unstable; urgency=medium", true},
      {"election-board (0.9.0) unstable; urgency=medium", false},
      {"election-board (" PROJECT_VERSION ".1) unstable; urgency=medium", false},
      {"elections (" PROJECT_VERSION ") unstable; urgency=medium", false},
      {"", false},
  };
  TemporaryDirectory work;
  const fs::path changelog = work.path() / "changelog";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.first_line);
    std::ofstream(changelog) << test.first_line << "\n\n  * An entry.\n";
    const Output checked =
        run("\"" CMAKE_COMMAND "\" -DCHANGELOG=\"" + changelog.string() +
            "\" -DVERSION=" PROJECT_VERSION " -P \"" SOURCE_DIR "/packaging/changelog_version.cmake\" 2>&1");
    EXPECT_EQ(checked.status == 0, test.accepted) << checked.text;
    if (!test.accepted) {
      EXPECT_NE(checked.text.find("changelog"), std::string::npos) << checked.text;
    }
  }
}

// A machine-readable copyright file (Debian's DEP-5): paragraphs of "Field: value" lines, apart by
// empty lines, a value continued on lines that begin with a blank ("." for an empty line). A header
// paragraph names the format; each other paragraph is a Files paragraph with its Copyright and
// License, or a License paragraph with the full text of a licence that Files paragraphs name.
struct CopyrightFile {
  using Paragraph = std::map<std::string, std::string>;  // a continued value keeps its lines
  std::vector<Paragraph> paragraphs;
  std::vector<std::string> faults;
};

const std::string copyright_format = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/";

CopyrightFile read_copyright_file(const std::string& text) {
  CopyrightFile file;
  std::stringstream lines(text);
  CopyrightFile::Paragraph paragraph;
  std::string field;
  const auto end_paragraph = [&] {
    if (!paragraph.empty()) file.paragraphs.push_back(paragraph);
    paragraph.clear();
    field.clear();
  };
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.find_first_not_of(" \t") == std::string::npos) {
      end_paragraph();
    } else if (line[0] == ' ' || line[0] == '\t') {
      if (field.empty())
        file.faults.push_back(where + "a continuation of no field");
      else
        paragraph[field] += "\n" + line.substr(1);
    } else if (const auto colon = line.find(':'); colon != std::string::npos && colon > 0) {
      field = line.substr(0, colon);
      if (paragraph.count(field)) file.faults.push_back(where + field + " twice in a paragraph");
      const auto value = line.find_first_not_of(' ', colon + 1);
      paragraph[field] = value == std::string::npos ? "" : line.substr(value);
    } else {
      file.faults.push_back(where + "neither a field nor its continuation");
    }
  }
  end_paragraph();

  if (file.paragraphs.empty() || !file.paragraphs[0].count("Format") ||
      file.paragraphs[0].at("Format") != copyright_format) {
    file.faults.push_back("the header paragraph does not name the format");
    return file;
  }
  const auto licence_name = [](const std::string& value) { return value.substr(0, value.find('\n')); };
  const auto has_text = [](const std::string& value) { return value.find('\n') != std::string::npos; };
  std::set<std::string> texts, named;
  bool first_files = true;
  for (std::size_t i = 1; i < file.paragraphs.size(); ++i) {
    const auto& fields = file.paragraphs[i];
    const std::string which = "paragraph " + std::to_string(i + 1) + ": ";
    if (!fields.count("License")) {
      file.faults.push_back(which + "no License");
      continue;
    }
    const std::string& licence = fields.at("License");
    if (fields.count("Files")) {
      if (!fields.count("Copyright")) file.faults.push_back(which + "Files without Copyright");
      if (first_files && fields.at("Files") != "*") file.faults.push_back(which + "the first Files paragraph is not *");
      first_files = false;
      if (has_text(licence))
        texts.insert(licence_name(licence));
      else
        named.insert(licence);
    } else if (has_text(licence)) {
      texts.insert(licence_name(licence));
    } else {
      file.faults.push_back(which + "a License paragraph without the licence's text");
    }
  }
  for (const std::string& licence : named)
    if (!texts.count(licence)) file.faults.push_back("no text of the licence " + licence);
  return file;
}

// The Files patterns of a paragraph, one a word.
std::vector<std::string> files_of(const CopyrightFile::Paragraph& paragraph) {
  std::vector<std::string> patterns;
  std::stringstream words(paragraph.count("Files") ? paragraph.at("Files") : "");
  for (std::string word; words >> word;) patterns.push_back(word);
  return patterns;
}

TEST(CopyrightFormat, FindsTheFaultsOfACopyrightFile) {
  const std::string header = "Format: " + copyright_format + "\n\n";
  const std::string code = "Files: *\nCopyright: 2026 us\nLicense: Expat\n";
  const std::string expat = "License: Expat\n Permission is hereby granted.\n .\n The end.\n";
  struct Case {
    const char* what;
    std::string text;
    const char* fault;  // empty for none
  };
  const Case cases[] = {
      {"sound", header + code + "\n" + expat, ""},
      {"the licence's text in the Files paragraph", header + "Files: *\nCopyright: 2026 us\n" + expat, ""},
      {"no header", code + "\n" + expat, "header"},
      {"another format", "Format: http://example.org/\n\n" + code + "\n" + expat, "header"},
      {"no text of a licence named", header + code, "no text of the licence Expat"},
      {"no Copyright", header + "Files: *\nLicense: Expat\n\n" + expat, "without Copyright"},
      {"no License", header + "Files: *\nCopyright: 2026 us\n\n" + expat, "no License"},
      {"a licence's name without its text", header + code + "\nLicense: Expat\n", "without the licence's text"},
      {"a line that is no field", header + code + "Permission is granted\n\n" + expat, "line 6: neither"},
      {"a continuation of nothing", header + " stray\n" + code + "\n" + expat, "line 3: a continuation"},
      {"a field twice", header + code + "License: GPL-2\n\n" + expat, "License twice"},
      {"the first Files not *", header + "Files: data/*\nCopyright: 2026 us\nLicense: Expat\n\n" + expat, "not *"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const CopyrightFile file = read_copyright_file(test.text);
    std::string faults;
    for (const std::string& fault : file.faults) faults += fault + "; ";
    if (std::string(test.fault).empty()) {
      EXPECT_EQ(faults, "");
    } else {
      EXPECT_NE(faults.find(test.fault), std::string::npos) << faults;
    }
  }
}

// The package of another processor's build, when ELECTION_TEST_PACKAGE_DIR names its folder: its
// programs run under the emulator that ELECTION_TEST_EMULATOR names.
std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
std::string other_package_dir() { return environment_value("ELECTION_TEST_PACKAGE_DIR"); }
std::string emulator() { return environment_value("ELECTION_TEST_EMULATOR"); }

// A program of the package as a command: under the emulator for another processor's.
std::vector<std::string> program_command(const std::string& program, const std::vector<std::string>& options = {}) {
  std::vector<std::string> command;
  if (!emulator().empty()) command.push_back(emulator());
  command.push_back(program);
  command.insert(command.end(), options.begin(), options.end());
  return command;
}
std::string shell_command(const std::string& program) {
  return (emulator().empty() ? "" : "\"" + emulator() + "\" ") + "\"" + program + "\"";
}
// The shell command that lists the libraries a program loads and where the loader finds them, as ldd
// does: another processor's loader, named in the program, lists them under the emulator.
std::string library_listing(const std::string& program) {
  if (emulator().empty()) return "ldd \"" + program + "\"";
  return "\"" + emulator() + "\" \"$(readelf -l \"" + program +
         "\" | sed -n 's/.*program interpreter: \\(.*\\)\\]/\\1/p')\" --list \"" + program + "\"";
}

// The Debian package, built once for every test that reads it: by CTest's fixture before them, or by
// the first of them when run alone; another processor's is built by its own fixture. Each test has
// its files extracted afresh.
fs::path built_package() {
  const std::string directory = other_package_dir().empty() ? PACKAGE_DIR : other_package_dir();
  const auto find = [&directory] {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored))
      if (entry.path().extension() == ".deb") return entry.path();
    return fs::path();
  };
  if (find().empty() && other_package_dir().empty())
    run("cd \"" BUILD_DIR "\" && \"" CPACK_COMMAND "\" -G DEB -B \"" PACKAGE_DIR "\" > /dev/null");
  return find();
}

class DebianPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = built_package();
    ASSERT_FALSE(package_.empty()) << "no .deb built";
    ASSERT_EQ(run("dpkg-deb -x \"" + package_.string() + "\" \"" + root().string() + "\"").status, 0);
  }
  fs::path root() const { return work_.path() / "root"; }
  std::string field(const std::string& name) const {
    std::string value = run("dpkg-deb -f \"" + package_.string() + "\" " + name).text;
    value.erase(value.find_last_not_of('\n') + 1);
    return value;
  }

  TemporaryDirectory work_;
  fs::path package_;
};

TEST_F(DebianPackage, HoldsTheProgramItsMenuEntryIconsManualAndDocuments) {
  expect_installed(root(), "/usr");
  EXPECT_EQ(field("Version"), PROJECT_VERSION);
  EXPECT_EQ(field("Section"), "x11");
  const std::string description = field("Description");
  EXPECT_NE(description.find("X display"), std::string::npos) << description;
}

// lintian, Debian's own check of a package, finds no error and no warning, nor any of the notes it
// once gave on the menu entry and the binary.
TEST_F(DebianPackage, LintianFindsNoErrorOrWarning) {
  const TemporaryDirectory lintian_files;  // lintian's own, which it leaves behind in /tmp otherwise
  const Output checked = run("TMPDIR=\"" + lintian_files.path().string() +
                             "\" lintian --info --fail-on error,warning \"" + package_.string() + "\" 2>/dev/null");
  EXPECT_EQ(checked.status, 0) << checked.text;
  std::stringstream lines(checked.text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
  }
  for (const char* tag : {"desktop-entry-lacks-icon-entry", "desktop-entry-lacks-keywords-entry", "hardening-no-",
                          "binary-has-unneeded-section", "no-manual-page", "no-copyright-file", "no-changelog"})
    EXPECT_EQ(checked.text.find(tag), std::string::npos) << tag;
}

// The program as the package holds it: built with Debian's hardening, and stripped of the compiler's
// notes. hardening-check also asks for control-flow protection, which Debian 12's own programs lack,
// so only these five of its lines are read.
TEST_F(DebianPackage, TheProgramIsHardenedAndStripped) {
  const std::string program = (root() / "usr/bin/election-board").string();
  const std::string report = run("hardening-check \"" + program + "\"").text;
  for (const char* line : {"Position Independent Executable", "Stack protected", "Fortify Source functions",
                           "Read-only relocations", "Immediate binding"}) {
    const auto at = report.find(std::string(" ") + line + ": ");
    ASSERT_NE(at, std::string::npos) << line << " missing from:\n" << report;
    EXPECT_EQ(report.compare(at + std::strlen(line) + 3, 3, "yes"), 0) << report.substr(at, report.find('\n', at) - at);
  }
  const std::string sections = run("readelf -S -W \"" + program + "\"").text;
  EXPECT_EQ(sections.find(" .comment "), std::string::npos);
  EXPECT_NE(sections.find(" .text "), std::string::npos) << "no sections read";
}

// The manual page renders with every groff warning on and says nothing, and it covers the parts of
// a command's page, every option the program's own usage lists with every full-screen step, the keys,
// each exit status and the environment.
TEST_F(DebianPackage, TheManualPageRendersWithoutWarningsAndCoversTheCommandLine) {
  const std::string page = (root() / "usr/share/man/man1/election-board.1.gz").string();
  const std::string man = "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l \"" + page + "\"";
  const Output warnings = run(man + " 2>&1 >/dev/null");
  EXPECT_EQ(warnings.status, 0);
  EXPECT_EQ(warnings.text, "");
  // The rendered page's sections: each heading at the line's start, its text indented under it.
  std::map<std::string, std::string> sections;
  std::stringstream shown(run(man + " 2>/dev/null").text);
  std::string heading;
  for (std::string line; std::getline(shown, line);) {
    if (!line.empty() && line[0] != ' ')
      heading = line;
    else
      sections[heading] += line + "\n";
  }
  for (const char* part : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "EXIT STATUS", "ENVIRONMENT", "FILES"})
    EXPECT_TRUE(sections.count(part)) << part;

  const std::string program = (root() / "usr/bin/election-board").string();
  const std::string usage = run(shell_command(program) + " --help").text;
  const std::string steps = run(shell_command(program) + " --full-screen=none 2>&1").text;
  std::vector<std::string> words;
  std::stringstream usage_words(usage);
  for (std::string word; usage_words >> word;)
    if (word.size() > 1 && word[0] == '-' && (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1]))))
      words.push_back(word.substr(0, word.find_first_of("[,.")));
  const auto takes = steps.find("takes "), not_ = steps.find(", not");
  ASSERT_TRUE(takes != std::string::npos && not_ != std::string::npos) << steps;
  std::stringstream step_words(steps.substr(takes + 6, not_ - takes - 6));
  for (std::string word; step_words >> word;)
    if (word != "or") words.push_back(word.substr(0, word.find(',')));
  EXPECT_GE(words.size(), 14u) << usage;
  for (const std::string& word : words) EXPECT_NE(sections["OPTIONS"].find(word), std::string::npos) << word;

  for (const char* key : {"!", "Pause", "Alt+Enter", "Alt+F4", "Ctrl+Pause"})
    EXPECT_NE(sections["KEYS"].find(key), std::string::npos) << key;
  std::set<std::string> statuses;
  std::stringstream status_lines(sections["EXIT STATUS"]);
  for (std::string line; std::getline(status_lines, line);) {
    std::stringstream first(line);
    std::string word;
    if (first >> word && word.size() == 1 && std::isdigit(static_cast<unsigned char>(word[0]))) statuses.insert(word);
  }
  EXPECT_EQ(statuses, (std::set<std::string>{"0", "1", "2"}));
  for (const char* variable : {"DISPLAY", "TZ"})
    EXPECT_NE(sections["ENVIRONMENT"].find(variable), std::string::npos) << variable;
}

// The copyright file reads as the machine-readable format: the code under Expat, the glyph data and
// table under CC BY-SA 4.0, each with the licence's whole text, and each file it names in the tree.
TEST_F(DebianPackage, TheCopyrightFileIsMachineReadable) {
  const CopyrightFile file = read_copyright_file(file_text(root() / "usr/share/doc/election-board/copyright"));
  for (const std::string& fault : file.faults) ADD_FAILURE() << fault;
  std::map<std::string, std::string> licence_of, text_of;
  for (const auto& paragraph : file.paragraphs) {
    if (!paragraph.count("License")) continue;
    const std::string& licence = paragraph.at("License");
    const std::string name = licence.substr(0, licence.find('\n'));
    if (licence.find('\n') != std::string::npos) text_of[name] = licence;
    for (const std::string& pattern : files_of(paragraph)) {
      licence_of[pattern] = name;
      if (pattern.find_first_of("*?") == std::string::npos) {
        EXPECT_TRUE(fs::exists(fs::path(SOURCE_DIR) / pattern)) << pattern << " is not in the tree";
      }
    }
  }
  EXPECT_EQ(licence_of["*"], "Expat");
  EXPECT_EQ(licence_of["data/vga-8x16-cp437.hex"], "CC-BY-SA-4.0");
  EXPECT_EQ(licence_of["screen/font_8x16.h"], "CC-BY-SA-4.0");
  EXPECT_NE(text_of["Expat"].find("Permission is hereby granted, free of charge"), std::string::npos);
  for (const char* words : {"Attribution-ShareAlike 4.0 International Public License", "Section 8 -- Interpretation.",
                            "Creative Commons may be contacted at creativecommons.org."})
    EXPECT_NE(text_of["CC-BY-SA-4.0"].find(words), std::string::npos) << words;
}

// The package's declared dependencies cover every library the program loads, each by the Debian
// package that owns it here; its menu entry's command then starts the board from the package's files.
TEST_F(DebianPackage, DeclaresItsLibrariesAndRunsFromTheMenuEntry) {
  const std::string root = this->root().string();
  const fs::path package = package_;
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
                                  "\" | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'); do " + library_listing(program) +
                                  " | awk -v name=\"$name\" '$1 == name {print $3}'; done")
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
  ChildProcess board(program_command(root + "/usr/bin/" + entry.at("Exec")), {"DISPLAY=" + server.display_name()});
  XClient client(server.display_name());
  const auto window = client.find_window("Untitled", 10s);
  ASSERT_TRUE(window) << board.standard_error();
  EXPECT_TRUE(client.wait_for_size(*window, 640, 480));
  client.send_close_request(*window);
  // An emulated board is slower at everything, its end too.
  const auto status = board.wait_exit(emulator().empty() ? 2s : 10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  ASSERT_TRUE(client.window_gone(*window, 3s));

  // Its full-screen action: the board fills the screen.
  const auto action =
      desktop_entry(root + "/usr/share/applications/election-board.desktop", "Desktop Action full-screen");
  ASSERT_EQ(action.count("Exec"), 1u);
  const std::string& command = action.at("Exec");
  const std::size_t blank = command.find(' ');
  ChildProcess full_screen(program_command(root + "/usr/bin/" + command.substr(0, blank), {command.substr(blank + 1)}),
                           {"DISPLAY=" + server.display_name()});
  const auto full_screen_window = client.find_window("Untitled", 10s);
  ASSERT_TRUE(full_screen_window) << full_screen.standard_error();
  EXPECT_TRUE(client.wait_for_size(*full_screen_window, 1024, 768));
}

// The package's board shows what this build's board shows, pixel for pixel: before the first county,
// in the middle of the count and once every county has reported, each from its own start at that
// moment (so that no earlier second's bars are left in the picture). For another processor's package,
// its figures, bars and clock are that processor's arithmetic against this one's.
TEST_F(DebianPackage, ItsBoardShowsWhatThisBuildsBoardShowsAtThreeMoments) {
  XServer server("1024x768x24", false);
  XClient client(server.display_name());
  const auto picture = [&](const std::vector<std::string>& command, const std::string& moment) -> std::optional<Image> {
    ChildProcess board(command, {"DISPLAY=" + server.display_name(), "TZ=UTC"});
    const auto window = client.find_window("Untitled", 10s);
    if (!window) {
      ADD_FAILURE() << "no window: " << board.standard_error();
      return std::nullopt;
    }
    // A tenth of the wall clock's pace: the second shown lasts ten, time for a whole frame of it.
    std::optional<Image> shown = picture_of_second(client, *window, moment.substr(moment.find(' ') + 1));
    if (!shown) ADD_FAILURE() << "no whole frame at " << moment << ": " << board.standard_error();
    client.send_close_request(*window);
    EXPECT_TRUE(board.wait_exit(emulator().empty() ? 2s : 10s));
    EXPECT_TRUE(client.window_gone(*window, 3s));
    return shown;
  };
  const std::string program = (root() / "usr/bin/election-board").string();
  for (const std::string moment : {"2000-11-26 19:58:20", "2000-11-26 22:47:13", "2000-11-27 01:30:05"}) {
    SCOPED_TRACE(moment);
    const std::vector<std::string> options = {"--at", moment, "--speed", "0.1"};
    std::vector<std::string> own_board = {BUILD_DIR "/election-board"};
    own_board.insert(own_board.end(), options.begin(), options.end());
    const auto expected = picture(own_board, moment);
    const auto shown = picture(program_command(program, options), moment);
    ASSERT_TRUE(expected && shown);
    ASSERT_EQ(shown->width, expected->width);
    ASSERT_EQ(shown->height, expected->height);
    int differing = 0;
    for (std::size_t i = 0; i < expected->pixels.size(); ++i) differing += shown->pixels[i] != expected->pixels[i];
    EXPECT_EQ(differing, 0) << "pixels that differ of " << expected->pixels.size();
  }
}

}  // namespace
}  // namespace test_support
