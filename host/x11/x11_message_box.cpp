// Modal message boxes of our own on Xlib, drawn in the program's 8 x 16 glyphs, each on a display
// connection of its own.

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/platform.h"
#include "host/x11/x11_internal.h"
#include "runtime/checkpoint.h"
#include "screen/font_8x16.h"

namespace {

// The length goes with the bytes, so the view needs no terminating zero.
void set_text_property(Display* display, Window window, const char* name, std::string_view text) {
  XChangeProperty(display, window, atom(display, name), atom(display, "UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// The lines are views into `text`, which must outlive them. There is at least one: "a\nb" gives
// "a" and "b", "a\n" gives "a" and an empty line, and an empty text gives one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// The place is relative to the box's window and stays 0, 0 until the box's size is known.
struct BoxButton {
  const char* label;
  BoxAnswer answer;
  int x, y;
};

// All in pixels. A glyph is 16 high, so a line height of 18 leaves two blank rows between lines.
constexpr int margin = 20;
constexpr int line_height = 18;
constexpr int button_width = 88;
constexpr int button_height = 28;
constexpr int button_gap = 12;

// What one box needs from opening to answer. The lines point into the caller's text, so a Box must
// not outlive the call that shows it.
struct Box {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  std::vector<std::string_view> lines;
  std::vector<BoxButton> buttons;
  int width = 0, height = 0;
  Window owner = 0;  // the program window, when the box is owned by it
  // An index into `buttons`, which is never empty once the box runs; Enter and Space answer with
  // it unchecked.
  int focused = 0;
  // The button held down by the mouse, or -1 when none is.
  int pressed = -1;
  FocusClaims focus_claims;
  unsigned long face = 0, ink = 0, light = 0, shadow = 0;
};

// Channels run from 0 to 0xFFFF. The server may refuse a colour, on a full colour map for one, and
// the fallback pixel is then used.
unsigned long colour(Display* display, unsigned short red, unsigned short green, unsigned short blue,
                     unsigned long fallback) {
  XColor wanted{};
  wanted.red = red;
  wanted.green = green;
  wanted.blue = blue;
  return XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &wanted) != 0 ? wanted.pixel : fallback;
}

// Text in the program's own 8 x 16 glyphs, so no server font is needed.
void draw_text(Box& box, int x, int y, std::string_view text) {
  // Each glyph row is cut into horizontal runs of set bits, and all of them go out in one request
  // instead of one per pixel.
  std::vector<XRectangle> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes above 127 from becoming negative indexes.
    const Glyph& glyph = font_8x16[static_cast<unsigned char>(text[i])];
    for (int row = 0; row < 16; ++row) {
      const unsigned bits = glyph[row];
      // The column is moved on in the body, by one over a clear bit and by a whole run over set
      // ones. Row bits 0x3C give a single run, from column 2, four wide.
      for (int column = 0; column < 8;) {
        if ((bits & (0x80u >> column)) == 0) {
          ++column;
          continue;
        }
        const int start = column;
        while (column < 8 && (bits & (0x80u >> column)) != 0) ++column;
        runs.push_back(XRectangle{static_cast<short>(x + 8 * static_cast<int>(i) + start), static_cast<short>(y + row),
                                  static_cast<unsigned short>(column - start), 1});
      }
    }
  }
  XSetForeground(box.display, box.gc, box.ink);
  if (!runs.empty()) XFillRectangles(box.display, box.window, box.gc, runs.data(), static_cast<int>(runs.size()));
}

// Paints everything anew from the box's state, background first, so a caller changes `focused` or
// `pressed` and then calls this.
void draw_box(Box& box) {
  Display* display = box.display;
  XSetForeground(display, box.gc, box.face);
  XFillRectangle(display, box.window, box.gc, 0, 0, box.width, box.height);
  for (std::size_t i = 0; i < box.lines.size(); ++i)
    draw_text(box, margin, margin + static_cast<int>(i) * line_height, box.lines[i]);
  for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) {
    const BoxButton& button = box.buttons[i];
    const bool sunk = box.pressed == i;
    XSetForeground(display, box.gc, box.light);
    XFillRectangle(display, box.window, box.gc, button.x, button.y, button_width, button_height);
    XSetForeground(display, box.gc, sunk ? box.ink : box.shadow);
    // XDrawRectangle draws one pixel beyond the width and height it is given, hence the 1 taken
    // off to stay within the filled area.
    XDrawRectangle(display, box.window, box.gc, button.x, button.y, button_width - 1, button_height - 1);
    if (i == box.focused)
      XDrawRectangle(display, box.window, box.gc, button.x + 3, button.y + 3, button_width - 7, button_height - 7);
    const std::string_view label = button.label;
    // Centred by 8 pixels a character: "Yes" is 24 wide, so it starts (88 - 24) / 2 = 32 into the
    // button. A sunk button's label moves one pixel right and down.
    draw_text(box, button.x + (button_width - 8 * static_cast<int>(label.size())) / 2 + (sunk ? 1 : 0),
              button.y + (button_height - 16) / 2 + (sunk ? 1 : 0), label);
  }
  XFlush(display);
}

// The button's index, or -1 in the gaps and margins. Right and lower edges are exclusive, matching
// the filled area.
int button_at(const Box& box, int x, int y) {
  for (int i = 0; i < static_cast<int>(box.buttons.size()); ++i) {
    const BoxButton& button = box.buttons[i];
    if (x >= button.x && x < button.x + button_width && y >= button.y && y < button.y + button_height) return i;
  }
  return -1;
}

// Centre of the owner window, or of the screen.
void place_box(Box& box, BoxOwner owner, int& x, int& y) {
  Display* display = box.display;
  const int screen = DefaultScreen(display);
  int centre_x = DisplayWidth(display, screen) / 2, centre_y = DisplayHeight(display, screen) / 2;
  const Window owner_window = program_window_id();
  // Left unset here: they are read only when both calls below have succeeded.
  XWindowAttributes attributes;
  Window child;
  int owner_x, owner_y;
  if (owner == BoxOwner::program_window && owner_window != 0 &&
      XGetWindowAttributes(display, owner_window, &attributes) != 0 &&
      XTranslateCoordinates(display, owner_window, RootWindow(display, screen), 0, 0, &owner_x, &owner_y, &child)) {
    centre_x = owner_x + attributes.width / 2;
    centre_y = owner_y + attributes.height / 2;
  }
  // An owner at x 100 and 640 wide has its centre at 420, so a box 280 wide goes to 280. The box
  // is never placed beyond the left or top edge, where its title would be out of reach.
  x = std::max(0, centre_x - box.width / 2);
  y = std::max(0, centre_y - box.height / 2);
}

// To be called before the window is mapped, since a window manager reads most of these when it
// first meets the window.
void set_window_properties(Box& box, std::string_view title, std::string_view text, BoxOwner owner) {
  Display* display = box.display;
  const Window window = box.window;
  // XStoreName wants a terminated string, which a view does not promise.
  const std::string title_text(title);
  XStoreName(display, window, title_text.c_str());
  set_text_property(display, window, "_NET_WM_NAME", title);
  set_text_property(display, window, message_text_property, text);

  XClassHint class_hint{const_cast<char*>("message-box"), const_cast<char*>("Untitled")};
  XSetClassHint(display, window, &class_hint);
  name_process(display, window);
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;
  wm_hints.initial_state = NormalState;
  XSetWMHints(display, window, &wm_hints);
  XSizeHints size_hints{};
  size_hints.flags = PPosition | PMinSize | PMaxSize;
  // Equal least and greatest sizes keep the box from being resized; the layout is worked out once
  // and never again.
  size_hints.min_width = size_hints.max_width = box.width;
  size_hints.min_height = size_hints.max_height = box.height;
  XSetWMNormalHints(display, window, &size_hints);

  const Window owner_window = program_window_id();
  if (owner == BoxOwner::program_window && owner_window != 0) XSetTransientForHint(display, window, owner_window);
  Atom type = atom(display, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  // Written straight onto the window because it is not mapped yet. On a mapped window, states are
  // changed by a request to the manager instead.
  Atom states[2] = {atom(display, "_NET_WM_STATE_ABOVE"), atom(display, "_NET_WM_STATE_MODAL")};
  XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), 2);
  // With this protocol the manager's close button arrives as a ClientMessage, which run_box turns
  // into an answer; without it the manager may cut the connection.
  Atom delete_window = atom(display, "WM_DELETE_WINDOW");
  XSetWMProtocols(display, window, &delete_window, 1);
}

// The box takes the focus when it appears, and takes it back whenever the program window takes it (a
// click into it, say): keys meant for the box must not go to a program that waits for its answer.
void take_focus(Box& box) {
  Display* display = box.display;
  XRaiseWindow(display, box.window);
  // Window managers that keep their own idea of the active window are told too.
  send_to_manager(display, box.window, "_NET_ACTIVE_WINDOW",
                  {1, CurrentTime, static_cast<long>(box.owner)});  // asked for by an application
  XSetInputFocus(display, box.window, RevertToParent, CurrentTime);
  XFlush(display);
}

// Whether an event comes within `wait_ms`.
bool event_within(Display* display, std::int64_t wait_ms) {
  // Asked before poll: events Xlib has already read into its queue no longer show on the socket,
  // and poll would sleep over them.
  if (XPending(display) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  // A time already past must not reach poll, which takes a negative timeout as waiting for ever.
  return wait_ms > 0 && poll(&connection, 1, static_cast<int>(wait_ms)) > 0;
}

// The late take of the focus, when it is due and no event came first; true when it was due.
bool made_late_take(Box& box) {
  const std::optional<std::int64_t> due = late_focus_take_due(box.focus_claims);
  if (!due || event_within(box.display, *due - steady_milliseconds())) return false;
  // Noted whether or not the focus is then taken.
  note_late_focus_take(box.focus_claims, steady_milliseconds());
  Window focus;
  int revert;
  XGetInputFocus(box.display, &focus, &revert);
  // Only from the program window: if the user has gone to another application meanwhile, the focus
  // stays there.
  if (focus == box.owner) take_focus(box);
  return true;
}

// Handles events until one of them gives an answer; there is no other way out of the loop.
BoxAnswer run_box(Box& box, BoxButtons buttons) {
  Display* display = box.display;
  // What closing the window or pressing Escape answers: No where there is a choice, otherwise OK.
  const BoxAnswer dismissed = buttons == BoxButtons::yes_no ? BoxAnswer::no : BoxAnswer::ok;
  const Atom protocols = atom(display, "WM_PROTOCOLS");
  const Atom delete_window = atom(display, "WM_DELETE_WINDOW");
  for (;;) {
    // Goes round again so that the claims are consulted once more before XNextEvent, which blocks
    // without a time limit.
    if (made_late_take(box)) continue;
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case Expose:
        // The count says how many more Expose events follow. As the whole box is redrawn, only the
        // last of a series needs it.
        if (event.xexpose.count == 0) draw_box(box);
        break;
      case MapNotify:
        // The first moment the focus can be taken: the server refuses it to a window that is not
        // viewable.
        if (event.xmap.window == box.window && take_focus_back(box.focus_claims, steady_milliseconds()))
          take_focus(box);
        break;
      case FocusIn:
        // Focus events caused by a keyboard grab starting or ending, or merely by where the
        // pointer is, are not the program window taking the focus. Without an owner, `box.owner`
        // is 0 and matches no event.
        if (event.xfocus.window == box.owner && event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab &&
            event.xfocus.detail != NotifyPointer && take_focus_back(box.focus_claims, steady_milliseconds()))
          take_focus(box);
        break;
      case VisibilityNotify:  // stays in front of every other window
        if (event.xvisibility.state != VisibilityUnobscured) XRaiseWindow(display, box.window);
        break;
      case ClientMessage:
        if (event.xclient.message_type == protocols && static_cast<Atom>(event.xclient.data.l[0]) == delete_window)
          return dismissed;
        break;
      case ButtonPress:
        if (event.xbutton.button == Button1) {
          box.pressed = button_at(box, event.xbutton.x, event.xbutton.y);
          // A press beside the buttons leaves the keyboard's choice where it was.
          if (box.pressed >= 0) box.focused = box.pressed;
          draw_box(box);
        }
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1 && box.pressed >= 0) {
          const int released = button_at(box, event.xbutton.x, event.xbutton.y);
          // Cleared before the redraw, so that a button left while held springs back. Only a
          // release over the button that was pressed counts as a click.
          const int pressed = std::exchange(box.pressed, -1);
          if (released == pressed) return box.buttons[pressed].answer;
          draw_box(box);
        }
        break;
      case KeyPress: {
        char typed[8];
        KeySym key = NoSymbol;
        // Called for the keysym, with Shift and the locks applied; the typed characters are not
        // used.
        XLookupString(&event.xkey, typed, sizeof typed, &key, nullptr);
        switch (key) {
          case XK_y:
          case XK_Y:
            if (buttons == BoxButtons::yes_no) return BoxAnswer::yes;
            break;
          case XK_n:
          case XK_N:
            if (buttons == BoxButtons::yes_no) return BoxAnswer::no;
            break;
          case XK_o:
          case XK_O:
            if (buttons == BoxButtons::ok) return BoxAnswer::ok;
            break;
          case XK_Escape:
            return dismissed;
          case XK_Return:
          case XK_KP_Enter:
          case XK_space:
            return box.buttons[box.focused].answer;
          case XK_Tab:
          case XK_ISO_Left_Tab:
          case XK_Left:
          case XK_Right:
            // One step forward serves all four keys: with two buttons it is the same as a step
            // back, (1 + 1) % 2 = 0, and with one it stays at 0.
            box.focused = (box.focused + 1) % static_cast<int>(box.buttons.size());
            draw_box(box);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// Blocks the calling thread until the box is answered. Without a display the text goes to the
// error output and the result is `not_shown`, so a caller must not take every result for a choice.
BoxAnswer show_display_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner) {
  Box box;
  box.display = XOpenDisplay(nullptr);
  if (box.display == nullptr) {
    report_connection_failure("message box's");
    write_box_to_error_output(title, text);
    return BoxAnswer::not_shown;
  }
  // Xlib's default handler ends the program on a protocol error, and the owner or the earlier
  // focus window may vanish while the box is up.
  const int connection_slot = ignore_protocol_errors(box.display);
  Display* display = box.display;
  const int screen = DefaultScreen(display);

  box.lines = split_lines(text);
  if (buttons == BoxButtons::yes_no)
    box.buttons = {{"Yes", BoxAnswer::yes, 0, 0}, {"No", BoxAnswer::no, 0, 0}};
  else
    box.buttons = {{"OK", BoxAnswer::ok, 0, 0}};
  std::size_t widest = 0;
  for (const auto line : box.lines) widest = std::max(widest, line.size());
  // The gap after the last button is taken off again: two buttons take 2 * (88 + 12) - 12 = 188,
  // one takes 88.
  const int buttons_width = static_cast<int>(box.buttons.size()) * (button_width + button_gap) - button_gap;
  // A longest line of 40 characters gives 8 * 40 + 2 * 20 = 360; short texts keep the least width
  // of 280.
  box.width = std::max({280, 8 * static_cast<int>(widest) + 2 * margin, buttons_width + 2 * margin});
  // One line of text gives 20 + 18 + 16 + 28 + 20 = 102, the 16 being the space between text and
  // buttons.
  box.height = margin + static_cast<int>(box.lines.size()) * line_height + 16 + button_height + margin;
  // The row of buttons is centred: in a box 280 wide, Yes starts at (280 - 188) / 2 = 46 and No at
  // 146.
  int x = (box.width - buttons_width) / 2;
  for (BoxButton& button : box.buttons) {
    button.x = x;
    button.y = box.height - margin - button_height;
    x += button_width + button_gap;
  }
  box.ink = BlackPixel(display, screen);
  box.face = colour(display, 0xE000, 0xE000, 0xE000, WhitePixel(display, screen));
  box.light = colour(display, 0xF400, 0xF400, 0xF400, WhitePixel(display, screen));
  box.shadow = colour(display, 0x7000, 0x7000, 0x7000, BlackPixel(display, screen));

  int box_x, box_y;
  // Needs the width and height worked out above.
  place_box(box, owner, box_x, box_y);
  box.window = XCreateSimpleWindow(display, RootWindow(display, screen), box_x, box_y, box.width, box.height, 1,
                                   box.ink, box.face);
  set_window_properties(box, title, text, owner);
  // Selected before the window is mapped, or the MapNotify that starts the first take of the focus
  // could be missed.
  XSelectInput(
      display, box.window,
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask | VisibilityChangeMask);
  box.gc = XCreateGC(display, box.window, 0, nullptr);
  if (owner == BoxOwner::program_window && program_window_id() != 0) {
    box.owner = program_window_id();
    // Event masks are kept per connection, so this does not disturb what the toolkit selected on
    // its own window.
    XSelectInput(display, box.owner, FocusChangeMask);
  }

  Window previous_focus;
  int previous_revert;
  // Read before mapping, while the focus is still where the user had it, to be given back at the
  // end.
  XGetInputFocus(display, &previous_focus, &previous_revert);
  XMapRaised(display, box.window);

  const BoxAnswer answer = run_box(box, buttons);

  XFreeGC(display, box.gc);
  XDestroyWindow(display, box.window);
  XSetInputFocus(display, previous_focus, previous_revert, CurrentTime);
  // Waits until the server has handled the requests above, so that an error from them, such as a
  // focus window since gone, arrives while errors are still ignored.
  XSync(display, False);
  stop_ignoring_errors(connection_slot);
  XCloseDisplay(display);
  return answer;
}
