#pragma once
// Raw mode on a terminal descriptor: bytes arrive one by one, unechoed and unchanged, keys raise
// no signals, output is not post-processed.

#include <termios.h>

namespace kov::tui::term {

// Reads the attributes of `fd`; throws an os error.
termios terminal_attributes(int fd);
// Sets the attributes of `fd` at once; throws an os error.
void set_terminal_attributes(int fd, const termios& attributes);
// `attributes` made raw.
termios raw_attributes(termios attributes);

}  // namespace kov::tui::term
