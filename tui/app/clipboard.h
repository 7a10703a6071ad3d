#pragma once
// Copying what the user is looking at to the system clipboard.

namespace kov::tui {

struct App;

void copy_to_clipboard(App& app);

}  // namespace kov::tui
