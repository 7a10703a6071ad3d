/*
 * Sets the focus and the sidebar's mark in one step.
 */
#include "tui/app/focus.h"

namespace kov::tui {

void focus_on(App& app, Focus focus) {
  app.focus = focus;
  apply_sidebar_update(app.sidebar, sidebar_update::SetFocused{focus == Focus::Sidebar});
}

}  // namespace kov::tui
