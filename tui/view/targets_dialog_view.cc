/*
 * Draws a popup over the current frame when a dialog is open or a load error is set, and leaves
 * the buffer alone otherwise. The key hints depend on whether the dialog offers a save.
 */
#include "tui/view/targets_dialog_view.h"

#include "tui/app/app_state.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/targets/targets_dialog.h"
#include "tui/app/targets/targets_dialog_text.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Color;

void draw_targets_dialog(const App& app, term::Buffer& buffer) {
  if (!app.targets.dialog && !app.targets.error) return;
  const term::Rect area = targets_dialog_rect(buffer.area());
  term::render(term::Clear{}, area, buffer);
  // The dialog is tested first, so an error without a dialog never offers a save.
  const bool save = app.targets.dialog && targets_dialog_offers_save(app);
  term::render(term::Block{term::fg(Color::Cyan), term::Line(" Targets "),
                           term::Line(save ? " Enter save   Ctrl+R reload   Esc close "
                                           : " Ctrl+R reload   Esc close ")},
               area, buffer);
  std::string text;
  // An error takes precedence over an open dialog's text. If neither yields text, the block is
  // drawn empty.
  if (app.targets.error) {
    text = *app.targets.error;
  } else if (std::optional<TargetsDialogText> dialog = targets_dialog_lines(app)) {
    text = std::move(dialog->text);
  }
  term::render(term::Paragraph{term::Text::raw(text), term::fg(Color::White), true},
               term::block_inner(area), buffer);
}

}  // namespace kov::tui
