#include "host/command_line.h"

#include <string_view>

namespace {

struct NamedStep {
  std::string_view name;
  FullScreenStep step;
};
constexpr NamedStep full_screen_steps[] = {
    {"aspect", {FullscreenMode::aspect_kept, false}},
    {"aspect-smooth", {FullscreenMode::aspect_kept, true}},
    {"stretched", {FullscreenMode::stretched, false}},
    {"smooth", {FullscreenMode::stretched, true}},
};

// freeglut's own options; the first two take the next argument as their value.
constexpr std::string_view toolkit_options_with_value[] = {"-display", "-geometry"};
constexpr std::string_view toolkit_flags[] = {"-iconic", "-direct", "-indirect", "-gldebug", "-sync"};

template <std::size_t n>
bool one_of(std::string_view word, const std::string_view (&words)[n]) {
  for (const std::string_view candidate : words)
    if (word == candidate) return true;
  return false;
}

CommandLine usage_error(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::usage_error;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (one_of(argument, toolkit_options_with_value)) {
      // The value is the toolkit's; it reports a missing one itself.
      if (argument == "-display" && i + 1 < argc) line.display = argv[i + 1];
      ++i;
      continue;
    }
    if (one_of(argument, toolkit_flags)) continue;
    if (argument == "--help") return CommandLine{CommandLine::Action::help, {}, {}, {}};
    if (argument == "--version") return CommandLine{CommandLine::Action::version, {}, {}, {}};
    constexpr std::string_view full_screen = "--full-screen";
    if (argument == full_screen) {
      line.full_screen = full_screen_steps[0].step;
      continue;
    }
    if (argument.substr(0, full_screen.size() + 1) == "--full-screen=") {
      const std::string_view name = argument.substr(full_screen.size() + 1);
      line.full_screen.reset();
      for (const NamedStep& named : full_screen_steps)
        if (named.name == name) line.full_screen = named.step;
      if (!line.full_screen)
        return usage_error("--full-screen takes aspect, aspect-smooth, stretched or smooth, not \"" +
                           std::string(name) + "\"");
      continue;
    }
    return usage_error("unknown option \"" + std::string(argument) + "\"");
  }
  return line;
}

std::string usage_text() {
  return "Usage: election-board [--full-screen[=STEP]] [X toolkit options]\n"
         "The election-night results board: counties reported, alliance shares, seats and the\n"
         "presidential candidates, redrawn from the wall clock until \"!\" ends it.\n"
         "\n"
         "  --full-screen[=STEP]  start in full screen, at one of the steps of Alt+Enter:\n"
         "                        aspect (the default) keeps the board's aspect, with black bars,\n"
         "                        aspect-smooth smooths it as well, stretched fills the screen,\n"
         "                        smooth fills it smoothed. Alt+Enter goes on from there.\n"
         "  --help                show this help and end\n"
         "  --version             show the version and end\n"
         "\n"
         "The X toolkit's options work as well: -display NAME, -geometry +X+Y, -iconic, -sync,\n"
         "-direct, -indirect and -gldebug.\n";
}

std::string version_text() { return "election-board " ELECTION_VERSION "\n"; }
