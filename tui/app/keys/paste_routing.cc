/*
 * Sends pasted text to one receiver or drops it, depending on what is open.
 */
#include "tui/app/keys/paste_routing.h"

#include "tui/app/app_state.h"
#include "tui/app/foreground/foreground_input.h"

namespace kov::tui {

void route_paste(App& app, std::string_view text) {
  if (app.foreground) {
    paste_to_foreground(app, text);
  } else if (!kill_picker_open(app.kill_picker)) {
    app.focus = Focus::Input;
    // The sidebar has a focus flag besides app.focus.
    apply_sidebar_update(app.sidebar, sidebar_update::SetFocused{false});
    paste_into_input(app.input_line, text);
  }
}

}  // namespace kov::tui
