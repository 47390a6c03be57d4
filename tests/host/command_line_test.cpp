// What the command line asks for: a start in full screen at one of the Alt+Enter steps, help,
// version, and the toolkit's own X options passed over with their values.

#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "election-board");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

constexpr FullScreenStep aspect{FullscreenMode::aspect_kept, false};
constexpr FullScreenStep aspect_smooth{FullscreenMode::aspect_kept, true};
constexpr FullScreenStep stretched{FullscreenMode::stretched, false};
constexpr FullScreenStep smooth{FullscreenMode::stretched, true};

struct Case {
  std::vector<const char*> arguments;
  CommandLine::Action action;
  std::optional<FullScreenStep> full_screen;
  std::string error;
  std::optional<std::string> display = std::nullopt;
};

TEST(CommandLine, Table) {
  using Action = CommandLine::Action;
  const Case cases[] = {
      {{}, Action::run, std::nullopt, ""},
      {{"--full-screen"}, Action::run, aspect, ""},
      {{"--full-screen=aspect"}, Action::run, aspect, ""},
      {{"--full-screen=aspect-smooth"}, Action::run, aspect_smooth, ""},
      {{"--full-screen=stretched"}, Action::run, stretched, ""},
      {{"--full-screen=smooth"}, Action::run, smooth, ""},
      {{"--full-screen=smooth", "--full-screen"}, Action::run, aspect, ""},  // the last one counts
      // The toolkit's options and their values are the toolkit's, whatever the values look like.
      {{"-display", ":5", "-geometry", "+10+20", "-sync", "-iconic", "--full-screen"}, Action::run, aspect, "", ":5"},
      {{"-display", "--help"}, Action::run, std::nullopt, "", "--help"},
      {{"-geometry", "640x480+0+0", "-display"}, Action::run, std::nullopt, ""},
      {{"-direct", "-indirect", "-gldebug"}, Action::run, std::nullopt, ""},
      {{"--help"}, Action::help, std::nullopt, ""},
      {{"--full-screen", "--version", "--bogus"}, Action::version, std::nullopt, ""},
      {{"--bogus"}, Action::usage_error, std::nullopt, "unknown option \"--bogus\""},
      {{"board"}, Action::usage_error, std::nullopt, "unknown option \"board\""},
      {{"--full-screen="},
       Action::usage_error,
       std::nullopt,
       "--full-screen takes aspect, aspect-smooth, stretched or smooth, not \"\""},
      {{"--full-screen=wide"},
       Action::usage_error,
       std::nullopt,
       "--full-screen takes aspect, aspect-smooth, stretched or smooth, not \"wide\""},
      {{"--full-screenx"}, Action::usage_error, std::nullopt, "unknown option \"--full-screenx\""},
      {{"-help"}, Action::usage_error, std::nullopt, "unknown option \"-help\""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.full_screen, c.full_screen);
    EXPECT_EQ(line.error, c.error);
    EXPECT_EQ(line.display, c.display);
  }
}

// A start at a step is that many presses of Alt+Enter: the next press goes on from there.
TEST(CommandLine, AFullScreenStartGoesOnWithAltEnterFromItsStep) {
  const FullScreenStep steps[] = {stretched, smooth, aspect, aspect_smooth};
  for (int i = 0; i < 4; ++i) {
    Presentation presentation;
    FrameCache cache;
    start_in_full_screen(presentation, steps[i]);
    EXPECT_EQ(presentation.fullscreen_request, steps[i].mode);
    EXPECT_EQ(presentation.fullscreen_smooth, steps[i].smooth);
    cycle_fullscreen(presentation, cache);
    const FullScreenStep next = i < 3 ? steps[i + 1] : FullScreenStep{FullscreenMode::windowed, false};
    EXPECT_EQ(presentation.fullscreen_request.value_or(presentation.fullscreen_mode), next.mode) << i;
    EXPECT_EQ(presentation.fullscreen_smooth, next.smooth) << i;
  }
}

TEST(CommandLine, UsageNamesEveryOptionAndVersionTheRelease) {
  const std::string usage = usage_text();
  for (const char* option : {"--full-screen[=STEP]", "aspect", "aspect-smooth", "stretched", "smooth", "--help",
                             "--version", "-display", "-geometry"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_EQ(version_text(), "election-board " ELECTION_VERSION "\n");
}

}  // namespace
