// The program's one window: freeglut for the window and its event loop, OpenGL to show the newest
// frame. It carries out what the presentation decides and passes the toolkit's keys on.

// The extension loader's header must come before every other GL header.
// clang-format off
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>
// clang-format on
#include "host/window.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/keyboard.h"
#include "host/monitors.h"
#include "host/platform.h"
#include "host/presentation.h"
#include "host/service_manager.h"
#include "host/timings.h"
#include "runtime/checkpoint.h"
#include "runtime/message_box.h"

namespace {

// Double buffering, RGBA colour and a depth buffer. No multisampling: the frame is drawn as one
// rectangle of whole pixels with it off, so its samples would only be cleared and resolved for
// nothing, which in a software GL driver is three quarters of the cost of each picture.
constexpr unsigned int display_mode = GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH;

Host* window_host = nullptr;
const char* program_name = "";

// freeglut's fatal errors (no display to open, for one): its message, then status 1. _exit, because
// the program and frame threads are already running.
void on_toolkit_error(const char* format, va_list arguments) {
  // Where the process lacks descriptors or memory, that is the cause, whatever the toolkit blames.
  if (const char* shortage = shortage_of_resources(); shortage != nullptr)
    std::fprintf(stderr, "%s: the window could not be opened: %s; the toolkit said: ", program_name, shortage);
  else
    std::fprintf(stderr, "freeglut (%s): ", program_name);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  _exit(1);
}

void alert(const std::string& text) { show_message_box("Alert", text, BoxButtons::ok, BoxOwner::none); }

static_assert(GLUT_ACTIVE_SHIFT == modifier_shift && GLUT_ACTIVE_CTRL == modifier_ctrl &&
              GLUT_ACTIVE_ALT == modifier_alt);
static_assert(GLUT_KEY_F1 == toolkit_key::f1 && GLUT_KEY_F10 == toolkit_key::f10 && GLUT_KEY_F11 == toolkit_key::f11 &&
              GLUT_KEY_F12 == toolkit_key::f12);
static_assert(GLUT_KEY_LEFT == toolkit_key::left && GLUT_KEY_UP == toolkit_key::up &&
              GLUT_KEY_RIGHT == toolkit_key::right && GLUT_KEY_DOWN == toolkit_key::down &&
              GLUT_KEY_PAGE_UP == toolkit_key::page_up && GLUT_KEY_PAGE_DOWN == toolkit_key::page_down &&
              GLUT_KEY_HOME == toolkit_key::home && GLUT_KEY_END == toolkit_key::end &&
              GLUT_KEY_INSERT == toolkit_key::insert);
static_assert(GLUT_KEY_SHIFT_L == toolkit_key::left_shift && GLUT_KEY_SHIFT_R == toolkit_key::right_shift &&
              GLUT_KEY_CTRL_L == toolkit_key::left_ctrl && GLUT_KEY_CTRL_R == toolkit_key::right_ctrl &&
              GLUT_KEY_ALT_L == toolkit_key::left_alt && GLUT_KEY_ALT_R == toolkit_key::right_alt);

KeyTargets key_targets() {
  return KeyTargets{window_host->runtime, window_host->presentation, window_host->frames.cache};
}

void watched_key(KeyCode code, bool press) { key_event(key_targets(), code, press); }

void match_modifiers(const ModifierState& state) { match_modifier_state(window_host->runtime.held_keys, state); }

// The keys the toolkit does not report come on a connection of their own. Taken after each press the
// toolkit reports and before each release, they keep their place between a modifier's press and its
// release (Shift+Tab); the frame timer takes the rest.
void deliver_other_keys() { deliver_watched_keys(watched_key, match_modifiers); }

// The modifiers as the toolkit's event found them come first: a modifier's change that another window
// received is made up for before the key is passed on.
int toolkit_modifiers() {
  const int modifiers = glutGetModifiers();
  HeldKeys& held = window_host->runtime.held_keys;
  const bool caps_lock_on = (modifiers & GLUT_ACTIVE_SHIFT) != 0 && read_lock_states().caps_lock_on;
  match_modifier_state(held, toolkit_modifier_state(held, modifiers, caps_lock_on));
  return modifiers;
}

void on_char_down(unsigned char character, int, int) {
  on_char_key(key_targets(), character, toolkit_modifiers(), true);
  deliver_other_keys();
}
void on_char_up(unsigned char character, int, int) {
  deliver_other_keys();
  on_char_key(key_targets(), character, toolkit_modifiers(), false);
}
void on_special_down(int key, int, int) {
  toolkit_modifiers();
  on_special_key(key_targets(), key, true);
  deliver_other_keys();
}
void on_special_up(int key, int, int) {
  deliver_other_keys();
  toolkit_modifiers();
  on_special_key(key_targets(), key, false);
}

void on_window_reshape(int width, int height) { note_window_reshape(window_host->presentation, width, height); }

// Called while the display connection is being read: it only takes note.
void on_window_exposed() { note_window_exposed(window_host->presentation); }

// The close button or the window menu's Close: the frame thread ends the process once the current
// statement has ended. The window stays until then.
void on_close_request() { request_close(window_host->runtime.flags); }

// Puts the window at `wanted`, or as near as lies wholly on the screen. Without a window manager a
// window given no position sits at (-1, -1), one row and column off the screen.
void place_window(std::optional<WindowPlace> wanted, WindowSize window) {
  const ProgramWindowPlace now = read_window_place();
  const WindowPlace from = wanted.value_or(WindowPlace{now.x, now.y});
  const WindowPlace to = place_on_screen(from, window, WindowSize{now.screen_width, now.screen_height});
  if (to != WindowPlace{now.x, now.y}) move_window(to.x, to.y);
}

// Without a window manager nothing else brings a window that -geometry put off the screen back on,
// and one wholly off it is never drawn: it goes at once where the board's size lies wholly on the
// screen, and takes that size at its first frame, as the window follows the frame. A manager places the
// window itself.
void place_window_at_start(const Host& host, bool manager_present) {
  if (manager_present) return;
  const ProgramWindowPlace now = read_window_place();
  const WindowSize board = window_size_for(host.presentation, largest_frame_size.width, largest_frame_size.height);
  const std::optional<WindowPlace> to =
      start_place(host.asked_place, WindowPlace{now.x, now.y}, host.presentation.size_asked, board,
                  WindowSize{now.screen_width, now.screen_height});
  if (to) move_window(to->x, to->y);
}

WindowChoices window_choices(const Host& host) {
  return WindowChoices{host.monitor, host.asked_scale, host.scale_auto};
}

// The display as the window last looked at it. Changes are heard as they happen on a connection of
// their own (the screen's outputs, a manager's coming and going); monitors set by hand come with no
// event on some servers, and are looked for at most once a second, with a frame the board brings
// anyway, so that a board saving power wakes for nothing more.
struct DisplaySeen {
  std::optional<ScreenLayout> layout;
  bool manager = false;
  std::int64_t looked_with_frame = 0;  // latest_frame at the last look
  std::int64_t next_look_ms = 0;       // no look for a frame before this
};
DisplaySeen seen;

// The window's monitors as last seen, the whole screen as one where they could not be read.
std::vector<Monitor> seen_monitors() {
  if (seen.layout) return seen.layout->monitors;
  const ProgramWindowPlace place = read_window_place();
  return {Monitor{"screen", ScreenArea{0, 0, place.screen_width, place.screen_height}, true}};
}

// A monitor filled again through the manager, until the window covers it.
RefillWatch refill_watch;

// Fills the monitor, through the manager where one runs and takes it, else alone.
void fill_monitor(Presentation& presentation, const std::vector<Monitor>& monitors, std::size_t which,
                  FullScreenAsk ask = FullScreenAsk::first) {
  const bool by_manager = enter_full_screen(monitors[which].area, which, monitors.size(), ask);
  note_full_screen_filled(presentation, monitors[which].name, by_manager);
}

// A manager that left the window where the change found it is asked again, the state taken off first.
void check_refill(Host& host) {
  Presentation& presentation = host.presentation;
  if (refill_watch.look_at_ms < 0) return;
  if (presentation.fullscreen_mode == FullscreenMode::windowed) {
    refill_watch.look_at_ms = -1;
    return;
  }
  const std::int64_t now = steady_milliseconds();
  if (now < refill_watch.look_at_ms) return;
  const ProgramWindowPlace place = read_window_place();
  const ScreenArea window{place.x, place.y, presentation.window_width, presentation.window_height};
  const std::vector<Monitor> monitors = seen_monitors();
  if (const std::optional<std::size_t> again = look_at_refill(refill_watch, window, monitors, now))
    fill_monitor(presentation, monitors, *again, FullScreenAsk::again);
}

// Full screen on the monitor --monitor chose, else the one that holds the window's centre.
void enter_full_screen_on_monitor(Host& host) {
  const ProgramWindowPlace place = read_window_place();
  const std::vector<Monitor> monitors = seen_monitors();
  const std::size_t chosen = full_screen_monitor(
      monitors, host.monitor,
      ScreenArea{place.x, place.y, host.presentation.window_width, host.presentation.window_height});
  fill_monitor(host.presentation, monitors, chosen);
}

// A change of the display (a monitor unplugged or back, a television that changes mode, a manager
// that comes or goes) has the full-screen picture fill its monitor again, or its home once that is
// back, and brings a window no manager places wholly onto the screen at a scale that still fits it.
void follow_display_changes(Host& host) {
  const DisplayChanges changes = take_display_changes();
  const std::int64_t now = steady_milliseconds();
  const std::int64_t frame = host.frames.latest_frame.load();
  const bool frame_look = frame != seen.looked_with_frame && now >= seen.next_look_ms;
  if (!changes.screen && !changes.manager && !frame_look) return;
  seen.looked_with_frame = frame;
  seen.next_look_ms = now + timings::in_ms(timings::monitor_look_interval);
  std::optional<ScreenLayout> layout = screen_layout_now();
  // A manager's coming and going always comes as an event.
  const bool manager = changes.manager ? window_manager_present() : seen.manager;
  const bool manager_changed = manager != seen.manager;
  if (!layout || (layout == seen.layout && !manager_changed)) return;
  seen.layout = std::move(layout);
  seen.manager = manager;
  Presentation& presentation = host.presentation;
  const ProgramWindowPlace place = read_window_place();
  const ManagerSeen manager_seen = manager           ? ManagerSeen::running
                                   : manager_changed ? ManagerSeen::gone
                                                     : ManagerSeen::none;
  const ScreenChangeSteps steps = plan_screen_change(
      presentation, *seen.layout, ScreenArea{place.x, place.y, presentation.window_width, presentation.window_height},
      window_choices(host), manager_seen);
  const std::vector<Monitor>& monitors = seen.layout->monitors;
  if (steps.refill && *steps.refill < monitors.size()) {
    fill_monitor(presentation, monitors, *steps.refill, FullScreenAsk::refill);
    if (presentation.full_screen_by_manager)
      watch_refill(refill_watch, monitors[*steps.refill].name, steady_milliseconds());
  }
  if (steps.say_scale)
    std::fprintf(
        stderr, "%s: %s\n", program_name,
        scale_taken_text(WindowSize{seen.layout->width, seen.layout->height}, host.asked_scale, *steps.new_scale)
            .c_str());
  if (steps.new_scale) take_window_scale(presentation, *steps.new_scale);
  if (steps.bring_on_screen)
    place_window(std::nullopt, WindowSize{presentation.window_width, presentation.window_height});
}

// The texture of the frame shown, as uploaded.
struct FrameTexture {
  GLuint name = 0;  // 0 for none
  std::int32_t width = 0, height = 0;
  bool mipmapped = false;  // the last fallback, always filtered linearly
};
FrameTexture frame_texture;

// GL keeps errors until they are read: the ones before a call must not be taken for its own.
void clear_gl_errors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

bool upload_texture(std::int32_t width, std::int32_t height, const void* pixels) {
  clear_gl_errors();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  return glGetError() == GL_NO_ERROR;
}

FrameTexture make_frame_texture(const FrameSlot& slot) {
  FrameTexture texture{0, slot.width, slot.height, false};
  glGenTextures(1, &texture.name);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (upload_texture(slot.width, slot.height, slot.pixels.get())) return texture;

  const std::int32_t padded_width = power_of_two_above(slot.width);
  const std::int32_t padded_height = power_of_two_above(slot.height);
  if (upload_texture(padded_width, padded_height, pad_frame(slot, padded_width, padded_height).data())) {
    texture.width = padded_width;
    texture.height = padded_height;
    return texture;
  }

  texture.mipmapped = true;
  if (gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, slot.width, slot.height, GL_BGRA, GL_UNSIGNED_BYTE,
                        slot.pixels.get()) != 0) {
    const GLenum error = glGetError();
    alert("gluBuild2DMipmaps failed");
    alert(std::to_string(error));
  }
  return texture;
}

// A new frame of the same size goes into the texture already made for the frame before it: making a
// texture anew has the driver take and clear fresh memory for each frame, the larger part of the
// window thread's work for it.
bool update_frame_texture(const FrameTexture& texture, const FrameSlot& slot) {
  if (texture.mipmapped || texture.width != slot.width || texture.height != slot.height) return false;
  clear_gl_errors();
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slot.width, slot.height, GL_BGRA, GL_UNSIGNED_BYTE, slot.pixels.get());
  return glGetError() == GL_NO_ERROR;
}

void draw_frame(const FrameTexture& texture, const Placement& placement, std::int32_t frame_width,
                std::int32_t frame_height) {
  const WindowRect target = place_frame_rect(placement, 0, 0, frame_width - 1, frame_height - 1);
  const float texture_width = static_cast<float>(texture.width);
  const float texture_height = static_cast<float>(texture.height);
  // Every sample falls inside its texel.
  const float s0 = 0.01f / texture_width, s1 = (static_cast<float>(frame_width - 1) + 0.99f) / texture_width;
  const float t0 = 0.01f / texture_height, t1 = (static_cast<float>(frame_height - 1) + 0.99f) / texture_height;
  const auto x0 = static_cast<float>(target.left), x1 = static_cast<float>(target.left + target.width);
  const auto y0 = static_cast<float>(target.top), y1 = static_cast<float>(target.top + target.height);

  const bool linear = placement.smooth || texture.mipmapped;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  texture.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : (linear ? GL_LINEAR : GL_NEAREST));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_TRIANGLES);
  glTexCoord2f(s0, t0), glVertex2f(x0, y0);
  glTexCoord2f(s1, t0), glVertex2f(x1, y0);
  glTexCoord2f(s1, t1), glVertex2f(x1, y1);
  glTexCoord2f(s0, t0), glVertex2f(x0, y0);
  glTexCoord2f(s1, t1), glVertex2f(x1, y1);
  glTexCoord2f(s0, t1), glVertex2f(x0, y1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void fill_letterbox_bars(const Placement& placement, WindowSize window) {
  glColor3f(0, 0, 0);
  if (placement.letterbox == Letterbox::sides) {
    glRecti(0, 0, placement.left, window.height);
    glRecti(placement.right + 1, 0, window.width, window.height);
  } else if (placement.letterbox == Letterbox::top_bottom) {
    glRecti(0, 0, window.width, placement.top);
    glRecti(0, placement.bottom + 1, window.width, window.height);
  } else if (placement.letterbox == Letterbox::around) {
    glRecti(0, 0, window.width, placement.top);
    glRecti(0, placement.bottom + 1, window.width, window.height);
    glRecti(0, 0, placement.left, window.height);
    glRecti(placement.right + 1, 0, window.width, window.height);
  }
}

// Guards present_frame against being entered again from within the toolkit.
bool presenting = false;

// The display callback: shows the newest frame as plan_presentation decides.
void present_frame() {
  if (presenting || program_window_destroyed()) return;
  presenting = true;
  Host& host = *window_host;
  // While paused the window keeps the image it had: the frame shown stays, however many are built.
  const bool paused = (host.runtime.flags.paused.load() & 1) != 0;
  const FrameChoice choice = paused ? frame_on_screen(host.frames) : choose_frame_to_show(host.frames);
  if (choice.best < 0) {  // nothing was ever built: nothing is drawn and nothing swapped
    presenting = false;
    return;
  }
  const FrameSlot& slot = host.frames.slots[choice.best];
  const FrameOnShow frame{.width = slot.width,
                          .height = slot.height,
                          .newly_shown = choice.best != choice.shown_before,
                          .latest_frame = host.frames.latest_frame.load(),
                          .paused = paused,
                          .now_ms = steady_milliseconds()};
  const PresentationSteps steps = plan_presentation(host.presentation, frame);
  if (!steps.draw) {
    presenting = false;
    return;
  }

  // The size hints change first: a window manager holds the window to them.
  if (steps.free_size) free_window_size();
  if (steps.fix_size) fix_window_size(steps.fix_size->width, steps.fix_size->height);
  if (steps.restore_place || steps.keep_window_on_screen) place_window(steps.restore_place, steps.drawn_window);
  if (steps.note_place) {
    const ProgramWindowPlace place = read_window_place();
    note_window_place(host.presentation, WindowPlace{place.x, place.y});
  }
  // In full screen the board is all there is: no pointer over it.
  if (steps.fullscreen_change == FullscreenChange::enter) {
    enter_full_screen_on_monitor(host);
    glutSetCursor(GLUT_CURSOR_NONE);
    keep_display_awake(true);
  }
  if (steps.fullscreen_change == FullscreenChange::leave) leave_full_screen();  // before the size it leaves for
  if (steps.ask_window_size) {
    glutReshapeWindow(steps.ask_window_size->width, steps.ask_window_size->height);
    glutPostRedisplay();
  }
  if (steps.fullscreen_change == FullscreenChange::leave) {
    glutSetCursor(GLUT_CURSOR_INHERIT);
    keep_display_awake(false);
  }

  if (!steps.show_frame) {
    presenting = false;
    return;
  }
  const WindowSize window = steps.drawn_window;
  glViewport(0, 0, window.width, window.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, window.width, window.height, 0, -1, 1);  // window pixels, origin top left, y downwards
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  // The colour clear leaves the window black around the picture; the depth buffer is never used.
  if (host.saving_power)
    glClear(GL_COLOR_BUFFER_BIT);
  else
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (steps.new_texture && frame_texture.name != 0 && !update_frame_texture(frame_texture, slot)) {
    glDeleteTextures(1, &frame_texture.name);
    frame_texture.name = 0;
  }
  if (frame_texture.name == 0) frame_texture = make_frame_texture(slot);
  draw_frame(frame_texture, steps.placement, slot.width, slot.height);
  if (!host.saving_power) fill_letterbox_bars(steps.placement, window);

  glutSwapBuffers();
  // A service manager that waits for the board hears that it is up with the first picture of the
  // program's own screen.
  if (host.service.listening && !host.service.ready_told &&
      WindowSize{slot.width, slot.height} != start_up_frame_size) {
    tell_service_manager("READY=1");
    host.service.ready_told = true;
  }
  presenting = false;
}

std::chrono::steady_clock::time_point steady_time_at_ms(std::int64_t milliseconds) {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(milliseconds));
}

// The window thread's event loop, cycling or saving power: the toolkit's events as they come, the keys
// it does not report, the display's changes, and a presentation asked for. Cycling, one is asked for
// every frame pace, the first 8 ms after the loop starts; saving power, each time round, and the
// window thread sleeps until it has something to do: an event on the toolkit's connection or the keys',
// a new frame or a pause's end (the frame thread wakes it), a change of the display, or a presentation
// due (next_presentation_due). The presentation decides, as ever, whether anything is drawn.
// Every wait is timed on the steady clock: the toolkit's own timers go by the wall clock, and a step
// of it back held them, and every picture and key with them, for as long as the step. Returns when
// the window has gone.
void run_event_loop(Host& host) {
  const std::chrono::milliseconds pace = timings::presentation_pace;
  std::chrono::steady_clock::time_point next_redisplay = std::chrono::steady_clock::now() + timings::first_presentation;
  std::int64_t next_display_answer_due = 0;
  for (;;) {
    deliver_other_keys();
    follow_display_changes(host);
    check_refill(host);
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (host.saving_power || now >= next_redisplay) {
      if (!program_window_destroyed()) glutPostRedisplay();
      next_redisplay += pace;
      if (next_redisplay <= now) next_redisplay = now + pace;  // late: the pace goes on from now
    }
    glutMainLoopEvent();
    if (glutGetWindow() == 0 || program_window_destroyed()) return;
    // A watchdog hears of this thread only while the display answers it: a window whose display hangs
    // shows nothing, however freely the loop turns. The round trip blocks while it hangs.
    if (host.service.window_turn_at_most_ms > 0 && steady_milliseconds() >= next_display_answer_due) {
      wait_for_display_answer();
      next_display_answer_due = steady_milliseconds() + host.service.window_turn_at_most_ms;
    }
    note_window_turn(host);
    const std::int64_t turned_at = steady_milliseconds();
    std::int64_t wake_at = std::numeric_limits<std::int64_t>::max();
    if (!host.saving_power) {
      const auto redisplay_at = std::chrono::ceil<std::chrono::milliseconds>(next_redisplay.time_since_epoch());
      wake_at = static_cast<std::int64_t>(redisplay_at.count());
    } else if (const std::optional<std::int64_t> due =
                   next_presentation_due(host.presentation, host.frames.latest_frame.load() != 0, turned_at)) {
      wake_at = *due;
    }
    if (refill_watch.look_at_ms >= 0) wake_at = std::min(wake_at, refill_watch.look_at_ms);
    // A watchdog wants to hear of this thread even where nothing else wakes it.
    if (host.service.window_turn_at_most_ms > 0)
      wake_at = std::min(wake_at, turned_at + host.service.window_turn_at_most_ms);
    // Nothing of its own to wake for: only an event or a wake-up ends the wait.
    const bool no_deadline = wake_at == std::numeric_limits<std::int64_t>::max();
    wait_for_window_work(host.window_wake,
                         no_deadline ? std::chrono::steady_clock::time_point::max() : steady_time_at_ms(wake_at));
    take_wake_ups(host.window_wake);
  }
}

}  // namespace

void run_window(Host& host, int argc, char** argv) {
  window_host = &host;
  program_name = argc > 0 ? argv[0] : "";
  glutInitErrorFunc(on_toolkit_error);
  forget_departed_window_manager();
  glutInit(&argc, argv);
  // The close request is reported to the program instead of ending the event loop's process.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutInitDisplayMode(display_mode);
  Presentation& presentation = host.presentation;
  // The screen as the window opens on it: any change from then on is followed.
  seen.layout = host.start_layout;
  if (!seen.layout) {
    const ScreenArea screen{0, 0, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)};
    seen.layout = ScreenLayout{screen.width, screen.height, {Monitor{"screen", screen, true}}};
  }
  // The work area counts for --scale auto alone; without a manager there is none.
  const WindowStart start = plan_window_start(*seen.layout, host.scale_auto ? read_work_area() : std::nullopt,
                                              window_choices(host), host.asked_place, presentation.fullscreen_request);
  for (const std::string& line : start.said) std::fprintf(stderr, "%s: %s\n", program_name, line.c_str());
  if (start.scale != presentation.window_scale) set_window_scale(presentation, start.scale);
  host.asked_place = start.asked_place;
  glutInitWindowSize(presentation.size_asked.width, presentation.size_asked.height);
  if (start.position) glutInitWindowPosition(start.position->x, start.position->y);
  if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) {
    if (const char* shortage = shortage_of_resources(); shortage != nullptr)
      std::fprintf(stderr, "%s: the window's GL mode could not be looked for: %s\n", program_name, shortage);
    else
      std::fprintf(stderr, "%s: the display offers no double-buffered RGBA mode with a depth buffer\n", program_name);
    _exit(1);
  }
  glutCreateWindow("Untitled");
  adopt_program_window(host.window_icon, presentation.size_asked.width, presentation.size_asked.height);
  watch_close_requests(on_close_request);
  watch_exposures(on_window_exposed);
  watch_window_keys();
  seen.manager = window_manager_present();  // on the toolkit's connection, now that the window is there
  watch_display_changes();
  place_window_at_start(host, seen.manager);

  const GLenum loader = glewInit();
  if (loader != GLEW_OK) alert(reinterpret_cast<const char*>(glewGetErrorString(loader)));

  glutDisplayFunc(present_frame);
  glutReshapeFunc(on_window_reshape);
  glutCloseFunc(on_close_request);
  glutKeyboardFunc(on_char_down);
  glutKeyboardUpFunc(on_char_up);
  glutSpecialFunc(on_special_down);
  glutSpecialUpFunc(on_special_up);
  run_event_loop(host);
  // The loop ends only when its window has gone (destroyed by another client): nothing can be shown
  // any more, and the frame thread ends the process as after a close request.
  on_close_request();
  for (;;) sleep_milliseconds(1000);
}

std::optional<ScreenLayout> screen_layout_now() {
  std::optional<ScreenLayout> layout = read_screen_layout();
  if (layout) layout = cut_to_screen(std::move(*layout));
  return layout;
}
