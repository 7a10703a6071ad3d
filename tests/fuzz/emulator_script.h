#pragma once
// A script that drives the terminal emulator of a foreground job (the sequence guard, the
// library's terminal state and our cell store behind it) as kov-tui does, read from
// arbitrary bytes: the fuzz target runs every input through it and the emulator's unit tests
// replay the inputs kept in tests/fuzz/corpus/terminal_emulator/.
//
// The first bytes size the screen; then each step feeds a piece of the job's bytes (up to 64
// KiB, some of it made of one short pattern repeated, as a job printing in a loop sends it),
// resizes the screen or reads it back: every cell and the cursor (as the foreground view draws
// it), the plain text (as a copy takes it), the formatted contents (as the job's last screen is
// kept). A broken promise of the emulator's interface (a control in a cell, invalid UTF-8, a
// wide character without its covered column, the cursor off the screen) stops the program with a
// trap. The script ends with its bytes, or once it has spent a budget of work counted in screen
// cells (a byte fed may erase the whole screen): any input runs for seconds at most.

#include <string_view>

namespace kov::tui {

void run_emulator_script(std::string_view script);

}  // namespace kov::tui
