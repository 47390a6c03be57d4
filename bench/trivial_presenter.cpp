// The yardstick for the window's cost: the least a freeglut program can do to show a 640 x 480 frame
// 60 times a second. It uploads a new texture once a second and draws it on every timer tick. With
// --loop-only it draws nothing: the board window's event loop alone, over the toolkit's events, with a
// presentation asked for every 16 ms on the steady clock, a sleep on the toolkit's connection between,
// and a display callback that finds nothing to do.

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> frame(640 * 480);
GLuint texture = 0;
long shown_second = -1;

void display() {
  const long second = static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  if (second != shown_second) {
    shown_second = second;
    for (auto& pixel : frame) pixel = 0xFF000000u | static_cast<std::uint32_t>(second * 0x1F3D5B);
    if (texture != 0) glDeleteTextures(1, &texture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 640, 480, 0, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 640, 480, 0, -1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(0, 0);
  glTexCoord2f(1, 0), glVertex2f(640, 0);
  glTexCoord2f(1, 1), glVertex2f(640, 480);
  glTexCoord2f(0, 1), glVertex2f(0, 480);
  glEnd();
  glutSwapBuffers();
}

void tick(int) {
  glutPostRedisplay();
  glutTimerFunc(16, tick, 0);
}

void display_nothing() {}

[[noreturn]] void run_bare_loop() {
  using std::chrono::steady_clock;
  constexpr auto pace = std::chrono::milliseconds(16);
  Display* display = glXGetCurrentDisplay();
  steady_clock::time_point next = steady_clock::now() + pace / 2;
  for (;;) {
    const steady_clock::time_point now = steady_clock::now();
    if (now >= next) {
      glutPostRedisplay();
      next += pace;
      if (next <= now) next = now + pace;
    }
    glutMainLoopEvent();
    if (XEventsQueued(display, QueuedAfterFlush) > 0) continue;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - steady_clock::now()).count();
    poll(&connection, 1, static_cast<int>(std::max<long long>(left, 0)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_MULTISAMPLE);  // the same mode as the board's window
  glutInitWindowSize(640, 480);
  glutCreateWindow("Trivial presenter");
  const bool loop_only = argc > 1 && std::string(argv[1]) == "--loop-only";
  glutDisplayFunc(loop_only ? display_nothing : display);
  if (loop_only) run_bare_loop();
  glutTimerFunc(16, tick, 0);
  glutMainLoop();
}
