#pragma once
// The pixels of an X window as the server holds them, as a true-colour image.

#include <X11/Xlib.h>

#include <optional>

#include "tools/png.h"

namespace pictures {

// The width × height pixels of `window` from x, y; nothing when the server cannot give them (the
// window unmapped or gone, or the rectangle reaching outside it).
std::optional<Image> window_picture(Display* display, Window window, int x, int y, int width, int height);

}  // namespace pictures
