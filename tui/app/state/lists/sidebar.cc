/*
 * Applies one update at a time to the sidebar's state and maps job and cron states to their icons.
 * Replacing the rows also repairs the selection, which counts positions in the whole list and not
 * in the rows held here.
 */
#include "tui/app/state/lists/sidebar.h"

namespace kov::tui {

void apply_sidebar_update(Sidebar& sidebar, SidebarUpdate update) {
  std::visit(
      [&](auto& u) {
        using U = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<U, sidebar_update::SetMode>) {
          sidebar.mode = u.mode;
        } else if constexpr (std::is_same_v<U, sidebar_update::SetFocused>) {
          sidebar.focused = u.focused;
        } else if constexpr (std::is_same_v<U, sidebar_update::ReplaceRows>) {
          sidebar.rows = std::move(u.rows);
          sidebar.first_row = u.first_row;
          sidebar.row_count = u.row_count;
          // With row 7 selected and 5 rows left, the selection moves to 4; the empty case is split
          // off because row_count - 1 would wrap around.
          if (sidebar.selected && *sidebar.selected >= sidebar.row_count) {
            sidebar.selected = sidebar.row_count == 0
                                   ? std::nullopt
                                   : std::optional<size_t>(sidebar.row_count - 1);
          }
          if (sidebar.row_count == 0) sidebar.offset = 0;
        } else {
          sidebar.job_count = u.jobs;
          sidebar.running_count = u.running;
          sidebar.cron_count = u.crons;
        }
      },
      update);
}

std::string_view job_status_icon(const protocol::JobStatus& status) {
  // The cases follow the order of the alternatives in protocol::JobStatus, so reordering them
  // there changes the icons without a compile error, and a new one past index 4 gets the default
  // icon.
  switch (status.index()) {
    case 0:
      return "\u23F3";  // Pending
    case 1:
      return "\U0001F504";  // Running
    case 2:
      return "\u2705";  // Done
    case 3:
      return "\u274C";  // Failed
    case 4:
      return "\U0001F6D1";  // Killed
    default:
      return "\u23F9";  // Cancelled, whatever the reason
  }
}

std::string_view cron_status_icon(protocol::CronStatus status) {
  switch (status) {
    case protocol::CronStatus::Scheduled:
      return "\u23F0";
    case protocol::CronStatus::Paused:
      return "\u23F8";
    case protocol::CronStatus::Completed:
      return "\u2705";
    case protocol::CronStatus::Expired:
      return "\u231B";
    case protocol::CronStatus::Failed:
      return "\u2716";
  }
  // Reached only by a value outside the enumerators; without a default label the compiler can warn
  // about an unhandled one.
  return "\u23F0";
}

}  // namespace kov::tui
