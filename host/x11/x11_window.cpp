// The program's window as the X display knows it: which window the toolkit made, and how the window
// manager is asked to decorate it.

#include "host/platform.h"
// clang-format off
#include "host/x11/x11_internal.h"
#include <GL/glx.h>  // after Xlib, which the layer includes its own way
// clang-format on

namespace {

// The Motif window manager hints, which most window managers read: which of the two fields below
// count, the functions the window manager offers for the window, and the decorations it draws.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long input_mode;
  unsigned long status;
};
constexpr unsigned long motif_hints_functions = 1;
constexpr unsigned long motif_hints_decorations = 2;
constexpr unsigned long motif_function_move = 4;
constexpr unsigned long motif_function_minimize = 8;
constexpr unsigned long motif_function_close = 32;
constexpr unsigned long motif_decoration_border = 2;
constexpr unsigned long motif_decoration_title = 8;
constexpr unsigned long motif_decoration_menu = 16;
constexpr unsigned long motif_decoration_minimize = 32;

}  // namespace

void adopt_program_window() {
  // The toolkit draws with GLX straight into its window, so the current drawable is that window.
  Display* display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  set_program_window_id(window);
  if (display == nullptr || window == 0) return;
  // Move, minimize and close, but no resizing or maximizing: a thin border without sizing handles.
  MotifHints hints{motif_hints_functions | motif_hints_decorations,
                   motif_function_move | motif_function_minimize | motif_function_close,
                   motif_decoration_border | motif_decoration_title | motif_decoration_menu | motif_decoration_minimize,
                   0, 0};
  const Atom motif = atom(display, "_MOTIF_WM_HINTS");
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
  XFlush(display);
}
