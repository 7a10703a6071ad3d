/*
 * Derives the sidebar's visibility from its mode and the terminal width, and tells the status bar
 * whether the pending requests are empty.
 */
#include "tui/app/app_state.h"

namespace kov::tui {

bool sidebar_visible(const App& app) {
  return app.sidebar_mode == SidebarMode::Shown ||
         (app.sidebar_mode == SidebarMode::Auto && app.terminal_width >= 100);
}

void update_idle(App& app) {
  apply_status_bar_update(app.status_bar,
                          status_bar_update::SetIdle{app.link.pending_requests.empty()});
}

}  // namespace kov::tui
