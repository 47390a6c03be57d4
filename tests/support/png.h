#pragma once
// Pictures of the screen as true-colour images, and PNG files of them: what a failing window test
// leaves behind, the golden pictures of the board, and the README's screenshot.

#include "tools/png.h"

namespace test_support {

using pictures::Image;
using pictures::read_png;
using pictures::write_png;

}  // namespace test_support
