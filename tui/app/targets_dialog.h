#pragma once
// The Targets dialog: the transport profiles to choose from, which one the next launch uses, and
// the last note for the user.

#include <cstddef>
#include <optional>
#include <string>

namespace kov::tui {

struct App;

struct TargetsDialog {
  std::optional<std::string> note;  // the last message for the user, shown under the rows
  size_t selected = 0;
};

// (Re)builds the dialog from the configuration file, or sets App::targets_error.
void load_targets_dialog(App& app, std::optional<std::string> note);

}  // namespace kov::tui
