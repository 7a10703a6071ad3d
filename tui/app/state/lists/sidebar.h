#pragma once
// The jobs or crons list beside the main view: the rows it can show (newest first, each with a
// status icon), selection, scroll offset and the counts of the last rebuild.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/cron_info.h"
#include "protocol/eval_mode.h"
#include "protocol/job_status.h"

namespace kov::tui {

struct SidebarRow {
  std::string id;
  std::string label;
  std::string_view icon;  // one of the static icons below
  bool operator==(const SidebarRow&) const = default;
};

struct Sidebar {
  // Rows first_row, first_row + 1... of the list, as far as the sidebar can show them; the list
  // (App::jobs or App::crons, newest first) has row_count rows in all.
  std::vector<SidebarRow> rows;
  size_t first_row = 0;
  size_t row_count = 0;
  std::optional<size_t> selected;  // a row of the whole list
  size_t offset = 0;               // first visible row of the whole list
  std::uint32_t job_count = 0;
  std::uint32_t running_count = 0;
  std::uint32_t cron_count = 0;
  protocol::EvalMode mode = protocol::EvalMode::Job;
  bool focused = false;
};

namespace sidebar_update {
struct SetMode {
  protocol::EvalMode mode;
};
struct SetFocused {
  bool focused;
};
// The rows from `first_row` of a list of `row_count`. A selection at or past the new end moves to
// the last row (none without rows); without rows the offset becomes 0.
struct ReplaceRows {
  std::vector<SidebarRow> rows;
  size_t first_row = 0;
  size_t row_count = 0;
};
struct SetCounts {
  std::uint32_t jobs;
  std::uint32_t running;
  std::uint32_t crons;
};
}  // namespace sidebar_update

using SidebarUpdate = std::variant<sidebar_update::SetMode, sidebar_update::SetFocused,
                                   sidebar_update::ReplaceRows, sidebar_update::SetCounts>;

void apply_sidebar_update(Sidebar& sidebar, SidebarUpdate update);

// Single code points, no variation selector.
// Jobs: ⏳ 🔄 ✅ ❌ 🛑 ⏹. Crons: ⏰ ⏸ ✅ ⌛ ✖.
std::string_view job_status_icon(const protocol::JobStatus& status);
std::string_view cron_status_icon(protocol::CronStatus status);

}  // namespace kov::tui
