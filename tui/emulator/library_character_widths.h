#pragma once
// How the emulator library measures a character. It keeps tables of its own (the combining marks
// of Unicode 5.0 and the wide ranges of its version), which differ from the Unicode that drawing
// measures with (tui/term/unicode.h); what is fed to the library must be judged by its answer.

namespace kov::tui {

// Whether the library joins `c` to the character before it, as a combining mark.
bool library_joins_to_previous(char32_t c);

// Whether the library draws `c` two columns wide.
bool library_draws_wide(char32_t c);

}  // namespace kov::tui
