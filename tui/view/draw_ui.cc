/*
 * Composes one frame from the App. An attached foreground job takes the whole buffer; otherwise
 * screen_layout divides the area and each part is drawn into its own rectangle.
 */
#include "tui/view/draw_ui.h"

#include "tui/app/screen/screen_layout.h"
#include "tui/view/foreground_view.h"
#include "tui/view/hint_line.h"
#include "tui/view/input_line_view.h"
#include "tui/view/kill_picker_view.h"
#include "tui/view/main_view.h"
#include "tui/view/sidebar_view.h"
#include "tui/view/status_bar_view.h"
#include "tui/view/targets_dialog_view.h"

namespace kov::tui {

void draw_ui(term::Frame& frame, const App& app) {
  term::Buffer& buffer = frame.buffer();
  buffer.clear(frame.area());
  if (app.foreground) {
    draw_foreground_view(app, buffer);
    return;
  }
  const ScreenLayout layout =
      screen_layout(frame.area(), app.input_line.text, sidebar_visible(app));
  if (layout.sidebar) draw_sidebar(app.sidebar, *layout.sidebar, buffer);
  draw_main_view(app, layout.display, layout.command_log, term::Color::Cyan, term::Color::DarkGray,
                 buffer);
  draw_input_line(app.input_line, layout.input, buffer);
  draw_status_bar(app.status_bar, app.wall_clock, layout.status, buffer);
  draw_hint_line(app, layout.hint, buffer);
  // The kill picker and the dialog get the whole buffer instead of a layout rectangle, and must
  // come last so that nothing drawn later covers them.
  draw_kill_picker(app, buffer);
  draw_targets_dialog(app, buffer);
}

}  // namespace kov::tui
