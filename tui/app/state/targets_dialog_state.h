#pragma once
// The open Targets dialog as the App holds it; loading, keys, saving and reconnecting are in
// tui/app/targets/targets_dialog.h.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/config/profile_entries.h"

namespace kov::tui {

struct TargetsDialog {
  std::filesystem::path source_path;  // the configuration file the rows were read from
  std::string default_profile = "local";
  std::vector<client::ProfileEntry> rows;
  bool auto_detect_ssh = true;
  std::optional<std::string> note;  // the last message for the user, shown under the rows
  // A profile R switches to; set only by a save that offers it.
  std::optional<std::string> reconnect_offer;
  size_t selected = 0;
};

// The selected row, when the selection names one.
inline const client::ProfileEntry* selected_target_row(const TargetsDialog& dialog) {
  if (dialog.selected >= dialog.rows.size()) return nullptr;
  return &dialog.rows[dialog.selected];
}

}  // namespace kov::tui
