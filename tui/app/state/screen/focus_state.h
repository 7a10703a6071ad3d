#pragma once
// The pane that has the keys, as the App holds it; moving it is in tui/app/focus.h.

namespace kov::tui {

// Which pane receives keys.
enum class Focus { Input, Main, Sidebar };

}  // namespace kov::tui
