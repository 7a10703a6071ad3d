#include "tui/app/targets_dialog_text.h"

#include "tui/app/app.h"

namespace kov::tui {

// The dialog's profile rows arrive with the Targets dialog itself; until then its text is empty.
std::optional<TargetsDialogText> targets_dialog_lines(const App& app) {
  if (!app.targets_dialog) return std::nullopt;
  return TargetsDialogText{};
}

}  // namespace kov::tui
