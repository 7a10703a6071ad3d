#pragma once
// The exact mode sequences kov-tui writes to its terminal, and the clipboard sequence. Each
// constant is one group, written as one piece.

#include <string>
#include <string_view>

namespace kov::tui::term {

inline constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
inline constexpr std::string_view kEnableBracketedPaste = "\x1b[?2004h";
inline constexpr std::string_view kDisableBracketedPaste = "\x1b[?2004l";
// Keyboard enhancement flags with the value 1 (disambiguate escape codes), and one level popped.
inline constexpr std::string_view kPushKeyboardEnhancement = "\x1b[>1u";
inline constexpr std::string_view kPopKeyboardEnhancement = "\x1b[<1u";
// Mouse reporting: normal tracking, button-event tracking, any-event tracking, urxvt and SGR
// coordinates; switched off in the opposite order.
inline constexpr std::string_view kEnableMouseCapture =
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
inline constexpr std::string_view kDisableMouseCapture =
    "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kClearScreen = "\x1b[2J";
inline constexpr std::string_view kResetStyle = "\x1b[0m";

// Puts `text` on the system clipboard through the terminal (across ssh too):
// ESC "]52;c;" + standard Base64 of `text` + BEL.
std::string osc52_sequence(std::string_view text);

}  // namespace kov::tui::term
