// The tree's layers, read from every include of every source file: each folder includes only its own
// layer and the layers below it, nothing below the host knows X11, GL or the toolkit, and inside the
// host only the window's own files include the toolkit and GL, and only host/x11/ includes Xlib.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders of the program, lowest first, and the project folders each may include from.
struct Layer {
  std::string folder;
  std::vector<std::string> may_include;
};
const Layer layers[] = {
    {"core", {"core"}},
    {"screen", {"core", "screen"}},
    {"runtime", {"core", "screen", "runtime"}},
    {"board", {"core", "screen", "runtime", "board"}},
    {"host/x11", {"core", "screen", "runtime", "host/x11"}},
    {"host", {"core", "screen", "runtime", "host"}},
    {"app", {"core", "screen", "runtime", "board", "host"}},
};

// What host/x11/ carries out is declared by the host in the seam: that one header of the layer above
// is the layer's contract, not a use of it.
const std::string platform_seam = "host/platform.h";

// The window's own files: the only ones that include the toolkit and GL. GLX, GL's side of the X
// display, is Xlib's too, so the X11 window file may include it.
const std::string window_file = "host/window.cpp";
const std::string x11_window_file = "host/x11/x11_window.cpp";

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The folder of a file of the program, the deepest layer it lies in; nothing for other files.
std::optional<std::string> layer_of(const std::string& path) {
  std::optional<std::string> found;
  for (const Layer& layer : layers)
    if (starts_with(path, layer.folder + "/") && (!found || layer.folder.size() > found->size())) found = layer.folder;
  return found;
}

const Layer& layer_named(const std::string& folder) {
  return *std::find_if(std::begin(layers), std::end(layers),
                       [&](const Layer& layer) { return layer.folder == folder; });
}

// What is wrong with `file` including `included` (as written between the quotes or angle brackets,
// `system` for angle brackets); empty when nothing is.
std::string include_fault(const std::string& file, const std::string& included, bool system) {
  const auto folder = layer_of(file);
  if (!folder) return "";
  if (system) {
    const bool x11 = starts_with(included, "X11/");
    const bool gl = starts_with(included, "GL/");
    if (x11 && !starts_with(file, "host/x11/")) return "Xlib outside host/x11/";
    if (gl && file != window_file && !(file == x11_window_file && included == "GL/glx.h"))
      return "the toolkit or GL outside the window's own file";
    return "";
  }
  const auto target = layer_of(included);
  if (!target) return "an include of no layer of the program";
  if (*folder == "host/x11" && included == platform_seam) return "";
  const auto& allowed = layer_named(*folder).may_include;
  if (std::find(allowed.begin(), allowed.end(), *target) == allowed.end())
    return *folder + "/ includes " + *target + "/, which it may not";
  return "";
}

struct Include {
  std::string file;
  bool system = false;  // in angle brackets
};

// What an #include line names; nothing for any other line.
std::optional<Include> include_of(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
  at = line.find_first_of("<\"", at + 7);
  if (at == std::string::npos) return std::nullopt;
  const bool system = line[at] == '<';
  const std::size_t end = line.find(system ? '>' : '"', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return Include{line.substr(at + 1, end - at - 1), system};
}

TEST(Layers, TheRuleTellsEachKindOfFault) {
  const struct {
    const char* file;
    const char* included;
    bool system;
    bool fault;
  } cases[] = {
      {"screen/surface.h", "core/host_flags.h", false, false},
      {"screen/surface.h", "host/host_flags.h", false, true},  // the bottom reaching up into the host
      {"core/host_flags.h", "screen/surface.h", false, true},
      {"runtime/runtime.h", "board/board_state.h", false, true},
      {"board/run_board.cpp", "runtime/end_program.h", false, false},
      {"board/main.cpp", "host/host.h", false, true},
      {"host/keyboard.cpp", "board/run_board.h", false, true},
      {"host/host.cpp", "host/x11/x11_internal.h", false, true},  // past the seam
      {"host/x11/x11_keyboard.cpp", "host/platform.h", false, false},
      {"host/x11/x11_keyboard.cpp", "host/keyboard.h", false, true},
      {"app/main.cpp", "host/host.h", false, false},
      {"host/host.cpp", "X11/Xlib.h", true, true},
      {"host/x11/x11_display.cpp", "X11/Xlib.h", true, false},
      {"screen/text_print.cpp", "GL/gl.h", true, true},
      {"host/frames.cpp", "GL/freeglut.h", true, true},
      {"host/window.cpp", "GL/freeglut.h", true, false},
      {"host/x11/x11_window.cpp", "GL/glx.h", true, false},
      {"host/x11/x11_message_box.cpp", "GL/glx.h", true, true},
      {"host/x11/x11_window.cpp", "GL/freeglut.h", true, true},
      {"tests/host/keyboard_test.cpp", "host/host.h", false, false},  // tests stand above the program
      {"screen/box.cpp", "algorithm", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!include_fault(c.file, c.included, c.system).empty(), c.fault) << c.file << " including " << c.included;

  EXPECT_EQ(include_of("#include \"host/host.h\"")->file, "host/host.h");
  EXPECT_TRUE(include_of("  #  include <X11/Xlib.h>  // why")->system);
  EXPECT_EQ(include_of("  #  include <X11/Xlib.h>  // why")->file, "X11/Xlib.h");
  EXPECT_FALSE(include_of("// #include \"host/host.h\" in a comment"));
  EXPECT_FALSE(include_of("#define KeyCode XKeyCode"));
}

TEST(Layers, EveryIncludeOfTheProgramKeepsToItsLayer) {
  const fs::path root = SOURCE_DIR;
  int files = 0;
  for (const Layer& layer : layers) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer.folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if (layer_of(file) != layer.folder) continue;  // a deeper layer's own file, read with that layer
      ++files;
      std::ifstream text(entry.path());
      std::string line;
      for (int number = 1; std::getline(text, line); ++number) {
        const auto include = include_of(line);
        if (!include) continue;
        const std::string fault = include_fault(file, include->file, include->system);
        EXPECT_EQ(fault, "") << file << ":" << number << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 40) << "the folders of the program were not found under " << root;
}

}  // namespace
