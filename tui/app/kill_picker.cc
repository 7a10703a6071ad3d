/*
 * Opening the picker first drops the Targets dialog and its error text.
 */
#include "tui/app/kill_picker.h"

#include "tui/app/app.h"

namespace kov::tui {

void open_kill_picker(App& app) {
  app.targets_dialog.reset();
  app.targets_error.reset();
  app.kill_picker = KillPicker{true, std::nullopt};
}

void kill_selected(App&) {}

}  // namespace kov::tui
