/*
 * Puts a fresh dialog holding `note` and selection 0 in place of any earlier one.
 */
#include "tui/app/targets_dialog.h"

#include "tui/app/app.h"

namespace kov::tui {

void load_targets_dialog(App& app, std::optional<std::string> note) {
  app.targets_dialog = TargetsDialog{std::move(note), 0};
}

}  // namespace kov::tui
