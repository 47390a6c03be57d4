// The floor for the board's cost at rest: the least a GLX program does to show a 640 x 480 picture
// that changes once a second. It uploads and draws one texture a second, in a window of the picture's
// size or, with --full-screen, stretched over a window of the whole screen, and sleeps on its display
// connection otherwise. Xlib and GLX alone: no toolkit, no threads of its own.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void draw(int width, int height, std::vector<std::uint32_t>& picture, long second) {
  // A picture of the board's kind: mostly one colour, a band of it different each second.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < 640 * 16; ++i) picture[(second % 30) * 640 * 16 + i] = 0xFF000000u | (second * 0x1F3D5B);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
  glViewport(0, 0, width, height);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(-1, 1);
  glTexCoord2f(1, 0), glVertex2f(1, 1);
  glTexCoord2f(1, 1), glVertex2f(1, -1);
  glTexCoord2f(0, 1), glVertex2f(-1, -1);
  glEnd();
}

}  // namespace

int main(int argc, char** argv) {
  const bool full_screen = argc > 1 && std::strcmp(argv[1], "--full-screen") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "floor_presenter: no display\n");
    return 1;
  }
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (visual == nullptr) return 1;
  const Window root = RootWindow(display, visual->screen);
  const int width = full_screen ? DisplayWidth(display, visual->screen) : 640;
  const int height = full_screen ? DisplayHeight(display, visual->screen) : 480;
  XSetWindowAttributes window_attributes{};
  window_attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  window_attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput, visual->visual,
                                      CWColormap | CWEventMask, &window_attributes);
  XStoreName(display, window, "floor");
  XMapWindow(display, window);
  const GLXContext context = glXCreateContext(display, visual, nullptr, True);
  glXMakeCurrent(display, window, context);

  std::vector<std::uint32_t> picture(640 * 480);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 640, 480, 0, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);

  auto next = Clock::now();
  for (long second = 0;; ++second) {
    draw(width, height, picture, second);
    glXSwapBuffers(display, window);
    next += std::chrono::seconds(1);
    for (;;) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      if (left <= 0) break;
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(left));
    }
  }
}
