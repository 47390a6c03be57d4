#pragma once
// The program's one way out: "Press any key to continue" on the bottom text row, then the next key
// ends the process.

#include "runtime/runtime.h"

// Clears the bottom text row as a one-row scroll region and prints the prompt there in the current
// colours.
void show_end_prompt(Screen& screen);

// The prompt, then waits for a key typed after it; keys already waiting are dropped. Then asks the
// frame thread to end the process. Honours a stop of the process meanwhile. Program thread only.
[[noreturn]] void end_program(Runtime& runtime);
