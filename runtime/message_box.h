#pragma once
// Modal message boxes: the run-time error report asks Yes or No, the other boxes only tell and take OK.
// The boxes are a service of the display; start-up installs the real one, tests their own.

#include <string_view>

enum class BoxButtons { yes_no, ok };
enum class BoxAnswer { yes, no, ok, not_shown };  // not_shown: no display could show the box
enum class BoxOwner { none, program_window };     // an owned box stays with the program's window

using MessageBoxService = BoxAnswer (*)(std::string_view title, std::string_view text, BoxButtons buttons,
                                        BoxOwner owner);

void set_message_box_service(MessageBoxService service);

// Shows the box on the calling thread and waits for its answer. With no service installed the box
// cannot be shown: its title and text go to the error output instead, and the answer is not_shown.
BoxAnswer show_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner);

// The box written to the error output, as "title: text", for a box that cannot be shown.
void write_box_to_error_output(std::string_view title, std::string_view text);
