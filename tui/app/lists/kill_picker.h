#pragma once
// The kill/remove popup: the running jobs (in cron mode: every cron) to pick one from; and the
// kill of the row selected in the sidebar. Both return the follow-up Submit ":kill {id}" and let
// the daemon act; like every submit, one that goes out clears the input line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/app/app_event.h"
#include "tui/app/state/lists/kill_picker_state.h"

namespace kov::tui {

struct App;

// One line of the popup.
struct PickerEntry {
  std::string id;
  std::string label;
  std::string_view icon;  // one of the static status icons
  bool operator==(const PickerEntry&) const = default;
};

// Cron mode: every cron, in list order; job mode: the running jobs, in list order.
std::vector<PickerEntry> picker_entries(const App& app);

// Closes the Targets dialog and its error; opens the picker on its last entry.
void open_kill_picker(App& app);
// Moves the selection by `step` (-1 or +1), clamped to the entries; from no selection it starts
// at the last entry. Nothing while closed.
void kill_picker_move(App& app, int step);
// Closes the picker; when its selection names an entry, the follow-up is Submit ":kill {id}".
std::optional<AppEvent> kill_picker_confirm(App& app);

// AppEvent::KillSelected: the follow-up Submit ":kill {id}" for the cron, or the running job,
// selected in the sidebar (which lists the newest first); none for anything else.
std::optional<AppEvent> kill_selected(App& app);

}  // namespace kov::tui
