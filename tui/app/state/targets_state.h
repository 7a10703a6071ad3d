#pragma once
// The Targets dialog as the App holds it, with what outlives the popup; loading, keys, saving and
// reconnecting are in tui/app/targets/targets_dialog.h.

#include <optional>
#include <string>

#include "tui/app/state/screen/focus_state.h"
#include "tui/app/state/targets_dialog_state.h"

namespace kov::tui {

// The open dialog or its load error, the profile a reconnect from it heads to, and the focus to
// give back when it closes.
struct Targets {
  std::optional<TargetsDialog> dialog;
  std::optional<std::string> error;    // shown in place of the dialog when loading failed
  std::optional<std::string> pending;  // the profile of a requested reconnect, until it connects
  Focus focus_before = Focus::Input;   // where Esc and Ctrl+T give the keys back to
};

}  // namespace kov::tui
