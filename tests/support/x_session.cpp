/*
 * Starts X servers and programs as child processes, then looks at and drives their windows through
 * an Xlib connection. An XServer learns its display number from a pipe and may make itself the
 * default display, which programs started later inherit through the environment. A ChildProcess
 * talks to its program over three pipes and keeps its exit status once gathered. An XClient polls:
 * its waits look first, compare with a deadline and sleep briefly, so a zero timeout still gives
 * one look. Input goes in through XTest or as sent events, and requests to a window manager go as
 * client messages to the root window. Both process classes end and reap what they started in their
 * destructors.
 */
#include "tests/support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/temporary_directory.h"
#include "tools/window_picture.h"

extern char** environ;

namespace test_support {

namespace {

// Reads errno, so it must be called before anything else can change it. A call that returns its
// error number instead has to store it in errno first, as spawn() does.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Clamped at 0 because poll() takes a negative timeout as "wait without end". Part milliseconds
// are cut off, so 0.9 ms left gives 0.
int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Starts a program with this process's environment, where the entries in `environment` replace
// inherited ones of the same name. `actions` set up its descriptors. Returns the process number,
// which the caller must reap, and throws when the program cannot be started.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions, bool own_process_group = false) {
  std::vector<std::string> variables = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool overridden = false;
    // The "=" is part of the comparison, so an added "TZ=UTC" replaces an inherited TZ but leaves
    // TZDIR alone.
    for (const auto& added : environment) overridden = overridden || added.rfind(name + "=", 0) == 0;
    if (!overridden) variables.push_back(variable);
  }
  std::vector<char*> argv, envp;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // envp points into the strings of `variables`, as argv does into `arguments`: neither vector may
  // change between here and the spawn.
  for (const auto& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A terminal's interrupt and quit keys end a child as they would from a shell, even where whatever ran the
  // tests ignores them.
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &interrupts);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | (own_process_group ? POSIX_SPAWN_SETPGROUP : 0));
  // Group 0 makes the child the leader of a new group whose number is its own process number,
  // which lets ~ChildProcess() signal the whole group as -pid_.
  if (own_process_group) posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int failure = posix_spawnp(&pid, argv[0], actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp() returns its error number and does not promise to set errno, from which fail()
  // takes its text.
  if (failure != 0) {
    errno = failure;
    fail("cannot start " + arguments[0]);
  }
  return pid;
}

// A window property as Xlib hands it over: its bytes for format 8, its items for format 32.
struct Property {
  std::string bytes;
  std::vector<unsigned long> items;
};

// Empty when the property is absent, has another type than asked for, or the window has gone, so
// callers take an empty result as "not there".
Property read_property(Display* display, Window window, const std::string& name, Atom type) {
  Atom actual_type;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Property property;
  // The length counts units of 32 bits: up to 65536 of them, 262144 bytes, are read from the start
  // of the property.
  if (XGetWindowProperty(display, window, XInternAtom(display, name.c_str(), False), 0, 1 << 16, False, type,
                         &actual_type, &format, &count, &after, &data) != Success ||
      data == nullptr)
    return property;
  if (format == 8) property.bytes.assign(reinterpret_cast<char*>(data), count);
  // Xlib stores 32-bit items as longs, 8 bytes apiece where long has 64 bits, so the data must be
  // walked as unsigned long and not as a 32-bit type. Format 16 leaves both members empty.
  if (format == 32)
    property.items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  XFree(data);
  return property;
}

// `destination` is where the event is delivered, `about` the window it names. They are the same
// for a message to a program, while a request to the window manager goes to the root window and
// names another. With NoEventMask the server hands the event to the client that created the
// destination. The flush sends it off without waiting for an effect.
void send_client_message(Display* display, Window destination, Window about, const char* type, long first, long second,
                         long event_mask) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = about;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  XSendEvent(display, destination, False, event_mask, &event);
  XFlush(display);
}

}  // namespace

// --- XServer ---------------------------------------------------------------------------------------

namespace {

// Under CTest (ELECTION_TEST_RUN, the run's own folder) each X server a test starts is recorded by its
// display number, with its process: the run's leftovers check looks at those servers' sockets and
// locks, and at no other program's.
void record_server(const std::string& number, pid_t pid) {
  const char* run = std::getenv("ELECTION_TEST_RUN");
  if (run == nullptr || *run == '\0') return;
  // A folder that cannot be made costs just the record: the stream below then fails to open and
  // writes nothing, and the server is used all the same.
  std::error_code ignored;
  std::filesystem::create_directories(std::string(run) + "/x-servers", ignored);
  std::ofstream(std::string(run) + "/x-servers/" + number) << pid << "\n";
}

}  // namespace

// With -displayfd the server picks a free display number itself and writes it to descriptor 3,
// where the constructor below puts its pipe. That lets several test programs run side by side.
// -noreset keeps the server's state when its last client disconnects.
XServer::XServer(const std::string& screen_size, bool make_default)
    : XServer({"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen_size}, "",
              make_default) {}

namespace {

// Two outputs of different sizes, so that a window filling the wrong one cannot pass for one filling
// the right one.
constexpr const char* two_output_configuration = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Monitor"
  Identifier "left"
  Modeline "1920x1080" 148.5 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Option "PreferredMode" "1920x1080"
EndSection
Section "Monitor"
  Identifier "right"
  Modeline "1280x1024" 108.0 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
  Option "PreferredMode" "1280x1024"
  Option "RightOf" "left"
  Option "Enable" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
  Option "Monitor-DUMMY0" "left"
  Option "Monitor-DUMMY1" "right"
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "left"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
)";

}  // namespace

// Returns null with the reason in `why` when such a server cannot be had here. It is not made the
// default display, so clients and programs must be given its name.
std::unique_ptr<XServer> XServer::two_outputs(std::string& why) {
  if (geteuid() != 0) {
    why = "Xorg on the dummy driver needs root";
    return nullptr;
  }
  if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0) {
    why = "the dummy video driver (xserver-xorg-video-dummy) is not installed";
    return nullptr;
  }
  // Holds the configuration and the log. The server object takes the folder over as files_ and
  // removes it, in its destructor or where its constructor gives up.
  const std::string files = make_temporary_directory();
  if (files.empty()) fail("mkdtemp");
  std::ofstream(files + "/xorg.conf") << two_output_configuration;
  try {
    return std::unique_ptr<XServer>(
        new XServer({"Xorg", "-config", files + "/xorg.conf", "-logfile", files + "/log", "-displayfd", "3", "-noreset",
                     "-nolisten", "tcp", "-novtswitch", "-sharevts"},
                    files, false));
  } catch (const std::runtime_error& error) {
    // The constructor has already killed the server and removed its folder by the time it throws,
    // so the message is all that is left to pass on.
    why = error.what();
    return nullptr;
  }
}

// Starts the server and returns once it has told its display number. Servers write the number when
// they are ready for connections, so a client may connect straight afterwards. Throws when no
// number comes within 10 s.
XServer::XServer(const std::vector<std::string>& command, const std::string& files, bool make_default) : files_(files) {
  int number_pipe[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
  // write end would hide the server's death from the read below. The copy made at descriptor 3
  // does not carry the flag and so reaches the server.
  if (pipe2(number_pipe, O_CLOEXEC) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, number_pipe[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The server goes with the test program, even one that crashed or was killed: left running, it would
  // hold its display and memory until the machine restarts.
  std::vector<std::string> tied{"setpriv", "--pdeathsig", "SIGKILL", "--"};
  tied.insert(tied.end(), command.begin(), command.end());
  // setpriv replaces itself with the command, so pid_ is the server's own process. Linux sends the
  // parent-death signal when the thread that started the child ends, so a server should be started
  // from a thread that outlives its use.
  pid_ = spawn(tied, {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With this process's write end closed, a server that dies early shows as end of file at once,
  // not after the full 10 s.
  close(number_pipe[1]);
  std::string number;
  const auto deadline = Clock::now() + 10s;
  // Reads a character at a time up to the newline, all within one deadline: "99\n" gives "99". End
  // of file, an error or the deadline leaves the loop too.
  for (;;) {
    pollfd ready{number_pipe[0], POLLIN, 0};
    if (poll(&ready, 1, milliseconds_left(deadline)) <= 0) break;
    char c;
    if (read(number_pipe[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(number_pipe[0]);
  // The destructor does not run for an object whose constructor throws, so the process and the
  // folder are cleared away here.
  if (number.empty()) {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!files_.empty()) std::filesystem::remove_all(files_);
    throw std::runtime_error(command[0] + " did not start");
  }
  display_name_ = ":" + number;
  // Clients opened without a name find this server through DISPLAY, and so do programs started
  // from now on, since spawn() copies the environment at that moment.
  if (make_default) setenv("DISPLAY", display_name_.c_str(), 1);
  record_server(number, pid_);
}

// What a server killed leaves behind: its socket and its lock.
static void remove_server_files(const std::string& display_name) {
  // Drops the colon: ":99" gives "99", and so the files X99 and .X99-lock.
  const std::string number = display_name.substr(1);
  unlink(("/tmp/.X11-unix/X" + number).c_str());
  unlink(("/tmp/.X" + number + "-lock").c_str());
}

// Ends the server without notice, as a crash would. The moment returned is taken right after the
// signal and before the wait, so a test can time what follows from the kill itself.
Clock::time_point XServer::kill_now() {
  kill(pid_, SIGKILL);
  const auto killed = Clock::now();
  waitpid(pid_, nullptr, 0);
  // Tells the destructor there is nothing left to signal. The check there matters, since kill()
  // with -1 addresses every process the user may signal.
  pid_ = -1;
  remove_server_files(display_name_);
  return killed;
}

// A stopped server keeps its connections but answers nothing until it is continued, so clients
// that wait for a reply hang meanwhile.
void XServer::hold(bool held) { kill(pid_, held ? SIGSTOP : SIGCONT); }

XServer::~XServer() {
  if (pid_ > 0) {
    kill(pid_, SIGCONT);  // a server held answers nothing, not even the connection below
    kill(pid_, SIGTERM);
    // The server may take the signal on a thread other than its main loop's, which then sleeps until
    // the next request: a connection wakes it. If it still lingers, it is killed.
    if (Display* wake = XOpenDisplay(display_name_.c_str())) XCloseDisplay(wake);
    // waitpid() gives 0 while the server still runs and reaps it otherwise. After 3 s it is
    // killed, and its socket and lock are then removed for it.
    const auto deadline = Clock::now() + 3s;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        remove_server_files(display_name_);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  // The form with an error code is used because a destructor must not throw.
  std::error_code ignored;
  if (!files_.empty()) std::filesystem::remove_all(files_, ignored);
}

// --- ChildProcess ----------------------------------------------------------------------------------

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           const std::string& directory, bool own_process_group)
    : own_process_group_(own_process_group) {
  // Index 0 of a pipe is its reading end and 1 its writing end: the child gets in[0], out[1] and
  // err[1], the test keeps the other three.
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // Only its standard streams: nothing the test runner left open reaches the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The directory changes in the child alone; the test program stays where it is. A relative
  // program path with a slash is looked up from the new directory.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_ = spawn(arguments, environment, &actions, own_process_group);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here: while this process held a writer of its own, read_line()
  // would not see the end of output when the child ends.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
  // standard_error() reads until nothing is left, which on a blocking pipe would hang while the
  // child lives. output_ can stay blocking because read_line() polls before it reads.
  fcntl(error_, F_SETFL, O_NONBLOCK);
  // Writing to a child that has ended then fails with an error and does not kill the test program.
  // The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  // Asked first, so that a window manager takes its sockets and folders away; killed after a short
  // grace, with whatever it started.
  bool reaped = status_.has_value();
  // Once wait_exit() has gathered the status, the process number is free for the system to reuse,
  // so the child is not signalled by it again.
  if (!reaped) {
    // A negative number addresses the whole process group, so programs the child started are asked
    // to end as well.
    kill(own_process_group_ ? -pid_ : pid_, SIGTERM);
    const auto deadline = Clock::now() + 2s;
    while (!(reaped = waitpid(pid_, nullptr, WNOHANG) == pid_) && Clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
  }
  // Sent even when the child itself has ended, since programs it started may outlive it in the
  // group.
  if (own_process_group_) kill(-pid_, SIGKILL);
  if (!reaped) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Closed last, so that what the child writes while ending does not meet a broken pipe.
  close(input_);
  close(output_);
  close(error_);
}

// The result is dropped: a child that has gone makes no difference here and is noticed by the
// reads or by wait_exit().
void ChildProcess::write_line(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const auto written = write(input_, text.data(), text.size());
}

// Serves lines from buffered_ first and reads more only when no whole line is there. A chunk
// "a\nb\nc" gives "a", then "b", while "c" waits for its newline. Nothing is returned on timeout,
// on an error or at the end of output, where a last line without a newline stays in the buffer.
std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    pollfd ready{output_, POLLIN, 0};
    // Past the deadline the timeout is 0, which still picks up output that has already arrived.
    if (poll(&ready, 1, milliseconds_left(deadline)) <= 0) return std::nullopt;
    char chunk[512];
    const ssize_t count = read(output_, chunk, sizeof chunk);
    if (count <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(count));
  }
}

// Lines before the expected one are read and dropped, so a later wait cannot find them: waits must
// follow the order in which the program prints. The whole line must be equal, and one deadline
// covers all the reads.
bool ChildProcess::wait_for_line(const std::string& expected, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (auto line = read_line(std::chrono::milliseconds(milliseconds_left(deadline))))
    if (*line == expected) return true;
  return false;
}

// Drops earlier lines as wait_for_line() does, and returns the matching line whole, its prefix
// included.
std::optional<std::string> ChildProcess::wait_for_line_starting(const std::string& prefix,
                                                                std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (auto line = read_line(std::chrono::milliseconds(milliseconds_left(deadline))))
    if (line->rfind(prefix, 0) == 0) return line;
  return std::nullopt;
}

// An exit code comes back as it is and death by a signal as its negative: exit(3) gives 3, SIGKILL
// gives -9. Nothing means still running at the deadline. The result is kept in status_, because a
// process can be reaped just once.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = Clock::now() + timeout;
  // Woken as the process ends, where the kernel offers a descriptor for it; else looked at every 1 ms.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (Clock::now() >= deadline) break;
    if (process >= 0) {
      pollfd ended{process, POLLIN, 0};
      // At least 1 ms, because a remainder below that is cut to 0 and the loop would spin until
      // the deadline.
      poll(&ended, 1, std::max(1, milliseconds_left(deadline)));
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  if (process >= 0) close(process);
  return status_;
}

// Processor time of the first thread of that name, user and system together, read from /proc.
// Linux keeps 15 bytes of a thread's name, so a longer `name` finds nothing. Nothing is returned
// either when the process has gone, as the listing then fails and is empty.
std::optional<std::chrono::milliseconds> thread_processor_time(pid_t pid, const std::string& name) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream file(task.path() / "stat");
    // A thread that ends between the listing and this read leaves the text empty; no parenthesis
    // is found in it, and the loop passes on.
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // pid (comm) state ...: the name may hold blanks and parentheses, so it ends at the last ")".
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || stat.substr(open + 1, close - open - 1) != name)
      continue;
    // Skips the ")" and the blank after it, so that the next field is number 3, the state.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int skipped = 3; skipped < 14; ++skipped) fields >> field;  // state to cmajflt: fields 3 to 13
    long long user = 0, system = 0;
    if (!(fields >> user >> system)) return std::nullopt;
    // The times are in clock ticks. At 100 ticks a second, 7 user and 3 system ticks make 10 *
    // 1000 / 100 = 100 ms, in steps of 10 ms. Multiplying first keeps the whole-number division
    // from losing the fraction.
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
  }
  return std::nullopt;
}

// Returns everything the program has written there since its start, not just what is new. The read
// ends the loop with 0 at end of file or -1 when the pipe is empty for now. Between calls the text
// waits in the pipe, and a program that fills it blocks.
std::string ChildProcess::standard_error() {
  char chunk[512];
  ssize_t count;
  while ((count = read(error_, chunk, sizeof chunk)) > 0) error_text_.append(chunk, static_cast<std::size_t>(count));
  return error_text_;
}

// --- XClient ---------------------------------------------------------------------------------------

XClient::XClient(const std::string& display_name) {
  // With a null name Xlib takes the display from DISPLAY, which an XServer made the default has
  // set.
  display_ = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open the display");
  // A window may go at any moment while it is looked at: such requests fail, and the caller sees it.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XClient::~XClient() { XCloseDisplay(display_); }

// Finds a viewable window by its exact title, at whatever depth, since a window manager may have
// put it inside a frame. `other_than` leaves out one already known, to find a second window of the
// same title.
std::optional<XWindow> XClient::find_window(const std::string& title, std::chrono::milliseconds timeout,
                                            XWindow other_than) {
  const auto deadline = Clock::now() + timeout;
  // A std::function because the search calls itself for the children, which a plain lambda cannot
  // do by its own name.
  std::function<std::optional<Window>(Window)> search = [&](Window parent) -> std::optional<Window> {
    Window root, parent_of, *children = nullptr;
    unsigned count = 0;
    // A window that vanished since it was listed ends this branch of the search without an error;
    // the next round starts again from the root.
    if (XQueryTree(display_, parent, &root, &parent_of, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
        if (title == name && children[i] != other_than &&
            XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
          found = children[i];
        XFree(name);
      }
      // Goes down into a child only when the child itself did not match, so the outermost match in
      // a branch wins.
      if (!found) found = search(children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
  };
  for (;;) {
    if (auto window = search(DefaultRootWindow(display_))) return window;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// Gone means destroyed, unmapped, or inside something unmapped, so a window its manager has hidden
// counts too. False when it is still viewable at the deadline.
bool XClient::window_gone(XWindow window, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  bool gone = false;
  for (;;) {
    XWindowAttributes attributes;
    gone = XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable;
    if (gone || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  return gone;
}

// The inner area of the window in root coordinates, without a manager's frame. For a window that
// has gone the result is a WindowGeometry as it is by default.
WindowGeometry XClient::geometry(XWindow window) {
  XWindowAttributes attributes{};
  WindowGeometry geometry;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return geometry;
  Window child;
  // The attributes give a position relative to the parent, which may be a frame, so the window's
  // own corner (0, 0) is translated to the root instead.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x, &geometry.y, &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

bool XClient::wait_for_size(XWindow window, int width, int height, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const WindowGeometry now = geometry(window);
    if (now.width == width && now.height == height) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// The focus must be on this very window; a child of it or a frame around it does not count.
bool XClient::wait_for_focus(XWindow window, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (input_focus() == window) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// `shows` is called at least once and may be handed an empty image, when the window could not be
// captured. `last` receives the latest image on success and on timeout alike.
bool XClient::wait_until_shown(XWindow window, const std::function<bool(const Image&)>& shows,
                               std::chrono::milliseconds timeout, Image* last) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Image image = capture(window);
    const bool shown = shows(image);
    // Moved away only after `shows` has looked at it; the image is not to be used below this line.
    if (last != nullptr) *last = std::move(image);
    if (shown) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

Image XClient::capture(XWindow window) {
  const WindowGeometry size = geometry(window);
  return capture(window, 0, 0, size.width, size.height);
}

Image XClient::capture(XWindow window, int x, int y, int width, int height) {
  // When no picture can be taken, an empty image stands for it, which callers must be able to read
  // without going outside its pixels.
  return pictures::window_picture(display_, window, x, y, width, height).value_or(Image{});
}

// Any type is accepted, so both STRING and UTF8_STRING properties are read. A property that is not
// in format 8 gives an empty text.
std::string XClient::text_property(XWindow window, const std::string& name) {
  return read_property(display_, window, name, AnyPropertyType).bytes;
}

// X may also report None or PointerRoot here, which are values and not windows.
XWindow XClient::input_focus() {
  Window focus;
  int revert;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

// Goes straight to the window as a manager's close button would, so it works without a manager.
// The program decides what to do with it.
void XClient::send_close_request(XWindow window) {
  send_client_message(display_, window, window, "WM_PROTOCOLS",
                      static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime, NoEventMask);
}

// Goes to the root window, so a manager must be running to act on it; send_close_request() is the
// way without one.
void XClient::ask_window_manager_to_close(XWindow window) {
  // Source 2: from a pager or task bar.
  send_client_message(display_, DefaultRootWindow(display_), window, "_NET_CLOSE_WINDOW", CurrentTime, 2,
                      SubstructureRedirectMask | SubstructureNotifyMask);
}

namespace {

// A request to the window manager about `window`, from a pager or task bar.
void ask_window_manager(Display* display, Window window, const char* type, std::array<long, 5> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  // A window manager selects substructure redirection on the root window, so this mask is what
  // brings the request to it.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// The first item of a _NET_WM_STATE message: 1 adds the state, 0 takes it away, as
// sync_with_window_manager_by_state() does at its end.
constexpr long net_wm_state_add = 1;
constexpr long from_pager = 2;

}  // namespace

// Both directions travel in one message, which can carry two states, so the manager sees a single
// change and not two half ones.
void XClient::ask_to_maximize(XWindow window) {
  ask_window_manager(display_, window, "_NET_WM_STATE",
                     {net_wm_state_add, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                      static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), from_pager, 0});
}

void XClient::ask_to_resize(XWindow window, int width, int height) {
  // The width and height given, the window's own gravity.
  const long flags = (1 << 10) | (1 << 11) | (from_pager << 12);
  // The flags come to 1024 + 2048 + 8192 = 11264. Bits 8 and 9 are clear, which tells the manager
  // that the zeros passed for x and y are no position.
  ask_window_manager(display_, window, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, width, height});
}

// Takes the state by its full atom name, such as _NET_WM_STATE_FULLSCREEN. It returns before the
// manager has acted; wait_for_state() tells when it has.
void XClient::ask_to_add_state(XWindow window, const std::string& state) {
  ask_window_manager(
      display_, window, "_NET_WM_STATE",
      {net_wm_state_add, static_cast<long>(XInternAtom(display_, state.c_str(), False)), 0, from_pager, 0});
}

bool XClient::wait_for_state(XWindow window, const std::string& state, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto states = atom_names(window, "_NET_WM_STATE");
    if (std::find(states.begin(), states.end(), state) != states.end()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Asks for the frame size of a window that is not mapped and waits for the answer to appear on it.
// A manager that takes events in order has then dealt with this client's earlier requests too.
// False when it does not answer in time, as one without support for the request will not.
bool XClient::sync_with_window_manager(std::chrono::milliseconds timeout) {
  const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  ask_window_manager(display_, probe, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
  const auto deadline = Clock::now() + timeout;
  bool answered = false;
  while (!(answered = !read_property(display_, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).items.empty()) &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  XDestroyWindow(display_, probe);
  XFlush(display_);
  return answered;
}

// Uses the manager's own bookkeeping as the answer: a state is added, waited for and taken away
// again. The window must not have `state` already, or the wait would succeed at once and prove
// nothing. The removal is sent but not waited for.
bool XClient::sync_with_window_manager_by_state(XWindow window, const std::string& state,
                                                std::chrono::milliseconds timeout) {
  const long marker = static_cast<long>(XInternAtom(display_, state.c_str(), False));
  ask_window_manager(display_, window, "_NET_WM_STATE", {net_wm_state_add, marker, 0, from_pager, 0});
  const bool answered = wait_for_state(window, state, timeout);
  ask_window_manager(display_, window, "_NET_WM_STATE", {0, marker, 0, from_pager, 0});
  return answered;
}

// The flags tell which limits the window has set. Those not set keep the defaults of SizeLimits.
XClient::SizeLimits XClient::size_limits(XWindow window) {
  XSizeHints hints{};
  long supplied = 0;
  SizeLimits limits;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return limits;
  if ((hints.flags & PMinSize) != 0) limits.min_width = hints.min_width, limits.min_height = hints.min_height;
  if ((hints.flags & PMaxSize) != 0) limits.max_width = hints.max_width, limits.max_height = hints.max_height;
  return limits;
}

// WM_CLASS holds two texts, each closed by a zero byte, and both are kept: a result of "a" and "B"
// is 4 bytes long, so comparing it with a plain C string would stop too early.
std::string XClient::window_class(XWindow window) {
  return read_property(display_, window, "WM_CLASS", XA_STRING).bytes;
}

std::vector<unsigned long> XClient::cardinals(XWindow window, const std::string& property) {
  // Xlib hands 32-bit items over in longs, sign-extended.
  std::vector<unsigned long> items = read_property(display_, window, property, XA_CARDINAL).items;
  // Where long has 64 bits, an item 0xFFFFFFFF arrives as 0xFFFFFFFFFFFFFFFF; the mask brings it
  // back.
  for (unsigned long& item : items) item &= 0xFFFFFFFFul;
  return items;
}

// The empty text means that the extension is absent or the query failed, as distinct from
// "disabled", which the server itself reports.
std::string XClient::screen_saver_state() {
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display_, &event_base, &error_base)) return "";
  XScreenSaverInfo info{};
  if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info) == 0) return "";
  return info.state == ScreenSaverOn ? "on" : info.state == ScreenSaverOff ? "off" : "disabled";
}

// 0 seconds turns the screen saver off. After the XSync the server has taken the setting.
void XClient::set_screen_saver_timeout(int seconds) {
  XSetScreenSaver(display_, seconds, 0, DontPreferBlanking, AllowExposures);
  XSync(display_, False);
}

namespace {

// The child of the root window that holds `window`: itself, or the frame a window manager put it in.
Window top_level_of(Display* display, Window window) {
  // Climbs from parent to parent until the root is next. The list of children is not needed but
  // Xlib allocates it, so it is freed in each round. A window that has gone gives 0, which matches
  // no child of the root.
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

}  // namespace

// Compares the frames, since those are what a manager restacks, and not the windows inside. With
// children of the root listed as A, B, B is above A. False when either window has gone or both
// share one frame.
bool XClient::stacked_above(XWindow upper, XWindow lower) {
  const Window upper_top = top_level_of(display_, upper), lower_top = top_level_of(display_, lower);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return false;
  int upper_at = -1, lower_at = -1;  // bottom first
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == upper_top) upper_at = static_cast<int>(i);
    if (children[i] == lower_top) lower_at = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  return upper_at >= 0 && lower_at >= 0 && upper_at > lower_at;
}

// Waits for the previous manager to be gone, looking once a round. With `clear_what_it_left` the
// root window is then cleaned for the next manager; this must come after the wait, or a manager
// still alive would lose its marks.
bool XClient::wait_for_no_window_manager(std::chrono::milliseconds timeout, bool clear_what_it_left) {
  const auto deadline = Clock::now() + timeout;
  while (window_manager_running(0ms)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  if (!clear_what_it_left) return true;
  // What the last one left on the root window would pass for the next one's, half started.
  XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
  XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTED", False));
  XSync(display_, False);
  return true;
}

// True needs three things at once: the root names one check window, that window exists, and the
// list of supported features is not empty.
bool XClient::window_manager_running(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto check =
        read_property(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).items;
    // A window manager that has gone leaves the property behind, naming a window that is gone too. One
    // that is starting may have named its window before it says what it supports.
    XWindowAttributes attributes;
    if (check.size() == 1 && XGetWindowAttributes(display_, check[0], &attributes) != 0 &&
        !read_property(display_, DefaultRootWindow(display_), "_NET_SUPPORTED", XA_ATOM).items.empty())
      return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Stronger than window_manager_running(): a probe window is mapped, and the manager is ready once
// it has put WM_STATE on it. The deadline is taken first, so both waits share one timeout.
bool XClient::wait_for_window_manager_ready(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  if (!window_manager_running(timeout)) return false;
  const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
  bool managed = false;
  while (!managed && Clock::now() < deadline) {
    // Asked again about once a second, since a request made while the manager is still starting
    // may go unanswered.
    XMapWindow(display_, probe);
    XFlush(display_);
    const auto next_map = std::min(deadline, Clock::now() + 1s);
    while (!(managed = !read_property(display_, probe, "WM_STATE", AnyPropertyType).items.empty()) &&
           Clock::now() < next_map)
      std::this_thread::sleep_for(10ms);
  }
  XDestroyWindow(display_, probe);
  XSync(display_, False);
  return managed;
}

// In the order of the property. Empty when the window does not have it, so a caller cannot tell an
// absent list from an empty one.
std::vector<std::string> XClient::atom_names(XWindow window, const std::string& property) {
  std::vector<std::string> names;
  for (const unsigned long atom : read_property(display_, window, property, XA_ATOM).items) {
    if (char* name = XGetAtomName(display_, atom)) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

// One area that spans all outputs of the screen, in the size Xlib holds for this connection.
WindowGeometry XClient::screen_size() {
  const int screen = DefaultScreen(display_);
  return WindowGeometry{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

// The monitor that holds the window's centre, so a window that overlaps two has one answer. The
// whole screen is returned when the centre lies on none.
WindowGeometry XClient::monitor_of(XWindow window) {
  const WindowGeometry at = geometry(window);
  const int centre_x = at.x + at.width / 2, centre_y = at.y + at.height / 2;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
  WindowGeometry holding = screen_size();
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    // The far edge is excluded: with monitors at x 0 and x 1920, the first 1920 wide, a centre at
    // x = 1920 belongs to the second alone.
    if (centre_x >= m.x && centre_x < m.x + m.width && centre_y >= m.y && centre_y < m.y + m.height) {
      holding = WindowGeometry{m.x, m.y, m.width, m.height};
      break;
    }
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  return holding;
}

namespace {

// Takes X's names for keys, such as "Return" or "Shift_L", and throws for a name X does not know.
// The code depends on the server's current keyboard map.
KeyCode key_code_of(Display* display, const std::string& name) {
  const KeySym keysym = XStringToKeysym(name.c_str());
  if (keysym == NoSymbol) throw std::runtime_error("no key named " + name);
  return XKeysymToKeycode(display, keysym);
}

}  // namespace

// The server treats the event as it would a real key, so it goes to the window with the focus and
// changes the modifiers held. The time returned is taken after the server has accepted it.
Clock::time_point XClient::key_change(const std::string& key, bool press) {
  XTestFakeKeyEvent(display_, key_code_of(display_, key), press ? True : False, 0);
  XSync(display_, False);
  return Clock::now();
}

// Returns the moment the key was sent, not the end of the pause, so a delay measured from it does
// not include the 15 ms. The pause keeps successive keys apart in time.
Clock::time_point XClient::press_key(const std::string& key) {
  const auto sent = key_change(key, true);
  std::this_thread::sleep_for(15ms);
  return sent;
}

Clock::time_point XClient::release_key(const std::string& key) {
  const auto sent = key_change(key, false);
  std::this_thread::sleep_for(15ms);
  return sent;
}

// Sends press and release to one window, whatever has the focus, without touching the keyboard's
// real state: modifiers exist only as bits in the event. The events carry X's mark for sent
// events, so a program can tell them from typed ones.
void XClient::send_key(XWindow window, const std::string& key, const std::vector<std::string>& modifiers) {
  unsigned int state = 0;
  for (const auto& modifier : modifiers) {
    // Matching the start of the name lets Shift_L and Shift_R, and likewise the other pairs, set
    // the same bit.
    if (modifier.rfind("Shift", 0) == 0) state |= ShiftMask;
    if (modifier.rfind("Control", 0) == 0) state |= ControlMask;
    if (modifier.rfind("Alt", 0) == 0) state |= Mod1Mask;
  }
  for (const bool press : {true, false}) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display_;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.state = state;
    event.xkey.keycode = key_code_of(display_, key);
    event.xkey.same_screen = True;
    XSendEvent(display_, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
  }
  XSync(display_, False);
}

// Modifiers are held around the key and released in reverse order. With one modifier that makes
// four key changes, at least 60 ms in all. The focus must already be on the right window.
void XClient::type_key(const std::string& key, const std::vector<std::string>& modifiers) {
  for (const auto& modifier : modifiers) press_key(modifier);
  press_key(key);
  release_key(key);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) release_key(*it);
}

// Queues the keys without pauses and syncs once at the end, so they reach the program close
// together. A key is sent without modifiers, which is why "exclam" needs its own sequence: its key
// code alone would type "1".
void XClient::type_burst(const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    if (key == "exclam") {  // Shift+1, as a person types it
      const KeyCode shift = key_code_of(display_, "Shift_L"), one = key_code_of(display_, "1");
      XTestFakeKeyEvent(display_, shift, True, 0);
      XTestFakeKeyEvent(display_, one, True, 0);
      XTestFakeKeyEvent(display_, one, False, 0);
      XTestFakeKeyEvent(display_, shift, False, 0);
      continue;
    }
    const KeyCode code = key_code_of(display_, key);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
  }
  XSync(display_, False);
}

XWindow XClient::root_window() { return DefaultRootWindow(display_); }

// X refuses the focus to a window that is not viewable; the error handler swallows that error, so
// use wait_for_focus() to learn whether it took effect.
void XClient::set_input_focus(XWindow window) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

// Puts a plain window exactly over `window`. The override-redirect flag keeps a manager from
// framing or moving it. The caller removes it with destroy_window().
XWindow XClient::cover(XWindow window, std::uint32_t colour) {
  const WindowGeometry area = geometry(window);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = colour;
  const Window cover =
      XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                    static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, cover);
  XSync(display_, False);
  return cover;
}

void XClient::destroy_window(XWindow window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

// A compositing manager owns a selection named after the screen number, _NET_WM_CM_S0 for screen
// 0, so an owner means one is running.
bool XClient::compositing_manager_running() {
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
  return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

void XClient::unmap_and_map(XWindow window) {
  XUnmapWindow(display_, window);
  XSync(display_, False);
  // Gives the unmapping up to 2 s to show before the window is mapped again; the mapping goes out
  // either way.
  window_gone(window, 2s);
  XMapWindow(display_, window);
  XSync(display_, False);
}

// Moves the pointer to the middle of the window and leaves it there, then looks once at the cursor
// the server shows. False when the cursor's image cannot be had.
bool XClient::pointer_hidden_over(XWindow window) {
  const WindowGeometry at = geometry(window);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), at.x + at.width / 2, at.y + at.height / 2, 0);
  XSync(display_, False);
  XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
  if (cursor == nullptr) return false;
  bool hidden = true;
  // Hidden means wholly transparent: the top 8 of a pixel's 32 bits are its opacity, so 0x00000000
  // is unseen and 0xFF000000 is solid black. The first visible pixel ends the loop.
  for (std::size_t i = 0; i < std::size_t{cursor->width} * cursor->height && hidden; ++i)
    hidden = (cursor->pixels[i] & 0xFF000000ul) == 0;
  XFree(cursor);
  return hidden;
}

// The window this one declares itself a dialog of, or 0 when it declares none.
XWindow XClient::transient_owner(XWindow window) {
  Window owner = 0;
  if (XGetTransientForHint(display_, window, &owner) == 0) return 0;
  return owner;
}

// x and y count from the window's inner top left corner. The click lands on whatever is topmost at
// that point, and the pointer stays there. The events are only flushed, so the caller must wait
// for their effect.
void XClient::click(XWindow window, int x, int y) {
  const WindowGeometry at = geometry(window);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), at.x + x, at.y + y, 0);
  XTestFakeButtonEvent(display_, 1, True, 0);
  XTestFakeButtonEvent(display_, 1, False, 0);
  XFlush(display_);
}

// --- PNG -------------------------------------------------------------------------------------------

}  // namespace test_support
