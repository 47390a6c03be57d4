// Writes the board's menu icon for the hicolor icon theme: DIR/NxN/apps/election-board.png at each
// size the theme's menus and launchers look for, drawn by the board's own icon drawing.

#include <cstdio>
#include <filesystem>
#include <string>

#include "board/board_icon.h"
#include "tools/png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_board_icons DIR\n");
    return 2;
  }
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    pictures::Image image{size, size, draw_board_icon(size)};
    for (std::uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;  // every pixel of the icon is opaque
    const std::filesystem::path file = folder / "election-board.png";
    if (error || !pictures::write_png(file.string(), image)) {
      std::fprintf(stderr, "make_board_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
