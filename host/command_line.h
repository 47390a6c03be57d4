#pragma once
// The command line: an optional start in full screen, help and version, and the window toolkit's own
// X options, which the toolkit takes for itself.

#include <optional>
#include <string>

#include "host/presentation.h"

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  std::optional<FullScreenStep> full_screen;  // the Alt+Enter step to start in; none: the window
  std::optional<std::string> display;         // -display's value: every connection of the program goes there
  std::string error;                          // usage_error: what was wrong, in one line
};

// Reads the arguments after the program's name. The toolkit's options (-display NAME, -geometry
// WxH+X+Y, -iconic, -direct, -indirect, -gldebug, -sync) are passed over, each with its value.
CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints, and the usage that follows an error.
std::string usage_text();

// What --version prints.
std::string version_text();
