/*
 * Keeps the app's job and cron rows up to date and projects them onto the sidebar and the status
 * bar. Single changes go through the upsert and remove functions, full lists through the apply
 * functions, which rebuild the rows from scratch. Rows stay in the order they were added, and
 * refresh_sidebar reverses that for display. The functions that change rows do not call
 * refresh_sidebar themselves, so a caller runs it after its changes.
 */
#include "tui/app/job_lists.h"

#include <algorithm>

#include "tui/app/cron_trigger_cards.h"

namespace kov::tui {

// Merges into a known row, or appends a new one. For a known id an empty label, an absent start
// scope and empty warnings mean "not given" and leave the old values standing; status and open
// hint are overwritten on every call.
void upsert_job(App& app, std::string_view id, std::string label, protocol::JobStatus status,
                std::optional<std::string> start_scope, protocol::OpenHint open_hint,
                std::vector<std::string> warnings) {
  // Read before `status` is moved into the row, since the moved-from value can no longer be relied
  // on.
  bool pending = std::holds_alternative<protocol::job_status::Pending>(status);
  if (JobRow* row = find_job_row(app, id)) {
    if (!label.empty()) row->label = std::move(label);
    row->status = std::move(status);
    if (start_scope) row->start_scope = std::move(start_scope);
    row->open_hint = open_hint;
    if (!warnings.empty()) row->warnings = std::move(warnings);
    // The reason describes a wait, so it goes as soon as the status is anything but Pending.
    if (!pending) row->pending_reason.reset();
    return;
  }
  JobRow row;
  row.id = std::string(id);
  row.label = std::move(label);
  row.warnings = std::move(warnings);
  row.start_scope = std::move(start_scope);
  row.open_hint = open_hint;
  row.status = std::move(status);
  app.jobs.push_back(std::move(row));
}

// An upsert puts a known cron back to Scheduled whatever its status was, and an empty label keeps
// the old one.
void upsert_cron(App& app, std::string_view id, std::string label) {
  auto it = std::find_if(app.crons.begin(), app.crons.end(),
                         [&](const CronRow& row) { return row.id == id; });
  if (it != app.crons.end()) {
    if (!label.empty()) it->label = std::move(label);
    it->status = protocol::CronStatus::Scheduled;
  } else {
    app.crons.push_back(
        CronRow{std::string(id), std::move(label), protocol::CronStatus::Scheduled});
  }
  // Comes after the row is stored, so that the refresh finds the cron under its new label and
  // status.
  refresh_cron_trigger_records(app, id);
}

// Clearing the vector invalidates every pointer find_job_row handed out before.
void apply_job_list(App& app, const std::vector<protocol::JobInfo>& jobs) {
  app.jobs.clear();
  app.jobs.reserve(jobs.size());
  for (const protocol::JobInfo& job : jobs) {
    JobRow row;
    row.id = job.id;
    row.label = job.pipeline;
    row.start_scope = job.start_scope;
    row.end_scope = job.end_scope;
    row.pending_reason = job.pending_reason;
    row.open_hint = job.open_hint;
    row.status = job.status;
    app.jobs.push_back(std::move(row));
  }
}

void apply_cron_list(App& app, const std::vector<protocol::CronInfo>& crons) {
  app.crons.clear();
  app.crons.reserve(crons.size());
  for (const protocol::CronInfo& cron : crons) {
    // Schedule "0 3 * * *" with command "backup" gives the label "0 3 * * * backup".
    app.crons.push_back(CronRow{cron.id, cron.schedule + " " + cron.command, cron.status});
  }
  // The ids are copied out first because cron_record_text receives the app as mutable: the loop
  // must not depend on iterators into a map that the call could change.
  std::vector<std::string> job_ids;
  for (const auto& [job_id, link] : app.cron_trigger_records) job_ids.push_back(job_id);
  for (const std::string& job_id : job_ids) cron_record_text(app, job_id);
}

// The pointer refers into app.jobs, so it holds only until a row is added or removed; null means
// no row has this id.
JobRow* find_job_row(App& app, std::string_view id) {
  auto it = std::find_if(app.jobs.begin(), app.jobs.end(),
                         [&](const JobRow& row) { return row.id == id; });
  return it == app.jobs.end() ? nullptr : &*it;
}

const CronRow* find_cron_row(const App& app, std::string_view id) {
  auto it = std::find_if(app.crons.begin(), app.crons.end(),
                         [&](const CronRow& row) { return row.id == id; });
  return it == app.crons.end() ? nullptr : &*it;
}

void remove_job_row(App& app, std::string_view id) {
  std::erase_if(app.jobs, [&](const JobRow& row) { return row.id == id; });
}

void remove_cron_row(App& app, std::string_view id) {
  std::erase_if(app.crons, [&](const CronRow& row) { return row.id == id; });
}

// Lists only the current mode's rows, newest first (added a, b, c: shown c, b, a), but counts both
// lists in either mode.
void refresh_sidebar(App& app) {
  std::vector<SidebarRow> rows;
  if (app.mode == protocol::EvalMode::Cron) {
    rows.reserve(app.crons.size());
    for (auto it = app.crons.rbegin(); it != app.crons.rend(); ++it) {
      rows.push_back(SidebarRow{it->id, it->label, cron_status_icon(it->status)});
    }
  } else {
    rows.reserve(app.jobs.size());
    for (auto it = app.jobs.rbegin(); it != app.jobs.rend(); ++it) {
      rows.push_back(SidebarRow{it->id, it->label, job_status_icon(it->status)});
    }
  }
  apply_sidebar_update(app.sidebar, sidebar_update::ReplaceRows{std::move(rows)});
  auto jobs = static_cast<std::uint32_t>(app.jobs.size());
  // Only Running counts here: two running jobs and one pending give jobs 3, running 2.
  auto running = static_cast<std::uint32_t>(
      std::count_if(app.jobs.begin(), app.jobs.end(), [](const JobRow& row) {
        return std::holds_alternative<protocol::job_status::Running>(row.status);
      }));
  auto crons = static_cast<std::uint32_t>(app.crons.size());
  apply_status_bar_update(app.status_bar, status_bar_update::SetCounts{jobs, running, crons});
  apply_sidebar_update(app.sidebar, sidebar_update::SetCounts{jobs, running, crons});
}

}  // namespace kov::tui
