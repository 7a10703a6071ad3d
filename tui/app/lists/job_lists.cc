/*
 * Changes job and cron rows by id or replaces whole lists, then hands the sidebar a window of them
 * with the counts. The lists grow at the end and the sidebar counts from the end, so its row 0 is
 * the last element. The functions that change the lists leave the sidebar alone; refresh_sidebar
 * has to follow them. keep_sidebar_selection_in_view moves the offset and rebuilds the window only
 * when the visible rows leave it.
 */
#include "tui/app/lists/job_lists.h"

#include <algorithm>

#include "tui/app/screen/screen_layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

void upsert_job(App& app, std::string_view id, std::string label, protocol::JobStatus status,
                std::optional<std::string> start_scope, protocol::OpenHint open_hint,
                std::vector<std::string> warnings) {
  // Read now, because status is moved into the row before the answer is needed.
  bool pending = std::holds_alternative<protocol::job_status::Pending>(status);
  if (std::optional<size_t> at = app.jobs.position(id)) {
    app.jobs.update(*at, [&](JobRow& row) {
      if (!label.empty()) row.label = std::move(label);
      row.status = std::move(status);
      if (start_scope) row.start_scope = std::move(start_scope);
      row.open_hint = open_hint;
      if (!warnings.empty()) row.warnings = std::move(warnings);
      if (!pending) row.pending_reason.reset();
    });
    return;
  }
  JobRow row;
  row.id = std::string(id);
  row.label = std::move(label);
  row.warnings = std::move(warnings);
  row.start_scope = std::move(start_scope);
  row.open_hint = open_hint;
  row.status = std::move(status);
  // Appended at the end, which makes it the top row of the sidebar.
  app.jobs.push_back(std::move(row));
}

void upsert_cron(App& app, std::string_view id, std::string label) {
  if (std::optional<size_t> at = app.crons.position(id)) {
    app.crons.update(*at, [&](CronRow& row) {
      if (!label.empty()) row.label = std::move(label);
      // An existing cron becomes Scheduled again whatever its status was, just as a new one
      // starts.
      row.status = protocol::CronStatus::Scheduled;
    });
  } else {
    app.crons.push_back(
        CronRow{std::string(id), std::move(label), protocol::CronStatus::Scheduled});
  }
}

void apply_job_list(App& app, const std::vector<protocol::JobInfo>& jobs) {
  std::vector<JobRow> rows;
  rows.reserve(jobs.size());
  for (const protocol::JobInfo& job : jobs) {
    // Filled from the reply alone, so warnings stored earlier by upsert_job do not survive.
    JobRow row;
    row.id = job.id;
    row.label = job.pipeline;
    row.start_scope = job.start_scope;
    row.end_scope = job.end_scope;
    row.pending_reason = job.pending_reason;
    row.open_hint = job.open_hint;
    row.status = job.status;
    rows.push_back(std::move(row));
  }
  app.jobs.assign(std::move(rows));
}

void apply_cron_list(App& app, const std::vector<protocol::CronInfo>& crons) {
  std::vector<CronRow> rows;
  rows.reserve(crons.size());
  for (const protocol::CronInfo& cron : crons) {
    // The label joins both parts: schedule "daily" and command "ls" give "daily ls".
    rows.push_back(CronRow{cron.id, cron.schedule + " " + cron.command, cron.status});
  }
  app.crons.assign(std::move(rows));
}

const JobRow* find_job_row(const App& app, std::string_view id) {
  return app.jobs.find(id);
}

const CronRow* find_cron_row(const App& app, std::string_view id) {
  return app.crons.find(id);
}

void remove_job_row(App& app, std::string_view id) {
  app.jobs.erase(id);
}

void remove_cron_row(App& app, std::string_view id) {
  app.crons.erase(id);
}

namespace {

// Rows first..end of `list` in the sidebar's order (newest first).
template <class Row, class Icon>
std::vector<SidebarRow> sidebar_rows(const RowList<Row>& list, size_t first, size_t end,
                                     Icon&& icon) {
  std::vector<SidebarRow> rows;
  rows.reserve(end - first);
  for (size_t shown = first; shown < end; ++shown) {
    // With 10 rows in the list, shown 3 reads index 6. The caller must keep end within the list
    // size, or the index wraps.
    const Row& row = list[list.size() - 1 - shown];
    rows.push_back(SidebarRow{row.id, row.label, icon(row.status)});
  }
  return rows;
}

}  // namespace

void refresh_sidebar(App& app) {
  const bool crons = app.mode == protocol::EvalMode::Cron;
  const size_t count = crons ? app.crons.size() : app.jobs.size();
  // What the list widget will show: the rows from the offset or from the selection, clamped to
  // the list as the widget clamps them, and a screen's height after the later of the two.
  size_t first = 0, end = 0;
  // For 100 rows, offset 20, selection 25 and a terminal height of 40, the window is 20 up to
  // min(100, 25 + 41) = 66. Without a selection the offset stands in for it. An empty list keeps
  // 0..0 and so avoids count - 1 wrapping.
  if (count > 0) {
    const size_t offset = std::min(app.sidebar.offset, count - 1);
    const size_t selected = std::min(app.sidebar.selected.value_or(offset), count - 1);
    first = std::min(offset, selected);
    end = std::min(count, std::max(offset, selected) + size_t{app.terminal_height} + 1);
  }
  std::vector<SidebarRow> rows = crons ? sidebar_rows(app.crons, first, end, cron_status_icon)
                                       : sidebar_rows(app.jobs, first, end, job_status_icon);
  // first and count go along because the rows are just a slice: the sidebar needs them to know
  // where the slice starts and how long the whole list is.
  apply_sidebar_update(app.sidebar, sidebar_update::ReplaceRows{std::move(rows), first, count});
  auto jobs = static_cast<std::uint32_t>(app.jobs.size());
  auto crons_count = static_cast<std::uint32_t>(app.crons.size());
  apply_status_bar_update(app.status_bar,
                          status_bar_update::SetCounts{jobs, app.jobs.running(), crons_count});
  apply_sidebar_update(app.sidebar,
                       sidebar_update::SetCounts{jobs, app.jobs.running(), crons_count});
}

void keep_sidebar_selection_in_view(App& app) {
  if (app.foreground || !sidebar_visible(app)) return;
  const ScreenLayout layout = screen_layout(
      term::Rect{0, 0, app.terminal_width, app.terminal_height}, app.input_line.text, true);
  // The layout can leave the sidebar out even when it is asked for; then the offset stays as it
  // was.
  if (!layout.sidebar) return;
  const size_t rows = term::block_inner(*layout.sidebar).height;
  Sidebar& sidebar = app.sidebar;
  // The offset has to be updated before the check below, which tests the rows about to be shown.
  sidebar.offset = term::list_offset(sidebar.selected, sidebar.offset, sidebar.row_count, rows);
  const size_t shown_end = std::min(sidebar.row_count, sidebar.offset + rows);
  // With rows 20 to 65 built, offset 50 and 20 visible rows end at 70, past 66, so the window is
  // rebuilt. Moves inside the window cost no rebuild.
  if (sidebar.offset < sidebar.first_row || shown_end > sidebar.first_row + sidebar.rows.size()) {
    refresh_sidebar(app);
  }
}

}  // namespace kov::tui
