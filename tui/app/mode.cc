/*
 * The input line and three views hold copies of the mode, so push_mode writes all four before
 * refresh_sidebar rebuilds rows from the list that app.mode selects.
 */
#include "tui/app/mode.h"

#include "tui/app/lists/job_lists.h"

namespace kov::tui {

void push_mode(App& app) {
  app.input_line.mode = app.mode;
  apply_main_view_update(app.main_view, main_view_update::SetMode{app.mode});
  apply_sidebar_update(app.sidebar, sidebar_update::SetMode{app.mode});
  apply_status_bar_update(app.status_bar, status_bar_update::SetMode{app.mode});
  refresh_sidebar(app);
}

void toggle_mode(App& app) {
  app.mode =
      app.mode == protocol::EvalMode::Job ? protocol::EvalMode::Cron : protocol::EvalMode::Job;
  push_mode(app);
}

}  // namespace kov::tui
