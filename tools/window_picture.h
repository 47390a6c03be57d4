#pragma once
// The pixels of an X window as the server holds them, as a true-colour image.

#include <X11/Xlib.h>

#include <optional>

#include "tools/png.h"

namespace pictures {

// The part of `window` at x, y of width × height; nothing when the server cannot give it (the window
// unmapped or gone, or the part outside it).
std::optional<Image> window_picture(Display* display, Window window, int x, int y, int width, int height);

}  // namespace pictures
