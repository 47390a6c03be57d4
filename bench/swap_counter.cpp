// Counts the pictures a program shows, from outside it: loaded before GL (LD_PRELOAD), it passes each
// glXSwapBuffers on and writes the count so far and the steady clock's time of that swap, in
// nanoseconds, at the start of the file SWAP_COUNT_FILE names.

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  static const int file = [] {
    const char* path = std::getenv("SWAP_COUNT_FILE");
    return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }();
  static std::atomic<long> count{0};
  if (real != nullptr) real(display, drawable);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char text[48];
  const int length = std::snprintf(text, sizeof text, "%20ld %20lld\n", ++count,
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (file >= 0 && pwrite(file, text, static_cast<std::size_t>(length), 0) < 0) return;
}
