#pragma once
// The kill/remove popup: running jobs (or crons) to pick one from, and the kill of the row
// selected in the sidebar.

#include <cstddef>
#include <optional>

namespace kov::tui {

struct App;

// Closed, open with no selection, or open with an index into the entries (recomputed from the
// lists whenever needed, so the index may point past the end after the list shrank).
struct KillPicker {
  bool open = false;
  std::optional<size_t> selected;
};

inline bool kill_picker_open(const KillPicker& picker) {
  return picker.open;
}

void open_kill_picker(App& app);
// AppEvent::KillSelected: ":kill" for the job or cron selected in the sidebar.
void kill_selected(App& app);

}  // namespace kov::tui
