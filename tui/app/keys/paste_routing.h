#pragma once
// Where a bracketed paste goes: the attached foreground job; else the input line, which takes the
// focus, unless the kill picker is open (then it goes nowhere). A paste is never read as keys.

#include <string_view>

namespace kov::tui {

struct App;

void route_paste(App& app, std::string_view text);

}  // namespace kov::tui
